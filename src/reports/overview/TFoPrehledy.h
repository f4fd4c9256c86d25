#pragma once

#include "data/Dataset.h"
#include "data/Messages.h"
#include "reports/overview/OverviewEngine.h"

#include <QPoint>
#include <QWidget>

#include <array>
#include <vector>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QToolButton;

namespace velmora {

class DbGrid;
class DbNavigator;
class Shell;
class StatusLine;
class TDmVelmora;

// The overviews: the criteria of a free selection, and the patients, referrals, procedures, batches,
// invoices and frequent patients it selects, each page with its counts and sums, prints and export.
// Everything it shows comes from its OverviewEngine; the window only gathers the criteria and shows.
class TFoPrehledy : public QWidget
{
    Q_OBJECT
public:
    // `fullAccess`: the user's rights are "A" (batches, invoices and points are shown).
    TFoPrehledy(Shell& shell, bool fullAccess);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    struct Criterion
    {
        QString field;
        QWidget* edit = nullptr; // QLineEdit, QComboBox or QCheckBox
        QLabel* caption = nullptr;
        QString label;           // how a refusal names it
        QLabel* name = nullptr;  // the name beside the code
        QString picker;          // the code list that picks it
        QPoint pickerAt;
        QString hint;            // status bar hint while focused
        bool asking = false;     // a picker was opened for it
    };

    QWidget* buildCriteria();
    QWidget* buildPage(OverviewPage page);
    void addCriterion(QWidget* parent, const QString& field, QWidget* edit, const QString& caption,
                      const QString& picker = {}, QPoint pickerAt = {}, const QString& hint = {});
    Criterion* criterionOf(const QObject* edit);
    QString textOf(const Criterion& c) const;
    void setTextOf(Criterion& c, const QVariant& value);
    void showCriteria(const OverviewCriteria& criteria);

    void markEdited();
    void setEditing(bool editing);
    void confirm();
    void cancel();
    void showResults();
    // Reads the summary if it still waits, with the waiting label; false (and the user told) on failure.
    bool readSummary();
    void pageChanged(int index);
    void openPicker(Criterion& c);
    void takePick();
    void sortSummary(int column);
    void withoutDependants(bool on);
    void printSummary();
    void printVisits();
    void exportPage();
    void updateSummaryLabels();
    void setTotal(const char* name, const QString& text);
    void tell(const QString& text, MessageKind kind = MessageKind::Warning);

    Shell& m_shell;
    TDmVelmora& m_dm;
    OverviewEngine m_engine;
    Dataset m_none; // what the grid of a page without rows shows (never opened)
    bool m_editing = false;
    bool m_filling = false;
    bool m_firstShowing = true;

    std::vector<Criterion> m_criteria;
    QGroupBox* m_group = nullptr;
    QLabel* m_lbCekat = nullptr;
    QToolButton* m_confirm = nullptr;
    QToolButton* m_cancel = nullptr;
    QTabWidget* m_pages = nullptr;
    std::array<DbGrid*, 6> m_grids{};
    DbNavigator* m_nav = nullptr;
    QCheckBox* m_chbPZbez = nullptr;
    QPushButton* m_bbPlanReh = nullptr;
    QPushButton* m_bbSumZad = nullptr;
    QPushButton* m_bbExport = nullptr;
    StatusLine* m_status = nullptr;
    QLabel* m_panel2 = nullptr;
};

} // namespace velmora
