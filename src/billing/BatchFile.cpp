/*
 * Turns a billing batch stored in the database into two Windows-1250 text files and stores a
 * document number on each of the batch's procedures. The two files are the fixed-width batch file
 * and its cover. writeOne does the work for one batch. It reads the batch head and the facility
 * parameters, then reads the procedures through proceduresStatement, groups them with documentsOf
 * and lays out the records through BatchFileRecords. It encodes both texts, then stores the
 * numbers, writes both files and commits inside one transaction, removing the files it made if a
 * later step fails. write calls writeOne per request and stops at the first failure; rebuild and
 * writeUnwritten first build that request list from DavkyZP.
 */
#include "billing/BatchFile.h"

#include "app/Settings.h"
#include "billing/BatchFileRecords.h"
#include "data/Database.h"
#include "data/SqlValue.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>

namespace velmora {

namespace {

// Separates records and cover lines; the batch text also ends with one, the cover text does not.
const QString kLineEnd = QStringLiteral("\r\n");

// Returned both when the batch row is missing and when its procedure query yields no rows.
QString noDataMessage()
{
    return QStringLiteral("Data pro vytvoření dávky nejsou k dispozici.");
}

// Appended to failures that happen after the batch was read, since the batch row is left as it is
// and rebuild can still make its files.
QString keptInDatabase(const QString& number)
{
    return QStringLiteral("Dávka %1 zůstává v databázi, její soubory lze vytvořit znovu z aktuálních dat "
                          "(Vytvoření souboru dávky).")
        .arg(number);
}

// One procedure of the batch as the file needs it.
struct ProcedureRow
{
    int id = 0;
    QString insurer;
    int referralId = 0;
    QString birthNumber;
    QDate date;
    QString code;
    int count = 0;
    // Already Pocet*JBody from the statement, so the procedure's count is included.
    std::int64_t points = 0;
    QDate referralDate;
    QString doctorIcz;
    QString basicDiagnosis;
    // Always three entries, blanks kept; recordsG drops the blank ones.
    QStringList secondaryDiagnoses;
    QString doctorSpecialty;
    // Left empty when KodOkr is null, so record D writes four blanks there.
    std::optional<QString> districtCode;
};

// A document with its records V and G and the procedures that carry its number.
struct DocumentText
{
    BatchDocument document;
    // One procedure can add several V records when its count exceeds 9.
    QStringList procedureRecords;
    QStringList diagnosisRecords;
    // Ids that storeDocumentNumbers stamps with this document's number.
    QList<int> procedureIds;
};

// The procedures of a batch, in the order of its documents.
Result<std::vector<ProcedureRow>> readProcedures(Database& db, const QString& number)
{
    // Columns are read by position, so the select list of proceduresStatement and the indexes
    // below must stay in step.
    auto q = db.query(BatchFile::proceduresStatement(), {{QStringLiteral(":davka"), number}});
    if (!q)
        return q.status();
    std::vector<ProcedureRow> rows;
    while (q->next()) {
        ProcedureRow r;
        r.id = q->value(0).toInt();
        // Trimmed so writeOne can compare it with the trimmed insurer of the request.
        r.insurer = q->value(1).toString().trimmed();
        r.referralId = q->value(2).toInt();
        r.birthNumber = q->value(3).toString();
        r.date = dateOf(q->value(4));
        r.code = q->value(5).toString();
        r.count = q->value(6).toInt();
        r.points = q->value(7).toLongLong();
        r.referralDate = dateOf(q->value(8));
        r.doctorIcz = q->value(9).toString();
        r.basicDiagnosis = q->value(10).toString();
        r.secondaryDiagnoses = {q->value(11).toString(), q->value(12).toString(), q->value(13).toString()};
        r.doctorSpecialty = q->value(14).toString();
        if (!q->value(15).isNull())
            r.districtCode = q->value(15).toString();
        rows.push_back(std::move(r));
    }
    return rows;
}

// A new document opens whenever the birth number or the referral changes.
std::vector<DocumentText> documentsOf(const std::vector<ProcedureRow>& rows, std::int64_t batchId,
                                      Money pointValue)
{
    std::vector<DocumentText> documents;
    const ProcedureRow* previous = nullptr;
    for (const ProcedureRow& row : rows) {
        // The statement orders by patient, referral, date and id, so rows of one document are
        // adjacent; e.g. rows (A,r1),(A,r1),(A,r2),(B,r2) give three documents of 2, 1 and 1
        // procedures.
        if (!previous || row.birthNumber != previous->birthNumber || row.referralId != previous->referralId) {
            DocumentText d;
            // Sequence counts from 1 within the batch; with batchId 123456 the second document is
            // "3456" + "002" = "3456002".
            d.document.sequence = int(documents.size()) + 1;
            d.document.number = BatchFileRecords::documentNumber(batchId, d.document.sequence);
            d.document.birthNumber = row.birthNumber;
            // The document's head fields and G records come from its first row only.
            d.document.basicDiagnosis = row.basicDiagnosis;
            d.document.doctorIcz = row.doctorIcz;
            d.document.referralDate = row.referralDate;
            d.document.doctorSpecialty = row.doctorSpecialty;
            d.diagnosisRecords = BatchFileRecords::recordsG(row.secondaryDiagnoses);
            documents.push_back(std::move(d));
        }
        DocumentText& d = documents.back();
        // Points accumulate per document; the amount is derived once from the total after
        // grouping.
        d.document.points += row.points;
        d.procedureRecords << BatchFileRecords::recordsV(row.date, row.code, row.count);
        d.procedureIds << row.id;
        previous = &row;
    }
    for (DocumentText& d : documents)
        d.document.amount = pointValue.timesPoints(d.document.points);
    return documents;
}

// Stores the document numbers. A statement per document costs a round trip each, which on a server
// made a month's files of a large practice take seconds; the pairs go instead into a temporary table
// of this connection by multi-row inserts, and one update takes them over. A number that outgrew its
// seven characters (a batch of more than 999 documents, which is to be cancelled) is not stored.
Status storeDocumentNumbers(Database& db, const std::vector<DocumentText>& documents)
{
    // The temporary table lives as long as the connection, so it is emptied before use to drop
    // pairs left by an earlier batch.
    const QStringList prepare = {
        QStringLiteral("delete from VykDokl"),
        QStringLiteral(
            "create temp table if not exists VykDoklLok (PKVykonu integer primary key, Doklad char(7))"),
        QStringLiteral("delete from VykDoklLok"),
    };
    if (Status s = db.execAll(prepare); !s)
        return s;
    // Each row binds two parameters, so one insert carries at most 200 placeholders.
    constexpr qsizetype kRowsPerInsert = 100;
    QStringList rows;
    SqlParams params;
    // Sends the buffered rows as one insert and clears both buffers, so placeholder numbering
    // restarts at 0 in the next chunk.
    auto flush = [&]() -> Status {
        if (rows.isEmpty())
            return {};
        const auto r = db.exec(
            QStringLiteral("insert into VykDoklLok (PKVykonu, Doklad) values ") + rows.join(u','), params);
        rows.clear();
        params.clear();
        return r.status();
    };
    for (const DocumentText& d : documents) {
        // E.g. sequence 1000 gives "3456" + "1000", eight characters, and its procedures keep
        // their stored number.
        if (d.document.number.size() != 7)
            continue;
        for (int id : d.procedureIds) {
            // The index comes from the buffer size, so the third buffered row binds :i2 and :d2.
            const QString n = QString::number(rows.size());
            rows << QStringLiteral("(:i%1, :d%1)").arg(n);
            params.insert(QStringLiteral(":i") + n, id);
            params.insert(QStringLiteral(":d") + n, d.document.number);
            if (rows.size() == kRowsPerInsert)
                if (Status s = flush(); !s)
                    return s;
        }
    }
    // Sends the remainder of fewer than 100 rows.
    if (Status s = flush(); !s)
        return s;
    // Only procedures listed in the temporary table are changed; the others keep their Doklad.
    return db
        .exec(
            QStringLiteral("update Vykony set Doklad=(select t.Doklad from VykDoklLok t where "
                           "t.PKVykonu=Vykony.IDVykonu) where IDVykonu in (select PKVykonu from VykDoklLok)"))
        .status();
}

} // namespace

// The version is padded to its 13-character file form once, here.
BatchFile::BatchFile(Database& db, QString folder, const QString& interfaceVersion, MessageFn messages)
    : m_db(db), m_folder(std::move(folder)),
      m_interfaceVersion(BatchFileRecords::interfaceVersion(interfaceVersion)),
      m_messages(std::move(messages))
{
}

QString BatchFile::interfaceVersion(const Settings& settings)
{
    // The shipped settings carry the default version.
    return BatchFileRecords::interfaceVersion(
        settings.value(QStringLiteral("Connect"), QStringLiteral("DVDR1")));
}

// Error flags are read after encoding the whole text, so one unmappable character fails it; an
// unknown codec fails through isValid.
Result<QByteArray> BatchFile::encoded(const QString& text)
{
    QStringEncoder encoder("windows-1250");
    QByteArray bytes = encoder.encode(text);
    if (!encoder.isValid() || encoder.hasError())
        return Result<QByteArray>::failure(
            QStringLiteral("Text souboru obsahuje znak, který kódování Windows-1250 nezná."));
    return bytes;
}

Status BatchFile::writeFile(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    // Comparing the byte count catches a short write before commit would replace the old file.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return Status::failure(QStringLiteral("Soubor %1 nelze zapsat: %2").arg(path, file.errorString()));
    return {};
}

// E.g. number "250301", kind '1' and insurer "111" give "250301_1.111".
QString BatchFile::batchFileName(const BatchFileRequest& batch)
{
    return batch.number.trimmed() + u'_' + batch.kind + u'.' + batch.insurer.trimmed();
}

// "_P" takes the kind's place, so both files share number and extension.
QString BatchFile::coverFileName(const BatchFileRequest& batch)
{
    return batch.number.trimmed() + QStringLiteral("_P.") + batch.insurer.trimmed();
}

WrittenBatchFile BatchFile::load(const QString& folder, const BatchFileRequest& batch)
{
    auto read = [](const QString& path) {
        QFile file(path);
        // A missing or unreadable file gives an empty text, not a failure.
        if (!file.open(QIODevice::ReadOnly))
            return QString();
        QStringDecoder decoder("windows-1250");
        return QString(decoder.decode(file.readAll()));
    };
    WrittenBatchFile files;
    files.number = batch.number;
    files.batchPath = QDir(folder).filePath(batchFileName(batch));
    files.coverPath = QDir(folder).filePath(coverFileName(batch));
    files.batchText = read(files.batchPath);
    files.coverText = read(files.coverPath);
    return files;
}

// The select list order is the positional contract readProcedures relies on.
QString BatchFile::proceduresStatement()
{
    // The inner joins leave out a procedure whose doctor or insurer is missing from the code lists; the id
    // keeps procedures of one day in a stable order.
    return QStringLiteral(
        "select v.IDVykonu, v.KodZP, v.PKZadanky, p.RC, v.Datum, v.Vykon, v.Pocet, v.Pocet*v.JBody, "
        "z.DatumZad, z.LekarICZ, z.DiagZakl, z.Diag1, z.Diag2, z.Diag3, l.Odbornost, zp.KodOkr "
        "from Vykony v "
        "join Pacienti p on p.IDPacienta=v.PKPacienta "
        "join Zadanky z on z.IDZadanky=v.PKZadanky "
        "join DavkyZP d on d.IDDavky=v.PKDavky "
        "join ZdrPoj zp on zp.KodZP=v.KodZP "
        "join Lekari l on l.ICZ=z.LekarICZ "
        "where v.Davka=:davka "
        "order by v.PKPacienta, v.PKZadanky, v.Datum, v.IDVykonu");
}

Status BatchFile::markCoverCancelled(Database& db, const QString& folder, const QString& number)
{
    // Only the first DavkyZP row of the number, by IDDavky, decides.
    auto batch = db.query(QStringLiteral("select KodZP, Druh from DavkyZP where Davka=:davka order by IDDavky"),
                          {{QStringLiteral(":davka"), number}});
    if (!batch)
        return batch.status();
    if (!batch->next())
        return Status::failure(QStringLiteral("Dávka %1 neexistuje.").arg(number));
    // A batch whose Druh is not X gets no mark and succeeds without touching the file.
    if (batch->value(1).toString().trimmed() != QLatin1String("X"))
        return {};
    // Kind and point value are filled in only to make a request; the cover name uses just number
    // and insurer.
    const QString path = QDir(folder).filePath(coverFileName({batch->value(0).toString(), number, u'1', {}}));
    QFile cover(path);
    if (!cover.exists())
        return {};
    if (!cover.open(QIODevice::ReadOnly))
        return Status::failure(QStringLiteral("Průvodku %1 nelze přečíst: %2").arg(path, cover.errorString()));
    // The mark is encoded the same way as the file so the prefix can be compared byte for byte.
    const auto mark = encoded(QStringLiteral("             !! ZRUŠENA !!\r\n"));
    const QByteArray text = cover.readAll();
    // Finding the mark already in place makes a repeated call a no-op.
    if (text.startsWith(*mark))
        return {};
    // The mark is prepended and the whole file replaced through writeFile.
    return writeFile(path, *mark + text);
}

Result<std::vector<BatchFileRequest>> BatchFile::unwritten(Database& db, const QString& facilityIcz, const QDate& date)
{
    // A procedure counts as numbered when its Doklad differs from '0000000'; numbers are committed
    // with the files, so a batch without any has no committed files.
    auto q = db.query(QStringLiteral("select d.KodZP, d.Davka, d.Druh, d.HodBodu from DavkyZP d "
                                     "where d.ICZ=:icz and d.Datum=:datum and d.Druh<>'X' "
                                     "and exists(select 1 from Vykony v where v.PKDavky=d.IDDavky) "
                                     "and not exists(select 1 from Vykony v where v.PKDavky=d.IDDavky "
                                     "and v.Doklad<>'0000000') "
                                     "order by d.IDDavky"),
                      {{QStringLiteral(":icz"), facilityIcz}, {QStringLiteral(":datum"), date}});
    if (!q)
        return q.status();
    std::vector<BatchFileRequest> batches;
    while (q->next()) {
        // An empty kind becomes a space; otherwise its first character is used.
        const QString kind = q->value(2).toString().trimmed();
        batches.push_back({q->value(0).toString().trimmed(), q->value(1).toString().trimmed(),
                           kind.isEmpty() ? QChar(u' ') : kind.at(0),
                           Money::fromVariant(q->value(3)).value_or(Money())});
    }
    return batches;
}

BatchFileRun BatchFile::writeUnwritten(const QString& facilityIcz, const QDate& date, const QDateTime& writtenAt)
{
    const auto batches = unwritten(m_db, facilityIcz, date);
    // A failed query ends the run before any file is written.
    if (!batches) {
        BatchFileRun run;
        run.status = batches.status();
        return run;
    }
    return write(*batches, writtenAt);
}

BatchFileRun BatchFile::write(const std::vector<BatchFileRequest>& batches, const QDateTime& writtenAt)
{
    BatchFileRun run;
    for (const BatchFileRequest& batch : batches) {
        auto written = writeOne(batch, writtenAt);
        if (!written) {
            run.status = written.status();
            // Batches after the failing one are not attempted.
            break;
        }
        run.written.push_back(std::move(*written));
    }
    return run;
}

BatchFileRun BatchFile::rebuild(const QString& number, const QDateTime& writtenAt)
{
    BatchFileRun run;
    auto q = m_db.query(
        QStringLiteral("select KodZP, Druh, HodBodu from DavkyZP where Davka=:davka order by IDDavky"),
        {{QStringLiteral(":davka"), number}});
    if (!q) {
        run.status = q.status();
        return run;
    }
    if (!q->next()) {
        run.status = Status::failure(QStringLiteral("Dávka %1 neexistuje.").arg(number));
        return run;
    }
    // Kind and point value are derived as in unwritten, so a rebuild lays out the same records.
    const QString kind = q->value(1).toString().trimmed();
    const BatchFileRequest batch{q->value(0).toString().trimmed(), number,
                                 kind.isEmpty() ? QChar(u' ') : kind.at(0),
                                 Money::fromVariant(q->value(2)).value_or(Money())};
    return write({batch}, writtenAt);
}

Result<WrittenBatchFile> BatchFile::writeOne(const BatchFileRequest& batch, const QDateTime& writtenAt)
{
    // The left join keeps the batch row when Param has no match; SmlZariz then reads null and is
    // refused below.
    auto head =
        m_db.query(QStringLiteral("select d.IDDavky, d.TypPoj, d.Datum, p.SmlZariz, p.SmlPrac, p.SmlOdb "
                                  "from DavkyZP d left join Param p on p.SmlZariz=d.ICZ "
                                  "where d.Davka=:davka order by d.IDDavky"),
                   {{QStringLiteral(":davka"), batch.number}});
    if (!head)
        return head.status();
    if (!head->next())
        return Result<WrittenBatchFile>::failure(noDataMessage());
    if (head->value(3).isNull())
        return Result<WrittenBatchFile>::failure(
            QStringLiteral("Nejsou vyplněny základní parametry pracoviště dávky %1.\nNelze pokračovat!\n"
                           "(Číselníky - Parametry - Smluvní kódy (IČZ/IČP))")
                .arg(batch.number));
    // The batch id supplies the first four digits of every document number.
    const std::int64_t batchId = head->value(0).toLongLong();
    BatchHeader header;
    header.kind = batch.kind;
    header.number = batch.number;
    header.insurer = batch.insurer;
    header.insuranceType = head->value(1).toString();
    header.batchDate = dateOf(head->value(2));
    header.facilityIcz = head->value(3).toString();
    header.facilityIcp = head->value(4).toString();
    header.facilitySpecialty = head->value(5).toString();
    header.interfaceVersion = m_interfaceVersion;

    const auto rows = readProcedures(m_db, batch.number);
    if (!rows)
        return rows.status();
    if (rows->empty())
        return Result<WrittenBatchFile>::failure(noDataMessage());
    // Any procedure of another insurer would be billed to the wrong one, not only a first one.
    const QString insurer = batch.insurer.trimmed();
    if (std::any_of(rows->begin(), rows->end(), [&](const ProcedureRow& r) { return r.insurer != insurer; }))
        return Result<WrittenBatchFile>::failure(
            QStringLiteral("V dávce %1 jsou data z jiné ZP než %2.\n              Nelze pokračovat !")
                .arg(batch.number, batch.insurer));
    // Every row has passed the insurer check, so the first row's district code stands for the
    // batch.
    header.districtCode = rows->front().districtCode;

    const std::vector<DocumentText> documents = documentsOf(*rows, batchId, batch.pointValue);
    QStringList body;
    for (const DocumentText& d : documents) {
        header.points += d.document.points;
        // Each document is written as its record E, then its V records, then its G records.
        body << BatchFileRecords::recordE(header, d.document) << d.procedureRecords << d.diagnosisRecords;
    }
    header.documents = int(documents.size());
    // The batch amount is computed from the summed points of all documents.
    header.amount = batch.pointValue.timesPoints(header.points);

    WrittenBatchFile written;
    written.number = batch.number;
    written.documents = header.documents;
    written.points = header.points;
    written.amount = header.amount;
    // Record D comes first and the text ends with CR LF after the last record.
    written.batchText = BatchFileRecords::recordD(header) + kLineEnd + body.join(kLineEnd) + kLineEnd;
    written.coverText = BatchFileRecords::coverLines(header, writtenAt).join(kLineEnd);
    const QDir folder(m_folder);
    written.batchPath = folder.filePath(batchFileName(batch));
    written.coverPath = folder.filePath(coverFileName(batch));

    // Both texts are encoded before the transaction, so an unencodable character fails before any
    // number is stored or file touched.
    const auto batchBytes = encoded(written.batchText);
    const auto coverBytes = encoded(written.coverText);
    for (const auto* bytes : {&batchBytes, &coverBytes})
        if (!*bytes)
            return Result<WrittenBatchFile>::failure(bytes->message() + u'\n' + keptInDatabase(batch.number));

    // The numbers and the files stand or fall together: the numbers are kept only when both files exist.
    Transaction transaction(m_db);
    if (!transaction.status())
        return transaction.status();
    if (Status s = storeDocumentNumbers(m_db, documents); !s)
        return Result<WrittenBatchFile>::failure(
            QStringLiteral("Čísla dokladů dávky %1 nelze uložit: %2\n").arg(batch.number, s.message()) +
            keptInDatabase(batch.number));
    if (!QDir().mkpath(m_folder))
        return Result<WrittenBatchFile>::failure(QStringLiteral("Složku %1 nelze vytvořit.\n").arg(m_folder) +
                                                 keptInDatabase(batch.number));
    // Lists only files this call wrote, so the cleanup below removes nothing else.
    QStringList madeNow;
    Status s = writeFile(written.batchPath, *batchBytes);
    if (s) {
        madeNow << written.batchPath;
        s = writeFile(written.coverPath, *coverBytes);
    }
    if (s) {
        madeNow << written.coverPath;
        // Commit comes last, so numbers become visible only after both files are written.
        s = transaction.commit();
    }
    if (!s) {
        for (const QString& path : madeNow)
            QFile::remove(path);
        return Result<WrittenBatchFile>::failure(s.message() + u'\n' + keptInDatabase(batch.number));
    }

    // The warning follows a successful write; documents from sequence 1000 on had their numbers
    // left out by storeDocumentNumbers.
    if (header.documents > 999)
        tell(m_messages,
             QStringLiteral("V dávce č. %1 je více jak 999 dokladů.\nProtože to struktura souboru dávky "
                            "neumožňuje,\ndávku zrušte a rozdělte výběrem datumu do !")
                 .arg(batch.number),
             MessageKind::Warning);
    return written;
}

} // namespace velmora
