#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;

namespace velmora {

class Dataset;
class DbMemo;
class DbNavigator;

namespace records {

// The larger editor of one text field of the card (a note, a referral text, a procedure comment). One
// exists at a time. It will not close while the text was changed and the record is still being edited.
class TFoKomentar : public QWidget
{
    Q_OBJECT
public:
    // Closes an open editor and opens a new one over `field` of `dataset`; its size and font follow the
    // card layout ("2" is the zoomed one).
    static TFoKomentar* edit(const QString& title, Dataset* dataset, const QString& layout,
                             const QString& field, QWidget* parent = nullptr);
    static TFoKomentar* current();

    DbMemo* memo() const { return m_memo; }
    DbNavigator* navigator() const { return m_nav; }
    QLabel* warning() const { return m_warning; }
    // F7 or a double click in the text: the prepared texts to choose from (nothing when not set).
    void setTextsOpener(std::function<void()> open) { m_openTexts = std::move(open); }
    bool hasUnsavedChange() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TFoKomentar(const QString& title, Dataset* dataset, const QString& layout, const QString& field,
                QWidget* parent);
    void settled();

    QPointer<Dataset> m_dataset;
    DbMemo* m_memo;
    DbNavigator* m_nav;
    QLabel* m_warning;
    std::function<void()> m_openTexts;
};

} // namespace records
} // namespace velmora
