#pragma once

#include "data/Messages.h"
#include "data/Result.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QUrl>
#include <QVariant>

#include <functional>

namespace velmora {

class Database;
class Settings;

// The insurers' procedure list (table VykDist) as the maker distributes it: a script of
// "insert into VykDist ... values (...)" statements. The script is treated as data: it is parsed,
// only literal rows for VykDist pass, and they are written with bound parameters.

struct ProcedureRow
{
    QString vykon;
    QVariant minuty;    // int or null
    QVariant body;      // int or null
    QVariant odbornost; // text or null
    QVariant platOd;    // QDate or null
    QVariant popis;     // text or null
    int line = 0;       // where its statement begins
};

struct ProcedureScript
{
    QList<ProcedureRow> rows;
};

// Parses the text of a procedure-list script. Allowed: "--" and "/* */" comments, blank lines, and
// statements "insert [into] VykDist [(columns)] values (literals)[, (literals)...]" each ending its line
// (";" optional). Literals: 'text' with '' inside, N'text', numbers, NULL. Anything else fails with a
// Czech message naming the line.
Result<ProcedureScript> parseProcedureScript(const QString& text);

// Replaces the whole of VykDist by `rows` in one transaction: on any failure the old list stays.
// Returns the number of rows written.
Result<int> loadProcedureRows(Database& db, const QList<ProcedureRow>& rows);

// Reads (UTF-8 or CP1250), parses and loads a script file.
Result<int> loadProcedureListFile(Database& db, const QString& file);

// The check after login and the download from the maker's server, with the files kept in the
// program's script folder and their text in the selection row's AText.
class ProcedureListUpdate
{
public:
    using AskFn = std::function<bool(const QString& caption, const QString& text)>;

    struct Options
    {
        QUrl server;       // empty: no server, nothing is checked or downloaded
        QString folder;    // where VYK_ZP.TXT and VYK_ZP.SQL are written ("FileSQL")
        int connectTimeoutMs = 5000;
        int downloadTimeoutMs = 30000;
    };

    enum class Outcome { NoServer, NotConnected, DownloadFailed, Refused, Declined, LoadFailed, Loaded };
    struct DownloadResult
    {
        Outcome outcome = Outcome::NotConnected;
        int rows = 0; // rows now in VykDist when loaded
    };

    ProcedureListUpdate(Database& db, Options options, MessageFn tell, AskFn ask);

    // [Connect] DownloadServer: a host ("example.cz"), or a URL with its scheme ("https://example.cz:8443").
    static QUrl serverFromSettings(const Settings& settings);

    // Right after the program login: true when a newer list is announced and the user wants it, so the
    // caller opens the distributed-procedures window. Every failure is silent.
    bool checkAfterLogin();

    // The download button of the distributed-procedures window. `busy` is called with true before the
    // list is replaced and with false afterwards, so the window can disable itself meanwhile.
    DownloadResult download(const std::function<void(bool busy)>& busy = {});

    static QString announcementPath() { return QStringLiteral("/velmora/soubory/VYK_ZP.TXT"); }
    static QString scriptPath() { return QStringLiteral("/velmora/soubory/VYK_ZP.SQL"); }

    // "dd.mm.yyyy" at the fixed place of the announcement (characters 14-23) or of the script (3-12).
    static QDate announcedDate(const QString& announcement);
    static QString scriptDateText(const QString& script);

private:
    QUrl fileUrl(const QString& path) const;
    // Downloads into the folder and keeps the text in Vyber.AText; a read failure gives an empty text.
    bool fetch(const QString& path, const QString& fileName, QString& text);
    void storeInBuffer(const QString& text);

    Database& m_db;
    Options m_options;
    MessageFn m_tell;
    AskFn m_ask;
};

} // namespace velmora
