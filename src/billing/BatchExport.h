#pragma once

#include "data/Result.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace velmora {

class Database;

// Starts a program without waiting for it; the arguments reach it as they are, never through a shell.
// False when it could not be started.
using ProgramStarter = std::function<bool(const QString& program, const QStringList& arguments)>;

// Hands the batch files over for sending: copies a batch file out under the name the insurers expect
// ("KDavka." + insurer code), clears the sending folder of files already sent, and prepares a diskette.
class BatchExport
{
public:
    // `batchFolder` holds the batch files (the program folder's "Davky"), `sendingFolder` is the
    // program folder's "Odeslat".
    BatchExport(Database& db, QString batchFolder, QString sendingFolder);

    // The name the save dialog proposes: "KDavka" in the sending folder.
    QString proposedName() const;
    // The chosen name with every '.' removed from its file name part; the folder part stays as chosen.
    static QString withoutDots(const QString& chosenName);
    // The file the batch of `insurer` is exported to: the chosen name without dots, "." and the code.
    static QString exportPath(const QString& chosenName, const QString& insurer);

    // Copies the batch file of batch `number` unchanged to `exportPath(chosenName, its insurer)` and
    // returns that path. The chosen name without dots (at most 100 characters) is remembered in the
    // batch facility's parameters (Param.Cesta) whether the copy succeeds or not. The sending folder is
    // not made here: a missing one is a failed export.
    Result<QString> exportBatch(const QString& number, const QString& chosenName);

    // Deletes "KDavka." and "FDavka." + code of every insurer of the code list from the sending folder;
    // returns how many files were deleted (a missing file is not counted).
    Result<int> deleteSent();

    // Labels the diskette in drive A: with the facility's IČZ and deletes its KDavka files, by mtools
    // (`mlabel`, `mdel`) started without waiting. The programs are looked for in `searchPaths` (the
    // system path when empty).
    static Status prepareDiskette(const QString& facilityIcz, const ProgramStarter& start = startDetached,
                                  const QStringList& searchPaths = {});
    static bool startDetached(const QString& program, const QStringList& arguments);

private:
    Database& m_db;
    QString m_batchFolder;
    QString m_sendingFolder;
};

} // namespace velmora
