#include "billing/BatchCancellation.h"

namespace velmora::billing {

namespace {

const QString kTransaction = QStringLiteral("Davka");

Status cancelInTransaction(Database& db, const QString& number)
{
    const SqlParams key = {{QStringLiteral(":davka"), number}};
    const auto kind = db.scalar(QStringLiteral("select Druh from DavkyZP where Davka=:davka"), key);
    if (!kind)
        return kind.status();
    if (kind->isNull())
        return Status::failure(QStringLiteral("Dávka %1 neexistuje.").arg(number));
    // Cancelling twice would take one more batch off the procedures' count.
    if (kind->toString() == QLatin1String("X"))
        return Status::failure(QStringLiteral("Dávka %1 již byla zrušena.").arg(number));
    // Only a batch still standing is cancelled: another workstation's cancellation committed while this one
    // waited leaves nothing to change here, and its procedures must not lose a batch twice.
    auto marked = db.exec(QStringLiteral("update DavkyZP set Druh='X' where Davka=:davka and Druh<>'X'"), key);
    if (!marked)
        return marked.status();
    if (*marked == 0)
        return Status::failure(QStringLiteral("Dávka %1 již byla zrušena.").arg(number));
    return db
        .exec(QStringLiteral("update Vykony set PKDavky=0, Davka='000000', Doklad='0000000', PorD=PorD-1 "
                             "where Davka=:davka"),
              key)
        .status();
}

} // namespace

Result<QString> BatchCancellation::cancel(Database& db, const QString& number)
{
    const QString failed = QStringLiteral("Zrušení dávky %1 se neprovedlo.").arg(number);
    if (Status s = db.beginNamed(kTransaction, QStringLiteral("zcd:") + number); !s)
        return Result<QString>::failure(failed + QLatin1Char('\n') + s.message());
    Status s = cancelInTransaction(db, number);
    if (s)
        s = db.commitNamed(kTransaction);
    if (!s) {
        db.rollbackNamed(kTransaction);
        while (db.transactionDepth() > 0)
            db.rollback();
        return Result<QString>::failure(failed + QLatin1Char('\n') + s.message());
    }
    return QStringLiteral("Dávka %1 byla zrušena.\nPoložky výkonů jsou uvolněné pro jinou dávku").arg(number);
}

} // namespace velmora::billing
