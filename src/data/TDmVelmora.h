#pragma once

#include "data/Database.h"
#include "data/Dataset.h"
#include "data/LookupCache.h"

#include <QHash>
#include <QObject>

#include <memory>

namespace velmora {

// The data module: the program's one connection ("Spojeni") and one shared dataset per table, each with
// its statement, labels, display formats, entry rules, calculated and look-up fields, normalisation and
// record checks. Windows bind to these datasets and re-query them; they never open a connection.
//
// Calculated fields that need another table are answered from caches filled once per key and emptied
// when the table behind them changes, so a grid costs no query per row and repaint.
class TDmVelmora : public QObject
{
    Q_OBJECT
    // Declared first: the datasets below are made from them.
    Database m_db;
    std::vector<std::unique_ptr<Dataset>> m_owned;
    QHash<QString, Dataset*> m_byName;

public:
    explicit TDmVelmora(QObject* parent = nullptr);
    ~TDmVelmora() override;

    static TDmVelmora* instance(); // the program's data module (the last one created)

    Database& spojeni() { return m_db; }

    // The shared datasets by their names ("QPacienti", ...); nullptr for an unknown name.
    Dataset* dataset(const QString& name) const;

    Dataset& QDiagnozy;
    Dataset& QOdbornost;
    Dataset& QTabulka;
    Dataset& QParam;
    Dataset& QLekari;
    Dataset& QVykU;
    Dataset& QVykD;
    Dataset& QZdrPoj;
    Dataset& QVykZ;
    Dataset& QPracov;
    Dataset& QPSC;
    Dataset& QPacienti;
    Dataset& QZadanky;
    Dataset& QVykony;
    Dataset& QVyber;
    Dataset& QDavky;
    Dataset& QFaktury;
    Dataset& QOdborP;
    Dataset& QVykOpr;
    Dataset& QTexty;
    Dataset& QStatVyk;
    Dataset& QStatDiag;
    Dataset& QZaVykon;
    Dataset& QVerDat;
    Dataset& QVybPar;
    Dataset& QTypPoj;

    // The code lists the program opens after connecting, in their order.
    Status openCodeLists();
    void closeAll();
    // Routes the datasets' messages (check failures, refusals) to the user.
    void setMessageFn(const MessageFn& messages);

    // Forgets every cached look-up (after a conversion or restore replaced whole tables).
    void forgetLookups();

private:
    Dataset& make(const char* name, const char* sql, const char* updateTable);
    LookupCache& cache(const QString& table);
    void declareColumns();
    void declareCalculated();
    void declareChecks();

    QHash<QString, LookupCache*> m_caches; // by table; owned as children
};

} // namespace velmora
