// A value spliced into SQL text, as the check must find it.
#include "data/Database.h"

void forget(velmora::Database& db, const QString& rc)
{
    db.exec(QStringLiteral("delete from Pacienti where RC='") + rc + QStringLiteral("'"));
}

// The same with the statement written as adjacent literals, which the compiler makes one.
void forgetById(velmora::Database& db, int id)
{
    db.exec(QStringLiteral("delete from Pacienti "
                           "where IDPacienta=") + QString::number(id));
}
