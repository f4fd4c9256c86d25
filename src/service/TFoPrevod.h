#pragma once

#include <QHash>
#include <QWidget>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace velmora {

class Shell;
class StatusLine;

// The conversion of data from SQL scripts: the ticked groups are loaded in their fixed order; the
// button stops a running conversion after its current statement.
class TFoPrevod : public QWidget
{
    Q_OBJECT
public:
    explicit TFoPrevod(Shell& shell);
    ~TFoPrevod() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void convert();
    // Ctrl+F11: every group may be converted, also on a database in use.
    void allowAll();

    Shell& m_shell;
    QHash<QString, QCheckBox*> m_boxes;
    QHash<QString, QLabel*> m_labels;
    QLabel* m_lbCitac;
    QPushButton* m_btPrevod;
    QPlainTextEdit* m_memo;
    StatusLine* m_status;
    bool m_running = false;
    bool m_stop = false;
};

} // namespace velmora
