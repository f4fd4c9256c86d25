/*
 * Hands batch files over for sending. exportBatch looks up the batch's facility, insurer and kind,
 * stores the chosen name in that facility's Param.Cesta, and copies the batch file from the batch
 * folder to the path exportPath builds. deleteSent removes sent files by each insurer code of
 * ZdrPoj. prepareDiskette runs mtools through a replaceable ProgramStarter, which tests can swap
 * out.
 */
#include "billing/BatchExport.h"

#include "billing/BatchFile.h"
#include "data/Database.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

namespace velmora {

namespace {

// This is the longest name stored; a longer chosen name is cut to this many characters.
constexpr qsizetype kStoredPathLength = 100; // Param.Cesta

} // namespace

BatchExport::BatchExport(Database& db, QString batchFolder, QString sendingFolder)
    : m_db(db), m_batchFolder(std::move(batchFolder)), m_sendingFolder(std::move(sendingFolder))
{
}

QString BatchExport::proposedName() const
{
    return QDir(m_sendingFolder).filePath(QStringLiteral("KDavka"));
}

QString BatchExport::withoutDots(const QString& chosenName)
{
    // Only the part after the last '/' loses its dots, so "/a.b/K.Davka" gives "/a.b/KDavka".
    // Without any '/', lastIndexOf gives -1, so the whole name is used; a backslash is not treated
    // as a separator.
    const qsizetype nameStart = chosenName.lastIndexOf(u'/') + 1;
    return chosenName.left(nameStart) + chosenName.mid(nameStart).remove(u'.');
}

QString BatchExport::exportPath(const QString& chosenName, const QString& insurer)
{
    // The insurer code is trimmed, so "/x/KDavka" with " 111 " gives "/x/KDavka.111".
    return withoutDots(chosenName) + u'.' + insurer.trimmed();
}

Result<QString> BatchExport::exportBatch(const QString& number, const QString& chosenName)
{
    auto q =
        m_db.query(QStringLiteral("select ICZ, KodZP, Druh from DavkyZP where Davka=:davka order by IDDavky"),
                   {{QStringLiteral(":davka"), number}});
    if (!q)
        return q.status();
    // Only the first row by IDDavky is used.
    if (!q->next())
        return Result<QString>::failure(QStringLiteral("Dávka %1 neexistuje.").arg(number));
    const QString facility = q->value(0).toString();
    const QString insurer = q->value(1).toString().trimmed();
    const QString kind = q->value(2).toString().trimmed();

    // The name is stored before the copy is tried, so it is kept even when the export then fails.
    // If no Param row has this facility, nothing is updated and no error is raised.
    const auto stored =
        m_db.exec(QStringLiteral("update Param set Cesta=:cesta where SmlZariz=:icz"),
                  {{QStringLiteral(":cesta"), withoutDots(chosenName).left(kStoredPathLength)},
                   {QStringLiteral(":icz"), facility}});
    if (!stored)
        return stored.status();

    // The batch file as the batch list loads it: a file that cannot be read counts as empty.
    const BatchFileRequest batch{insurer, number, kind.isEmpty() ? QChar(u' ') : kind.at(0), {}};
    QFile source(QDir(m_batchFolder).filePath(BatchFile::batchFileName(batch)));
    const QByteArray bytes = source.open(QIODevice::ReadOnly) ? source.readAll() : QByteArray();
    // An unreadable file and an empty file give the same message, and no target file is written.
    if (bytes.isEmpty())
        return Result<QString>::failure(QStringLiteral("Soubor dávky je prázdný."));
    const QString target = exportPath(chosenName, insurer);
    if (!BatchFile::writeFile(target, bytes))
        return Result<QString>::failure(QStringLiteral("Došlo k chybě při ukládání souboru."));
    return target;
}

Result<int> BatchExport::deleteSent()
{
    auto q = m_db.query(QStringLiteral("select KodZP from ZdrPoj order by KodZP"));
    if (!q)
        return q.status();
    const QDir folder(m_sendingFolder);
    int deleted = 0;
    while (q->next()) {
        const QString code = q->value(0).toString().trimmed();
        // Both prefixes are tried for each code; QFile::remove returns false for a missing file,
        // so only real deletions are counted.
        for (const QString& prefix : {QStringLiteral("KDavka."), QStringLiteral("FDavka.")})
            if (QFile::remove(folder.filePath(prefix + code)))
                ++deleted;
    }
    return deleted;
}

Status BatchExport::prepareDiskette(const QString& facilityIcz, const ProgramStarter& start,
                                    const QStringList& searchPaths)
{
    const QString label = QStandardPaths::findExecutable(QStringLiteral("mlabel"), searchPaths);
    const QString del = QStandardPaths::findExecutable(QStringLiteral("mdel"), searchPaths);
    // Both programs are looked up before either is started, so a missing one means neither runs.
    if (label.isEmpty() || del.isEmpty())
        return Status::failure(
            QStringLiteral("Disketu nelze připravit: programy mtools (mlabel, mdel) nejsou "
                           "nainstalovány.\n(Nainstalujte balíček mtools.)"));
    if (!start(label, {QStringLiteral("A:") + facilityIcz.trimmed()}))
        return Status::failure(QStringLiteral("Program %1 nelze spustit.").arg(label));
    // mdel is started right after mlabel, without waiting for mlabel to finish.
    if (!start(del, {QStringLiteral("A:KDavka.*")}))
        return Status::failure(QStringLiteral("Program %1 nelze spustit.").arg(del));
    return {};
}

bool BatchExport::startDetached(const QString& program, const QStringList& arguments)
{
    // This is the default starter; the arguments go straight to the program with no shell.
    return QProcess::startDetached(program, arguments);
}

} // namespace velmora
