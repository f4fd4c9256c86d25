/*
 * Runs the billing commands of velmora-admin. Batch reads its switches into a request, prepares a
 * BatchComputation and ticks the asked insurers and kinds, then computes and creates the batches.
 * It prints one line per created batch and writes the files of batches still without them.
 * Batch-cancel cancels one batch and marks its cover. Prepare and the ticks come before compute,
 * and compute before creation, in the order batch calls them.
 */
#include "billing/BatchCancellation.h"
#include "billing/BatchComputation.h"
#include "billing/BatchCreation.h"
#include "billing/BatchFile.h"
#include "data/Database.h"
#include "service/AdminCommandList.h"
#include "service/AdminContext.h"

namespace velmora::AdminBillingCommands {

using namespace velmora::billing;

namespace {

struct BatchOptions
{
    BatchRequest request;
    QStringList insurers; // empty: every insurer
    bool regular = false;
    bool corrective = false;
};

// Reads the options of "batch"; a failure carries the Czech message of what is wrong.
Result<BatchOptions> parseBatchOptions(const QStringList& arguments)
{
    BatchOptions o;
    QString cutoff;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        if (a == QLatin1String("--regular")) {
            o.regular = true;
            continue;
        }
        if (a == QLatin1String("--corrective")) {
            o.corrective = true;
            continue;
        }
        const bool takesValue = a == QLatin1String("--facility") || a == QLatin1String("--cutoff") ||
                                a == QLatin1String("--type") || a == QLatin1String("--insurers");
        if (!takesValue)
            return Result<BatchOptions>::failure(QStringLiteral("Neznámý přepínač %1.").arg(a));
        if (i + 1 >= arguments.size())
            return Result<BatchOptions>::failure(QStringLiteral("Chybí hodnota přepínače %1.").arg(a));
        // A value switch takes the next argument, trimmed. When a switch is repeated, the last
        // value is kept.
        const QString value = arguments[++i].trimmed();
        if (a == QLatin1String("--facility"))
            o.request.facilityIcz = value;
        else if (a == QLatin1String("--cutoff"))
            cutoff = value;
        else if (a == QLatin1String("--type"))
            o.request.insuranceType = value;
        else
            o.insurers = value.split(QLatin1Char(','), Qt::SkipEmptyParts);
    }
    if (o.request.facilityIcz.isEmpty())
        return Result<BatchOptions>::failure(QStringLiteral("Chybí IČZ pracoviště (--facility)."));
    if (cutoff.isEmpty())
        return Result<BatchOptions>::failure(
            QStringLiteral("Chybí datum, do kterého se výkony účtují (--cutoff)."));
    o.request.cutoff = QDate::fromString(cutoff, QStringLiteral("yyyy-MM-dd"));
    if (!o.request.cutoff.isValid())
        return Result<BatchOptions>::failure(
            QStringLiteral("Chybné datum %1, zadejte skutečné datum ve tvaru RRRR-MM-DD.").arg(cutoff));
    // The type is checked after the loop, so it holds both for a value given by --type and for
    // whatever the request started with. Only exactly one character passes.
    if (o.request.insuranceType.size() != 1)
        return Result<BatchOptions>::failure(
            QStringLiteral("Chybný typ pojištění %1, zadejte jeden znak.").arg(o.request.insuranceType));
    // Giving neither switch asks for both kinds.
    if (!o.regular && !o.corrective)
        o.regular = o.corrective = true;
    // Split drops only empty pieces, so "111, 205" gives "111" and " 205", which trimming turns
    // into "111" and "205".
    for (QString& code : o.insurers)
        code = code.trimmed();
    return o;
}

QString kindName(BatchKind kind)
{
    return kind == BatchKind::Regular ? QStringLiteral("běžná") : QStringLiteral("opravná");
}

Status computeAsked(BatchComputation& computation, const BatchOptions& o)
{
    if (Status s = computation.prepare(); !s)
        return s;
    // With no insurer list, every insurer is ticked at once. Otherwise each insurer is ticked for
    // each asked kind, and the first failing tick stops the rest.
    if (o.insurers.isEmpty())
        return computation.tickAll(o.regular, o.corrective);
    for (const QString& code : o.insurers) {
        if (o.regular)
            if (Status s = computation.tick(code, BatchKind::Regular, true); !s)
                return s;
        if (o.corrective)
            if (Status s = computation.tick(code, BatchKind::Corrective, true); !s)
                return s;
    }
    return {};
}

} // namespace

int batch(AdminContext& c, const QStringList& arguments)
{
    const auto options = parseBatchOptions(arguments);
    if (!options)
        return c.fail(options.message());
    Database db;
    if (!c.open(db))
        return 1;
    BatchComputation computation(db);
    if (Status s = computeAsked(computation, *options); !s)
        return c.fail(s.message());
    if (Status s = computation.compute(options->request); !s)
        return c.fail(s.message());
    // Messages of single failed batches go to err through the core; the exit code says whether any failed.
    const auto run = BatchCreation(db, c.print()).create(options->request);
    if (!run)
        return c.fail(run.message());
    for (const CreatedBatch& b : run->created) {
        // The first arg fills %1 to %3 with the number, the kind name and the insurer code. The
        // next three fill %4 to %6 with the procedure count, the points and the amount.
        c.out() << QStringLiteral("%1 %2 %3 %4 %5 %6")
                       .arg(b.number, kindName(b.kind), b.kodZP)
                       .arg(b.sums.procedures)
                       .arg(b.sums.points)
                       .arg(b.sums.amount.toString())
                << Qt::endl;
    }
    // The batches stand in the database; a file that cannot be written is made later by "batch-files".
    BatchFile files(db, c.programDir().subfolder(QStringLiteral("Davky")),
                    BatchFile::interfaceVersion(c.settings()), c.print());
    // The files of this run's batches, and of any batch of the date that an earlier run left without them.
    const BatchFileRun written =
        files.writeUnwritten(options->request.facilityIcz, options->request.cutoff, QDateTime::currentDateTime());
    if (!written.status)
        return c.fail(written.status.message());
    // Batches already created and printed stay even when some others failed; only the exit code 1
    // tells of those failures.
    return run->failures.isEmpty() ? 0 : 1;
}

int batchCancel(AdminContext& c, const QStringList& arguments)
{
    Database db;
    if (!c.open(db))
        return 1;
    const QString number = arguments.first();
    const auto done = BatchCancellation::cancel(db, number);
    // A batch cancelled, now or by an attempt stopped before it got to the cover, gets the mark on its cover.
    const Status marked =
        BatchFile::markCoverCancelled(db, c.programDir().subfolder(QStringLiteral("Davky")), number);
    // The cancellation's failure is reported ahead of the marking's. A cancelled batch whose cover
    // could not be marked still prints its result, then exits with the marking's failure.
    if (!done)
        return c.fail(done.message());
    c.out() << *done << Qt::endl;
    if (!marked)
        return c.fail(marked.message());
    return 0;
}

} // namespace velmora::AdminBillingCommands
