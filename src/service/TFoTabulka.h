#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace velmora {

class Dataset;
class DateEdit;
class DbGrid;
class DbNavigator;
class Shell;
class StatusLine;

// The table browser: any table through a typed select, read-only, and the reduction of old data.
class TFoTabulka : public QWidget
{
    Q_OBJECT
public:
    explicit TFoTabulka(Shell& shell);
    ~TFoTabulka() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void runStatement();
    void showResult();
    void reduce();

    Shell& m_shell;
    Dataset& m_tabulka;
    Dataset& m_vyber;
    QString m_tableList; // the statement listing the tables of the connected engine
    QLineEdit* m_edPrikaz;
    QPushButton* m_btProved;
    DbGrid* m_grid;
    DbNavigator* m_navigator;
    DateEdit* m_datum;
    QPushButton* m_btRedLog;
    QLabel* m_lbCekat;
    QProgressBar* m_progress;
    StatusLine* m_status;
};

} // namespace velmora
