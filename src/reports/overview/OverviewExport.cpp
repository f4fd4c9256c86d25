/*
 * Writes one overview page to a CSV or XLSX file by running the page's statement once and
 * streaming its rows. write() runs the query, then hands it to writeCsv or writeXlsx. Both first
 * find each column's position in the result through positions(), so a missing field fails before
 * any file is touched. CSV goes through QSaveFile, which replaces the target only on commit. XLSX
 * is built in a ".part" file beside the target, which is renamed over it once the workbook closes.
 * Both return the number of data rows written, not counting the title row.
 */
#include "reports/overview/OverviewExport.h"

#include "data/Money.h"
#include "data/SqlValue.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringConverter>
#include <QTextStream>

#include <xlsxwriter.h>

namespace velmora {

namespace {

// The workbook is built here first: "report.xlsx" is written as "report.xlsx.part" and renamed
// only once it is closed.
QString scratchPath(const QString& path)
{
    return path + QStringLiteral(".part");
}

// Every file failure of both writers reports this one message, with the path in the platform's
// separators.
Status cannotWrite(const QString& path)
{
    return Status::failure(QStringLiteral("Soubor %1 nelze zapsat.").arg(QDir::toNativeSeparators(path)));
}

// Quotes a value only when it holds the separator, a quote or a newline, and doubles the quotes
// inside it: a;b"c becomes "a;b""c".
QString csvText(const QString& text)
{
    if (!text.contains(QLatin1Char(';')) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\n')))
        return text;
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// A null value gives an empty field whatever the kind. In amounts each '.' of the Money text
// becomes ',', and a value Money cannot read gives an empty field. Flags are A when nonzero, else
// N.
QString csvValue(const QVariant& v, ColumnKind kind)
{
    if (v.isNull())
        return {};
    switch (kind) {
    case ColumnKind::Text: return csvText(v.toString().trimmed());
    case ColumnKind::Integer: return QString::number(v.toLongLong());
    case ColumnKind::Date: return dateOf(v).toString(QStringLiteral("dd.MM.yyyy"));
    case ColumnKind::DateTime: return dateTimeOf(v).toString(QStringLiteral("dd.MM.yyyy hh:mm"));
    case ColumnKind::Amount: {
        const auto money = Money::fromVariant(v);
        return money ? money->toString().replace(QLatin1Char('.'), QLatin1Char(',')) : QString();
    }
    case ColumnKind::Flag: return v.toInt() != 0 ? QStringLiteral("A") : QStringLiteral("N");
    }
    // Reached only for a kind outside the enumeration.
    return {};
}

// Positions of the columns in the statement's result, by name whatever the engine's letter case.
Result<std::vector<int>> positions(const QSqlQuery& q, const std::vector<OverviewColumn>& columns)
{
    const QSqlRecord record = q.record();
    std::vector<int> at;
    for (const OverviewColumn& c : columns) {
        int found = -1;
        // If the result holds the same name twice, in any letter case, the later field is the one
        // used.
        for (int i = 0; i < record.count(); ++i)
            if (record.fieldName(i).compare(c.field, Qt::CaseInsensitive) == 0)
                found = i;
        if (found < 0)
            return Result<std::vector<int>>::failure(QStringLiteral("Sloupec %1 ve výběru chybí.").arg(c.field));
        at.push_back(found);
    }
    return at;
}

// Writes the title row, then one CRLF-ended line per row. The target is replaced only by commit()
// after the whole stream succeeded, so a failure midway leaves an existing file as it was.
Result<qint64> writeCsv(QSqlQuery& q, const std::vector<OverviewColumn>& columns, const QString& path)
{
    const auto at = positions(q, columns);
    if (!at)
        return at.status();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return cannotWrite(path);
    QTextStream out(&file);
    out.setEncoding(QStringConverter::Utf8);
    // The byte-order mark lets spreadsheets recognise the text as UTF-8, so Czech letters read
    // correctly.
    out.setGenerateByteOrderMark(true);
    QStringList titles;
    for (const OverviewColumn& c : columns)
        titles << csvText(c.title);
    out << titles.join(QLatin1Char(';')) << "\r\n";
    qint64 rows = 0;
    while (q.next()) {
        QStringList values;
        for (size_t i = 0; i < columns.size(); ++i)
            values << csvValue(q.value((*at)[i]), columns[i].kind);
        out << values.join(QLatin1Char(';')) << "\r\n";
        ++rows;
    }
    out.flush();
    // Both the stream status and commit must succeed. An uncommitted QSaveFile drops its temporary
    // file when it goes out of scope.
    if (out.status() != QTextStream::Ok || !file.commit())
        return cannotWrite(path);
    return rows;
}

// Only whole seconds are kept; milliseconds are dropped.
lxw_datetime lxwDateTime(const QDateTime& dt)
{
    return lxw_datetime{dt.date().year(), dt.date().month(), dt.date().day(), dt.time().hour(), dt.time().minute(),
                        double(dt.time().second())};
}

// Constant-memory mode writes each row as soon as the next one starts, so rows must come in
// ascending order. The counter below gives that order: the title is row 0 and the data starts at
// row 1.
Result<qint64> writeXlsx(QSqlQuery& q, const std::vector<OverviewColumn>& columns, const QString& sheetTitle,
                         const QString& path)
{
    const auto at = positions(q, columns);
    if (!at)
        return at.status();
    const QByteArray scratch = QFile::encodeName(scratchPath(path));
    // Rows go to disk as they come, so a page of any length needs little memory.
    lxw_workbook_options options = {};
    options.constant_memory = LXW_TRUE;
    lxw_workbook* book = workbook_new_opt(scratch.constData(), &options);
    if (!book)
        return cannotWrite(path);
    // XLSX sheet names may hold at most 31 characters, hence the cut.
    lxw_worksheet* sheet = workbook_add_worksheet(book, sheetTitle.left(31).toUtf8().constData());
    lxw_format* bold = workbook_add_format(book);
    format_set_bold(bold);
    lxw_format* date = workbook_add_format(book);
    format_set_num_format(date, "dd.mm.yyyy");
    lxw_format* dateTime = workbook_add_format(book);
    format_set_num_format(dateTime, "dd.mm.yyyy hh:mm");
    lxw_format* amount = workbook_add_format(book);
    format_set_num_format(amount, "0.00");

    for (size_t c = 0; c < columns.size(); ++c) {
        worksheet_write_string(sheet, 0, lxw_col_t(c), columns[c].title.toUtf8().constData(), bold);
        // Text columns are 16 wide and the others 12, but never narrower than the title plus 2.
        // The 24-character title "Pokračování rehabilitace" gives 26.
        const double width = columns[c].kind == ColumnKind::Text ? 16 : 12;
        worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), std::max<double>(width, columns[c].title.size() + 2), nullptr);
    }
    qint64 rows = 0;
    while (q.next()) {
        // The counter is both the sheet row and the returned count, so the first data row lands
        // under the title.
        const lxw_row_t row = lxw_row_t(++rows);
        for (size_t c = 0; c < columns.size(); ++c) {
            const QVariant v = q.value((*at)[c]);
            const lxw_col_t col = lxw_col_t(c);
            // Null values leave the cell blank.
            if (v.isNull())
                continue;
            switch (columns[c].kind) {
            case ColumnKind::Text:
                worksheet_write_string(sheet, row, col, v.toString().trimmed().toUtf8().constData(), nullptr);
                break;
            case ColumnKind::Integer: worksheet_write_number(sheet, row, col, double(v.toLongLong()), nullptr); break;
            case ColumnKind::Date:
            case ColumnKind::DateTime: {
                // A date column is given midnight so both kinds share one conversion. An invalid
                // date leaves the cell blank.
                const QDateTime dt = columns[c].kind == ColumnKind::Date ? QDateTime(dateOf(v), QTime(0, 0)) : dateTimeOf(v);
                if (!dt.isValid())
                    break;
                lxw_datetime value = lxwDateTime(dt);
                worksheet_write_datetime(sheet, row, col, &value, columns[c].kind == ColumnKind::Date ? date : dateTime);
                break;
            }
            case ColumnKind::Amount:
                // The value of halere() divided by 100 is written as a number: 1250 gives 12.5,
                // shown as 12.50 by the format. An amount Money cannot read leaves the cell blank.
                if (const auto money = Money::fromVariant(v))
                    worksheet_write_number(sheet, row, col, double(money->halere()) / 100.0, amount);
                break;
            case ColumnKind::Flag:
                worksheet_write_string(sheet, row, col, v.toInt() != 0 ? "A" : "N", nullptr);
                break;
            }
        }
    }
    // workbook_close writes and frees the workbook. If it fails, the partial .part file is removed
    // and the target is left untouched.
    if (workbook_close(book) != LXW_NO_ERROR) {
        QFile::remove(scratchPath(path));
        return cannotWrite(path);
    }
    // QFile::rename does not overwrite, so an existing target is removed first. If that removal
    // fails, the old file stays and the scratch file is dropped.
    if (QFileInfo::exists(path) && !QFile::remove(path)) {
        QFile::remove(scratchPath(path));
        return cannotWrite(path);
    }
    if (!QFile::rename(scratchPath(path), path)) {
        QFile::remove(scratchPath(path));
        return cannotWrite(path);
    }
    return rows;
}

} // namespace

// Uses the last suffix in any letter case: "Data.XLSX" gives Xlsx, while "data.csv.bak" gives
// none.
std::optional<OverviewExport::Format> OverviewExport::formatOf(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("xlsx"))
        return Format::Xlsx;
    if (suffix == QLatin1String("csv"))
        return Format::Csv;
    return std::nullopt;
}

// A failed query returns its status before any file is opened. Any format other than Xlsx is
// written as CSV.
Result<qint64> OverviewExport::write(Database& db, const OverviewStatement& statement,
                                     const std::vector<OverviewColumn>& columns, const QString& sheetTitle,
                                     Format format, const QString& path)
{
    auto q = db.query(statement.text(), statement.params);
    if (!q)
        return q.status();
    return format == Format::Xlsx ? writeXlsx(*q, columns, sheetTitle, path) : writeCsv(*q, columns, path);
}

} // namespace velmora
