#pragma once

#include "billing/BatchComputation.h"
#include "billing/BatchExport.h"
#include "data/Messages.h"
#include "data/Money.h"

#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;

namespace velmora {

class Database;
class DateEdit;
class DbEdit;
class DbGrid;
class DbLookupCombo;
class Shell;
class StatusLine;
class TDmVelmora;

namespace billing {

// The monthly billing of the current facility: the pre-computation of the batches per insurer, their
// creation with their files, the batches made for a cut-off date (with their files, cancelling one) and
// the procedures too old to be billed.
class TFoDavky : public QWidget
{
    Q_OBJECT
public:
    explicit TFoDavky(Shell& shell);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QWidget* buildSelectionPage();
    QWidget* buildBatchesPage();
    QWidget* buildInfoPage();
    QDate cutoff() const;
    QString insuranceType() const;
    // The selection row stays in editing while the window is open, so that the date and type can be typed.
    void saveSelection();
    void setStale(bool stale);
    void dateChanged();
    void dateLeft();
    void openPicker();
    void takePickedDate();
    void fillInsurers();
    void tickChanged(int row, int column);
    void tickAll(bool on);
    void compute();
    void createBatches();
    void cancelBatch();
    void rebuildFiles();
    void printCover();
    void exportBatch();
    void deleteSent();
    void prepareDiskette();
    BatchExport exporter();
    void refreshBatches();
    void showFiles();
    void clearFiles();
    // The selection row holds the texts of the files shown, for the export.
    void holdTexts(const QString& batchText, const QString& coverText);
    void refreshInfo();
    void pageChanged(int page);
    void tell(const QString& text, MessageKind kind);

    Shell& m_shell;
    TDmVelmora& m_dm;
    Database& m_db;
    BatchComputation m_computation;
    Money m_total;
    bool m_filling = false;
    bool m_askingDate = false;

    DateEdit* m_edDatDavky;
    QLabel* m_lbDatDavky;
    QLabel* m_lbVykProved;
    QPushButton* m_bbDatOK;
    DbLookupCombo* m_edTypPoj;
    QList<DbEdit*> m_facilityEdits;
    QLabel* m_lbCekat;
    QTabWidget* m_pages;
    QTableWidget* m_grCtrlZP;
    QLabel* m_lbSumKc;
    QPushButton* m_bbPrepocet;
    DbGrid* m_grDavky;
    QPlainTextEdit* m_memDavka;
    QPlainTextEdit* m_memPruvodka;
    QLabel* m_lbSoubDav;
    QLabel* m_lbPruDav;
    QPushButton* m_bbZrusD;
    QPushButton* m_bbVypisD;
    QPushButton* m_bbExportD;
    QTableWidget* m_grInfo;
    StatusLine* m_status;
    QLabel* m_panel2;
};

} // namespace billing
} // namespace velmora
