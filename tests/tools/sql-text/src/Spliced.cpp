// A value spliced into SQL text, as the check must find it.
#include "data/Database.h"

void forget(velmora::Database& db, const QString& rc)
{
    db.exec(QStringLiteral("delete from Pacienti where RC='") + rc + QStringLiteral("'"));
}

// The same with the statement written as adjacent literals, which the compiler makes one.
void forgetNamed(velmora::Database& db, const QString& name)
{
    db.exec(QStringLiteral("delete from Pacienti "
                           "where Prijmeni='") + name + QStringLiteral("'"));
}
