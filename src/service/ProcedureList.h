#pragma once

#include "data/Messages.h"
#include "data/Result.h"
#include "data/UtInternet.h"

#include <QDate>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariant>

#include <functional>

class QNetworkAccessManager;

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
// program's script folder and their text in the selection row's AText. Both run on the event loop and
// answer through a callback, so the window that started them keeps painting; deleting the object
// (or its parent window) abandons a running exchange.
class ProcedureListUpdate : public QObject
{
public:
    using AskFn = std::function<bool(const QString& caption, const QString& text)>;

    struct Options
    {
        QList<QUrl> servers; // tried in order, the first that answers serves; empty: nothing is checked
        QString folder;      // where VYK_ZP.TXT and VYK_ZP.SQL are written ("FileSQL")
        int connectTimeoutMs = 5000;
        int downloadTimeoutMs = 30000;
        qint64 maxBytes = kMaxDownloadBytes;
    };

    enum class Outcome { NoServer, NotConnected, DownloadFailed, Refused, Declined, LoadFailed, Loaded };
    struct DownloadResult
    {
        Outcome outcome = Outcome::NotConnected;
        int rows = 0; // rows now in VykDist when loaded
    };

    ProcedureListUpdate(Database& db, Options options, MessageFn tell, AskFn ask, QObject* parent = nullptr);

    // [Connect] DownloadServer: a URL with its scheme ("https://example.cz:8443") is used as written; a
    // bare host ("example.cz") is asked over https first and over http only when https does not answer.
    static QList<QUrl> serversFromSettings(const Settings& settings);

    // Right after the program login: `done(true)` when a newer list is announced and the user wants it,
    // so the caller opens the distributed-procedures window. Every failure is silent.
    void checkAfterLogin(std::function<void(bool wanted)> done);

    // The download button of the distributed-procedures window. `busy` is called with true while the
    // window must wait (the transfer, the replacing of the list) and with false before the user is asked
    // or told anything and at the end, so the window can disable itself meanwhile.
    void download(std::function<void(const DownloadResult&)> done, std::function<void(bool busy)> busy = {});

    static QString announcementPath() { return QStringLiteral("/velmora/soubory/VYK_ZP.TXT"); }
    static QString scriptPath() { return QStringLiteral("/velmora/soubory/VYK_ZP.SQL"); }

    // "dd.mm.yyyy" at the fixed place of the announcement (characters 14-23) or of the script (3-12).
    static QDate announcedDate(const QString& announcement);
    static QString scriptDateText(const QString& script);

private:
    using TextFn = std::function<void(const Result<QString>& text)>;
    // The first of the servers that answers, or an empty URL.
    void findServer(qsizetype index, std::function<void(const QUrl&)> done);
    // Downloads into the folder and keeps the text in Vyber.AText; a read failure gives an empty text.
    void fetch(const QString& path, const QString& fileName, TextFn done);
    void loadScript(const QString& text, const std::function<void(const DownloadResult&)>& done,
                    const std::function<void(bool)>& busy);
    void storeInBuffer(const QString& text);

    Database& m_db;
    Options m_options;
    MessageFn m_tell;
    AskFn m_ask;
    QNetworkAccessManager* m_network;
    QUrl m_server; // the one that answered
};

} // namespace velmora
