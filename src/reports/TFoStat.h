#pragma once

#include "data/Dataset.h"
#include "reports/StatTypes.h"

#include <QWidget>

class QButtonGroup;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace velmora {

class ChartPanel;
class Database;
class DbGrid;
class DateEdit;
class Shell;
class TextGrid;

namespace reports {

// The statistics window: the workload coefficient KORKO and the statistical report of the facility for a
// period, their charts and the printout "Statistika". The figures come from the core; the window keeps
// only which of them still match the choices on screen.
class TFoStat : public QWidget
{
    Q_OBJECT
public:
    explicit TFoStat(Shell& shell);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QGroupBox* buildKorko();
    QGroupBox* buildReport();
    StatPeriod period() const;
    KorkoMode mode() const;
    ReferralState referralState() const;
    void periodChanged();
    void modeChanged();
    void referralStateChanged();
    void computeKorko();
    void computeReport();
    void print();
    void showKorko();
    void showReport();
    void resetReport();
    void tell(const QString& text);

    Shell& m_shell;
    Database& m_db;
    KorkoFigures m_korko;
    StatisticalFigures m_figures;

    DateEdit* m_edDatOd;
    DateEdit* m_edDatDo;
    QButtonGroup* m_korkoModes;
    QButtonGroup* m_referralStates;
    QPushButton* m_bbKorkVyp;
    QPushButton* m_bbStatVyp;
    QPushButton* m_bbStatTisk;
    QLabel* m_dtxQ;
    QLineEdit* m_edFyzPrac;
    QLineEdit* m_edPrDny;
    QLineEdit* m_edHodDen;
    QLineEdit* m_edNormMin;
    QLineEdit* m_edNormHod;
    QLineEdit* m_edSumMin;
    QLineEdit* m_edSumHod;
    QLineEdit* m_edKorko;
    Dataset m_polozky; // the procedures KORKO counted
    DbGrid* m_grPolozky;
    TextGrid* m_grStatVyk;
    TextGrid* m_grStatDiag;
    QLabel* m_lbCVPocet;
    QLabel* m_svVyk;
    QLabel* m_spPac;
    QLabel* m_lbMPocet;
    QLabel* m_lbZPocet;
    QLabel* m_lbCPocet;
    QLabel* m_lbNPocet;
    ChartPanel* m_chartGroups;
    ChartPanel* m_chartKorko;
};

} // namespace reports
} // namespace velmora
