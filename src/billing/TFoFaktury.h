#pragma once

#include "data/Messages.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

namespace velmora {

class Database;
class DateEdit;
class DbEdit;
class DbGrid;
class DbMemo;
class DbNavigator;
class Shell;
class StatusLine;
class TDmVelmora;

namespace billing {

// The invoices of the facility: a new invoice takes its number from the facility parameters and its
// figures from a batch picked in the batch picker; printing and the invoice file for the insurers'
// portal. The rules of a save live in InvoiceStore, installed on the shared invoice dataset.
class TFoFaktury : public QWidget
{
    Q_OBJECT
public:
    explicit TFoFaktury(Shell& shell);
    ~TFoFaktury() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    DbEdit* edit(DbEdit* e, const char* name, const char* field);
    bool editing() const;
    bool inserting() const;
    void list(bool unpaidOnly);
    void startNew();
    void takePickedBatch();
    void showInsurer(const QString& code);
    void recompute();
    void rebuildItem();
    void saved();
    void updateOutputs();
    void print();
    void writeFile();
    void tell(const QString& text, MessageKind kind);

    Shell& m_shell;
    TDmVelmora& m_dm;
    Database& m_db;
    bool m_unpaidOnly = false;
    MessageFn m_previousMessages;

    DbGrid* m_grid;
    DbNavigator* m_navigator;
    QLineEdit* m_edHledat;
    QPushButton* m_bbVybFa;
    DbEdit* m_edDavka;
    DbEdit* m_edKodZP;
    QLabel* m_lbZkrZP;
    DateEdit* m_edDatVyst;
    DateEdit* m_edDatOdesl;
    DateEdit* m_edDatSplat;
    DbEdit* m_edBody;
    DbEdit* m_edHodBodu;
    DbEdit* m_edPolozka;
    DbMemo* m_mDopText;
    QLabel* m_lbDopText;
    QPushButton* m_bbTiskFa;
    QPushButton* m_bbOdeslatFa;
    StatusLine* m_status;
};

} // namespace billing
} // namespace velmora
