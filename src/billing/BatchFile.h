#pragma once

#include "data/Messages.h"
#include "data/Money.h"
#include "data/Result.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <vector>

namespace velmora {

class Database;
class Settings;

// One batch whose files are to be written: as its creation hands it over, or as the rebuild reads it.
struct BatchFileRequest
{
    QString insurer;  // KodZP
    QString number;   // Davka, "yymmss"
    QChar kind;       // '1' regular, '9' corrective
    Money pointValue; // Kč per point
};

// The two files of one batch as written.
struct WrittenBatchFile
{
    QString number;
    QString batchPath;
    QString coverPath;
    QString batchText; // as in the file, lines ended by CR LF
    QString coverText; // no line end after the last line
    int documents = 0;
    std::int64_t points = 0;
    Money amount;
};

// The outcome of a run over a list of batches: the files written, and why the run stopped when it did.
struct BatchFileRun
{
    std::vector<WrittenBatchFile> written;
    Status status;
};

// Writes the insurers' batch file and its cover for each batch of a list, in the folder "Davky", and
// gives every document its number on the batch's procedures. The numbers are given anew, the same way,
// each time the files are written, so a rebuild from the same data gives the same files.
class BatchFile
{
public:
    // `folder` is the program folder's "Davky" (made when missing); `interfaceVersion` the configured
    // data-interface version (see `interfaceVersion`).
    BatchFile(Database& db, QString folder, const QString& interfaceVersion, MessageFn messages = {});

    // The configured data-interface version: [Connect] DVDR1 of the settings.
    static QString interfaceVersion(const Settings& settings);
    static QString batchFileName(const BatchFileRequest& batch);
    static QString coverFileName(const BatchFileRequest& batch);
    // The statement reading a batch's procedures (":davka") in the order of its documents, every column
    // the records need; benchmarks time the engine alone on the very same statement.
    static QString proceduresStatement();
    // The insurers' files are in Windows code page 1250; a character it lacks is refused, not replaced.
    static Result<QByteArray> encoded(const QString& text);
    // Writes a whole file or leaves the one before it in place.
    static Status writeFile(const QString& path, const QByteArray& bytes);

    // Writes the files of each batch in turn. A batch that cannot be written stops the run: the batches
    // before it keep their files, it and the ones after it stay in the database without files (the
    // rebuild makes them later), and the status says so.
    BatchFileRun write(const std::vector<BatchFileRequest>& batches, const QDateTime& writtenAt);
    // Writes both files of one existing batch again from the present data, with its own kind and
    // point value.
    BatchFileRun rebuild(const QString& number, const QDateTime& writtenAt);
    // The batches of a facility and cut-off date still waiting for their files: not cancelled, holding
    // procedures, none of them numbered (the numbers are stored only together with both files), in the
    // order they were made. Right after a creation run these are its batches, and any batch of the same
    // date that an earlier run made without getting as far as its files (the program was stopped, the
    // disk was full).
    static Result<std::vector<BatchFileRequest>> unwritten(Database& db, const QString& facilityIcz,
                                                           const QDate& date);
    // Writes the files of those batches, as the creation does after making its batches.
    BatchFileRun writeUnwritten(const QString& facilityIcz, const QDate& date, const QDateTime& writtenAt);
    // After a batch is cancelled its cover says so on a first line of its own; the batch file stays as
    // it was. A missing cover is no error: there is nothing to mark. Only a batch cancelled in the
    // database is marked, and only once, so the mark may be asked for again whatever the cancellation
    // answered (a cancellation stopped after its commit is marked by the next attempt).
    // The two files of a batch as they lie in `folder`, paths and texts; a file that cannot be read
    // gives an empty text.
    static WrittenBatchFile load(const QString& folder, const BatchFileRequest& batch);
    static Status markCoverCancelled(Database& db, const QString& folder, const QString& number);

private:
    Result<WrittenBatchFile> writeOne(const BatchFileRequest& batch, const QDateTime& writtenAt);

    Database& m_db;
    QString m_folder;
    QString m_interfaceVersion;
    MessageFn m_messages;
};

} // namespace velmora
