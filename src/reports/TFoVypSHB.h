#pragma once

#include "reports/LimitComputation.h"
#include "reports/ShbParameters.h"

#include "data/Dataset.h"

#include <QWidget>

#include <functional>

#include <optional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace velmora {

class ChartPanel;
class Database;
class DateEdit;
class Shell;
class DbGrid;

namespace reports {

// The reimbursement window: the point-value check (SHB) of an insurer between a reference and an
// evaluated period, and the cap by the yearly decrees computed in three confirmed steps. It stores only
// its inputs and the three figures of the check.
class TFoVypSHB : public QWidget
{
    Q_OBJECT
public:
    explicit TFoVypSHB(Shell& shell);

    // Opens the insurers' list as a picker at `position`, located on `initial`.
    using PickerOpener = std::function<void(QPoint position, const QString& initial)>;
    void setPickerOpener(PickerOpener opener) { m_opener = std::move(opener); }

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QWidget* buildInputs();
    QWidget* buildCheck();
    QWidget* buildDecree();
    QWidget* buildTable();
    void showStored();
    LimitInput input() const;
    void parametersChanged();
    void confirmParameters();
    void cancelParameters();
    void figuresChanged();
    void confirmFigures();
    void showVerdict();
    void insurerChanged();
    void typeChanged();
    void resetDecree();
    void step();
    void showRows(int count);
    void showSummary();
    void nextFilter();
    void toggleDescription();
    void showValues(const LimitResult& r);
    void showShares();
    void print();
    void openInsurers();
    void widen();
    void takePickedInsurer();
    void tell(const QString& text);

    Shell& m_shell;
    PickerOpener m_opener;
    bool m_picking = false;
    Database& m_db;
    Dataset m_rows;    // the procedures of a period
    Dataset m_summary; // one row per patient
    ShbParameters m_stored;
    bool m_parametersPending = true;
    std::int64_t m_pbHo = 0;
    int m_step = 0;
    int m_filter = 0;
    std::optional<LimitComputation> m_computation;
    std::optional<ReferenceFigures> m_reference;
    std::optional<LimitResult> m_result;
    QString m_savedHeading;

    QLineEdit* m_edKodZP;
    QLabel* m_lbZkrZP;
    DateEdit* m_edDatOdHo;
    DateEdit* m_edDatDoHo;
    DateEdit* m_edDatOdRo;
    DateEdit* m_edDatDoRo;
    QLineEdit* m_edPoHo;
    QLineEdit* m_edPbHo;
    QLineEdit* m_edPoRo;
    QLineEdit* m_edPbRo;
    QLineEdit* m_edVOpzp;
    QLineEdit* m_edVPbRo;
    QLineEdit* m_edVPoHo;
    QLineEdit* m_edVPoRo;
    QGroupBox* m_gbVysledek;
    QLabel* m_lbVyslSHB;
    QComboBox* m_cbTypVypoctu;
    QLabel* m_lbTypVzorce;
    QPushButton* m_bbVzorec;
    QCheckBox* m_chBoxKN4;
    QLabel* m_lbKNPr;
    QPushButton* m_bbVypUVx;
    QPushButton* m_bbTisk;
    QList<QLabel*> m_values;
    QLabel* m_lbPOPrefZ;
    QLabel* m_lbPlusDG;
    QLabel* m_lbPodtrzitko;
    QWidget* m_right;
    QLabel* m_lbVypUVx;
    QLabel* m_lbPocet;
    QLabel* m_lbCekat;
    DbGrid* m_grid;
    QLabel* m_lbSum;
    QPushButton* m_bbMNPac;
    QPlainTextEdit* m_memo;
    ChartPanel* m_chart;
};

} // namespace reports
} // namespace velmora
