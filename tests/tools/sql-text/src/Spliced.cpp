// A value spliced into SQL text, as the check must find it.
#include "data/Database.h"

void forget(velmora::Database& db, const QString& rc)
{
    db.exec(QStringLiteral("delete from Pacienti where RC='") + rc + QStringLiteral("'"));
}
