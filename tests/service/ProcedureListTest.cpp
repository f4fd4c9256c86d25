/*
 * Tests ProcedureListUpdate, which checks an announcement file after login, downloads a procedure
 * list script over HTTP, asks before replacing VykDist and reports each failure through a message
 * callback. They also test the procedures-load admin command, run in this process and in four
 * concurrent processes, and the server URLs derived from the settings. A small FileServer serves
 * fixed bodies from the test thread's event loop. The fixture seeds a two-row list and builds each
 * update with callbacks that record messages and questions and return `answer`. await spins a
 * local event loop until the asynchronous call reports back. Assertions compare the VykDist list
 * as "code:points" strings and read the downloaded text back from Vyber.AText.
 */
#include "app/Settings.h"
#include "data/Database.h"
#include "service/AdminCommands.h"
#include "service/ProcedureList.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <QProcess>
#include <QStringEncoder>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <map>
#include <functional>
#include <memory>
#include <optional>

using namespace velmora;
using velmora::test::TestDatabase;
using velmora::test::testEngine;

namespace {

// An HTTP server on 127.0.0.1 serving fixed files by path (404 for the rest). It runs on the test
// thread's event loop, which the blocking download spins while it waits.
class FileServer
{
public:
    FileServer()
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] { acceptPending(); });
        // Port 0 lets the system pick a free port; base() reads it back.
        m_listening = m_server.listen(QHostAddress::LocalHost, 0);
    }

    bool listening() const { return m_listening; }
    QUrl base() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort())); }
    // Putting the same path again replaces its body, which the looping tests rely on between
    // cases.
    void put(const QString& path, const QByteArray& body) { m_files[path] = body; }
    // Each entry is "METHOD path", e.g. "GET /a", recorded before the file is looked up, so
    // requests for missing files are listed too.
    const QStringList& requested() const { return m_requested; }

private:
    void acceptPending()
    {
        // Several connections can be pending when the signal fires, so all of them are taken in
        // one go.
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            // Each socket gets its own buffer, shared by the lambda copies, so a request that
            // arrives in pieces is collected across readyRead calls.
            auto buffer = std::make_shared<QByteArray>();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                buffer->append(socket->readAll());
                // Nothing is answered until the blank line that ends the headers has arrived; any
                // request body is ignored.
                if (!buffer->contains("\r\n\r\n"))
                    return;
                // The request line "GET /a HTTP/1.1" splits into method, target and version;
                // value() yields an empty array when a part is absent.
                const QList<QByteArray> requestLine = buffer->left(buffer->indexOf("\r\n")).split(' ');
                const QString target = QString::fromLatin1(requestLine.value(1));
                // The query string is dropped, so "/a?b=1" is served as "/a".
                const QString path = target.section(u'?', 0, 0);
                m_requested << requestLine.value(0) + u' ' + path;
                const auto file = m_files.find(path);
                const QByteArray body = file != m_files.end() ? file->second : QByteArray("not here");
                // Content-Length together with Connection: close tells the client where the body
                // ends.
                socket->write((file != m_files.end() ? "HTTP/1.1 200 OK" : "HTTP/1.1 404 Not Found") +
                              QByteArray("\r\nContent-Length: ") + QByteArray::number(body.size()) +
                              "\r\nConnection: close\r\n\r\n");
                // A HEAD request gets the same headers, including the body's length, but no body.
                if (requestLine.value(0) != "HEAD")
                    socket->write(body);
                // Each connection answers one request; the disconnected signal then deletes the
                // socket.
                socket->disconnectFromHost();
            });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    }

    QTcpServer m_server;
    bool m_listening = false;
    std::map<QString, QByteArray> m_files;
    QStringList m_requested;
};

// The paths come from ProcedureListUpdate itself, so the files put on the server are exactly the
// ones it requests.
const QString kAnnouncement = ProcedureListUpdate::announcementPath();
const QString kScript = ProcedureListUpdate::scriptPath();

QByteArray announcement(const char* date)
{
    // The date sits right after "Platnost od: ", the place announcedDate reads.
    return QByteArray("Platnost od: ") + date + "\r\nNový číselník výkonů ZP.\r\n";
}

// A new edition of three procedures, as the maker writes it (CP1250 like the Windows tools).
QByteArray newList()
{
    const QString text = QStringLiteral(
        "--01.04.2026 Číselník výkonů ZP\r\n"
        "insert into VykDist (Vykon,Minuty,Body,Odbornost,PlatOd,Popis) values ('21113',15,96,'902','2026-04-01','Mobilizace páteře');\r\n"
        "insert into VykDist (Vykon,Minuty,Body,Odbornost,PlatOd,Popis) values ('21022',30,180,'902','2026-04-01','LTV individuální');\r\n"
        "insert into VykDist (Vykon,Minuty,Body,Odbornost,PlatOd,Popis) values ('00101',20,127,'902','2026-04-01','Cílené vyšetření ''fyzioterapeutem''');\r\n");
    // The text is encoded to windows-1250 bytes; the doubled quote of the third row must come out
    // as a single quote in Popis.
    QStringEncoder cp1250("windows-1250");
    return cp1250.encode(text);
}

class ProcedureListFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        VELMORA_REQUIRE_ENGINE();
        ASSERT_TRUE(server.listening());
        database = std::make_unique<TestDatabase>();
        Database& db = database->db();
        // Vyber is reduced to one row, whose AText buffer() reads after the update has written the
        // fetched text there.
        ASSERT_TRUE(db.exec(QStringLiteral("delete from Vyber")).ok());
        ASSERT_TRUE(db.exec(QStringLiteral("insert into Vyber (ICZ) values ('')")).ok());
        // Every test starts from the same two procedures valid from 1 January 2026.
        seed(QDate(2026, 1, 1));
    }

    Database& db() { return database->db(); }

    // The list held before the download: two procedures valid from `from`.
    void seed(const QDate& from)
    {
        // The old rows are deleted first, so seeding always replaces the list instead of adding to
        // it.
        ASSERT_TRUE(db().exec(QStringLiteral("delete from VykDist")).ok());
        // 99999 is not in the new list, so its disappearance shows that a load replaces the list
        // rather than merging into it.
        for (const char* code : {"21113", "99999"}) {
            auto r = db().exec(QStringLiteral("insert into VykDist (Vykon, Minuty, Body, Odbornost, PlatOd, Popis) "
                                              "values (:v, 10, 50, '902', :d, 'starý')"),
                               {{QStringLiteral(":v"), QString::fromLatin1(code)}, {QStringLiteral(":d"), from}});
            ASSERT_TRUE(r.ok()) << r.message().toStdString();
        }
    }

    QStringList codes()
    {
        QStringList list;
        auto q = db().query(QStringLiteral("select Vykon, Body from VykDist order by Vykon"));
        EXPECT_TRUE(q.ok()) << q.message().toStdString();
        while (q && q->next())
            list << q->value(0).toString().trimmed() + u':' + q->value(1).toString();
        return list;
    }

    QString buffer() { return db().scalar(QStringLiteral("select AText from Vyber")).valueOr({}).toString(); }

    std::unique_ptr<ProcedureListUpdate> update(const QList<QUrl>& servers)
    {
        ProcedureListUpdate::Options options;
        options.servers = servers;
        // The announcement is saved as FileSQL/VYK_ZP.TXT under the program directory, as the
        // first test checks.
        options.folder = QDir(database->programDir()).filePath(QStringLiteral("FileSQL"));
        options.connectTimeoutMs = 2000;
        options.downloadTimeoutMs = 5000;
        return std::make_unique<ProcedureListUpdate>(
            db(), options, [this](MessageKind, const QString& text) { messages << text; },
            [this](const QString& caption, const QString& text) {
                questions << caption + u'|' + text;
                return answer;
            });
    }

    // Both run on the event loop; the test waits for the answer as a window would.
    template <typename T, typename Start>
    static T await(Start start)
    {
        std::optional<T> answer;
        QEventLoop loop;
        // start may call back before it returns, so the loop only runs when no answer has arrived
        // yet.
        start([&](const T& value) {
            answer = value;
            loop.quit();
        });
        if (!answer) {
            // The 20-second timer ends the wait if no answer ever comes; T{} is returned then and
            // the test fails on the missing answer.
            QTimer::singleShot(20000, &loop, &QEventLoop::quit);
            loop.exec();
        }
        EXPECT_TRUE(answer.has_value()) << "no answer";
        return answer.value_or(T{});
    }

    bool checkAfterLogin(const QList<QUrl>& servers)
    {
        // The update object lives until await returns, since it finishes its work on the event
        // loop after checkAfterLogin returns.
        const auto running = update(servers);
        return await<bool>([&](auto done) { running->checkAfterLogin(done); });
    }

    ProcedureListUpdate::DownloadResult download(const QList<QUrl>& servers,
                                                 std::function<void(bool)> busy = {})
    {
        const auto running = update(servers);
        return await<ProcedureListUpdate::DownloadResult>([&](auto done) { running->download(done, busy); });
    }

    FileServer server;
    std::unique_ptr<TestDatabase> database;
    QStringList messages;
    QStringList questions;
    bool answer = true;
};

TEST_F(ProcedureListFixture, CheckAfterLoginAsksOnlyForALaterList)
{
    struct Case
    {
        const char* announced;
        QDate held; // invalid: an empty list
        bool asks;
    };
    // A question is asked only when the announced date is later than the held one, e.g. 02.01.2026
    // against 1 January 2026; an equal or earlier date, a date in another spelling and an empty
    // list ask nothing.
    const Case cases[] = {
        {"01.01.2026", QDate(2026, 1, 1), false},
        {"02.01.2026", QDate(2026, 1, 1), true},
        {"31.12.2025", QDate(2026, 1, 1), false},
        {"2026-04-01", QDate(2026, 1, 1), false}, // not a date at the agreed place
        {"01.04.2026", QDate(), false},           // nothing held: the list is loaded by hand first
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.announced);
        if (c.held.isValid())
            seed(c.held);
        else
            ASSERT_TRUE(db().exec(QStringLiteral("delete from VykDist")).ok());
        server.put(kAnnouncement, announcement(c.announced));
        questions.clear();
        // The reply is reset per case because the last part of the test sets it to false.
        answer = true;

        EXPECT_EQ(checkAfterLogin({server.base()}), c.asks);
        ASSERT_EQ(questions.size(), c.asks ? 1 : 0);
        if (c.asks) {
            EXPECT_EQ(questions.front(), QStringLiteral("Velmora - Kontrola z internetu|Je k dispozici nový číselník "
                                                        "výkonů ZP.\nPlatnost od 02.01.2026 !\nChcete jej stáhnout z internetu ?"));
        }
        // The announcement text reaches the buffer and the local file whether or not a question
        // follows.
        EXPECT_TRUE(buffer().startsWith(QStringLiteral("Platnost od: ") + QLatin1String(c.announced)));
        QFile local(QDir(database->programDir()).filePath(QStringLiteral("FileSQL/VYK_ZP.TXT")));
        ASSERT_TRUE(local.open(QIODevice::ReadOnly));
        EXPECT_EQ(local.readAll(), announcement(c.announced));
    }
    EXPECT_TRUE(messages.isEmpty());

    // "No" is only an answer: nothing changes.
    seed(QDate(2026, 1, 1));
    server.put(kAnnouncement, announcement("02.01.2026"));
    answer = false;
    // The reply "no" makes the check return false and leaves both seeded procedures untouched.
    EXPECT_FALSE(checkAfterLogin({server.base()}));
    EXPECT_EQ(codes(), (QStringList{QStringLiteral("21113:50"), QStringLiteral("99999:50")}));
}

TEST_F(ProcedureListFixture, CheckAfterLoginIsSilentWithoutServerOrFile)
{
    // With no server there is nothing to request; with the 404 the check fails quietly, with no
    // message and no question.
    EXPECT_FALSE(checkAfterLogin({}));
    EXPECT_FALSE(checkAfterLogin({server.base()})); // the announcement is missing (404)
    EXPECT_TRUE(server.requested().contains(QStringLiteral("GET ") + kAnnouncement));
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_TRUE(questions.isEmpty());
}

TEST_F(ProcedureListFixture, DownloadReplacesTheListAfterTheQuestion)
{
    server.put(kScript, newList());
    std::vector<bool> busy;
    // Each call of the busy callback is recorded to check when the window would be blocked.
    const auto result = download({server.base()}, [&](bool b) { busy.push_back(b); });

    EXPECT_EQ(result.outcome, ProcedureListUpdate::Outcome::Loaded);
    EXPECT_EQ(result.rows, 3);
    // Waiting for the server, free for the question, waiting for the load, free again.
    EXPECT_EQ(busy, (std::vector<bool>{true, false, true, false}));
    EXPECT_EQ(questions, QStringList{QStringLiteral("Velmora - Číselník z internetu|Číselník výkonů ZP platný od "
                                                    "01.04.2026\nChcete stávající číselník přepsat ?")});
    // 21113 takes its new points and 99999 is gone, so the new list fully replaced the old one.
    EXPECT_EQ(codes(), (QStringList{QStringLiteral("00101:127"), QStringLiteral("21022:180"),
                                    QStringLiteral("21113:96")}));
    EXPECT_EQ(db().scalar(QStringLiteral("select Popis from VykDist where Vykon='00101'")).valueOr({}).toString(),
              QStringLiteral("Cílené vyšetření 'fyzioterapeutem'"));
    // The buffer holds the downloaded script itself.
    EXPECT_TRUE(buffer().startsWith(QStringLiteral("--01.04.2026 Číselník výkonů ZP")));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.front().startsWith(QStringLiteral("Stažení číselníku výkonů ZP proběhlo úspěšně.\n\n")));

    // The newest list is now held: the same announcement asks nothing.
    server.put(kAnnouncement, announcement("01.04.2026"));
    questions.clear();
    // The held list is now valid from 01.04.2026, the same date as the announcement, so no
    // question is asked.
    EXPECT_FALSE(checkAfterLogin({server.base()}));
    EXPECT_TRUE(questions.isEmpty());
}

TEST_F(ProcedureListFixture, DownloadAnsweredNoKeepsTheListAndTheText)
{
    server.put(kScript, newList());
    answer = false;
    EXPECT_EQ(download({server.base()}).outcome, ProcedureListUpdate::Outcome::Declined);
    EXPECT_EQ(codes(), (QStringList{QStringLiteral("21113:50"), QStringLiteral("99999:50")}));
    // Even when declined, the script's text stays in the buffer, while the list keeps its old
    // rows.
    EXPECT_TRUE(buffer().startsWith(QStringLiteral("--01.04.2026")));
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(ProcedureListFixture, MaliciousScriptIsRefusedBeforeAnythingIsWritten)
{
    server.put(kScript, "--01.04.2026\r\n"
                        "insert into VykDist values ('21113',15,96,'902','2026-04-01','Mobilizace');\r\n"
                        "drop table Pracov;\r\n");
    const auto result = download({server.base()});

    EXPECT_EQ(result.outcome, ProcedureListUpdate::Outcome::Refused);
    EXPECT_TRUE(questions.isEmpty());
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.front().contains(QStringLiteral("není platný číselník")));
    EXPECT_TRUE(messages.front().contains(QStringLiteral("Řádek 3:")));
    EXPECT_TRUE(messages.front().contains(QStringLiteral("drop table Pracov")));
    EXPECT_EQ(codes(), (QStringList{QStringLiteral("21113:50"), QStringLiteral("99999:50")}));
    EXPECT_TRUE(db().tableExists(QStringLiteral("Pracov")));
}

TEST_F(ProcedureListFixture, RowRejectedByTheDatabaseRollsBackTheWholeLoad)
{
    // A guard on the table stands for any failure of the server in the middle of the load.
    if (testEngine() == Engine::PostgreSQL) {
        // PostgreSQL needs a trigger function that raises for code 00101; the else branch uses
        // SQLite's trigger syntax with RAISE(ABORT).
        ASSERT_TRUE(db().exec(QStringLiteral("create function vm_guard() returns trigger language plpgsql as $$ "
                                             "begin if new.Vykon = '00101' then raise exception 'odmítnuto'; end if; "
                                             "return new; end $$"))
                        .ok());
        ASSERT_TRUE(db().exec(QStringLiteral("create trigger vm_guard before insert on VykDist "
                                             "for each row execute function vm_guard()"))
                        .ok());
    } else {
        ASSERT_TRUE(db().exec(QStringLiteral("create trigger vm_guard before insert on VykDist when new.Vykon = '00101' "
                                             "begin select raise(abort, 'odmítnuto'); end"))
                        .ok());
    }
    server.put(kScript, newList());
    std::vector<bool> busy;
    const auto result = download({server.base()}, [&](bool b) { busy.push_back(b); });

    EXPECT_EQ(result.outcome, ProcedureListUpdate::Outcome::LoadFailed);
    EXPECT_EQ(busy, (std::vector<bool>{true, false, true, false})); // the window gets its button back
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.front().contains(QStringLiteral("Řádek 4:"))) << messages.front().toStdString();
    // The two rows of the new list that were inserted before the failure are rolled back and the
    // old list stays whole.
    EXPECT_EQ(codes(), (QStringList{QStringLiteral("21113:50"), QStringLiteral("99999:50")}));
}

TEST_F(ProcedureListFixture, DownloadFailuresAreToldAndChangeNothing)
{
    QTcpServer closed;
    // Listening and then closing leaves a port where nothing answers, so a connection to it is
    // refused.
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const QUrl silent(QStringLiteral("http://127.0.0.1:%1").arg(closed.serverPort()));
    closed.close();

    struct Case
    {
        QUrl url;
        ProcedureListUpdate::Outcome outcome;
        QString message;
    };
    // An empty server list gives NoServer with a message that names the DownloadServer setting,
    // the closed port gives NotConnected, and the live server has no script yet, so its 404 gives
    // DownloadFailed.
    const Case cases[] = {
        {QUrl(), ProcedureListUpdate::Outcome::NoServer, QStringLiteral("DownloadServer")},
        {silent, ProcedureListUpdate::Outcome::NotConnected, QStringLiteral("Nemáte připojení k internetu.")},
        {server.base(), ProcedureListUpdate::Outcome::DownloadFailed, QStringLiteral("Chyba při stahování souboru výkonů ZP")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        messages.clear();
        // The empty URL stands for an empty server list.
        EXPECT_EQ(download(c.url.isEmpty() ? QList<QUrl>{} : QList<QUrl>{c.url}).outcome, c.outcome);
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages.front().contains(c.message)) << messages.front().toStdString();
    }
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_EQ(codes(), (QStringList{QStringLiteral("21113:50"), QStringLiteral("99999:50")}));
    // The 404 case did ask the live server for the script path.
    EXPECT_TRUE(server.requested().contains(QStringLiteral("GET ") + kScript));
}

TEST_F(ProcedureListFixture, AdminLoadsAFileOrRefusesIt)
{
    database->writeSettings();
    const QDir dir(database->programDir());
    auto write = [&](const QString& name, const QByteArray& text) {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
        return file.fileName();
    };
    auto run = [&](const QString& file, QString& out, QString& err) {
        QTextStream o(&out), e(&err);
        // The command gets the program directory and the file to load; output and errors are
        // captured in the two strings.
        return AdminCommands(o, e).run({QStringLiteral("--dir"), dir.path(), QStringLiteral("procedures-load"), file},
                                       QString());
    };
    const QStringList old{QStringLiteral("21113:50"), QStringLiteral("99999:50")};

    QString out, err;
    EXPECT_EQ(run(write(QStringLiteral("bad.SQL"), "insert into VykDist values ('21113',15,96,'902','2026-04-01','x');\n"
                                                   "drop table VykDist;\n"),
                  out, err),
              1);
    EXPECT_TRUE(err.contains(QStringLiteral("Řádek 2:"))) << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("stávající zůstává beze změny")));
    EXPECT_EQ(codes(), old);

    out.clear(), err.clear();
    EXPECT_EQ(run(dir.filePath(QStringLiteral("missing.SQL")), out, err), 1);
    EXPECT_TRUE(err.contains(QStringLiteral("nelze otevřít"))) << err.toStdString();
    EXPECT_EQ(codes(), old);

    out.clear(), err.clear();
    // A valid file returns 0 and prints the number of loaded rows.
    ASSERT_EQ(run(write(QStringLiteral("VYK_ZP.SQL"), newList()), out, err), 0) << err.toStdString();
    EXPECT_EQ(out.trimmed(), QStringLiteral("3"));
    EXPECT_EQ(codes(), (QStringList{QStringLiteral("00101:127"), QStringLiteral("21022:180"),
                                    QStringLiteral("21113:96")}));
}

TEST_F(ProcedureListFixture, LoadsFromFourProcessesAtOnceLeaveOneWholeList)
{
    database->writeSettings();
    const QDir dir(database->programDir());
    constexpr int kRows = 400;
    QList<QProcess*> loads;
    for (int list = 1; list <= 4; ++list) {
        QByteArray text = "--01.04.2026\n";
        // The first arg fills every %1 with the list number, used as the code's first digit, as
        // the points and in the description; the second pads the row, e.g. list 2 row 7 gives code
        // "20007".
        for (int row = 0; row < kRows; ++row)
            text += QStringLiteral("insert into VykDist (Vykon,Minuty,Body,Odbornost,PlatOd,Popis) values "
                                   "('%1%2',15,%1,'902','2026-04-01','seznam %1');\n")
                        .arg(list)
                        .arg(row, 4, 10, QLatin1Char('0'))
                        .toUtf8();
        QFile file(dir.filePath(QStringLiteral("list%1.SQL").arg(list)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        file.close();
        auto* process = new QProcess;
        // VELMORA_ADMIN_PROGRAM names the admin program that each process runs.
        process->setProgram(QStringLiteral(VELMORA_ADMIN_PROGRAM));
        process->setArguments({QStringLiteral("--dir"), dir.path(), QStringLiteral("procedures-load"), file.fileName()});
        loads << process;
    }
    // All four processes are started before any is waited on, so their loads overlap.
    for (QProcess* process : loads)
        process->start();
    for (QProcess* process : loads) {
        EXPECT_TRUE(process->waitForFinished(60000));
        EXPECT_EQ(process->exitCode(), 0) << process->readAllStandardError().toStdString();
        EXPECT_EQ(process->readAllStandardOutput().trimmed(), QByteArray::number(kRows));
        delete process;
    }

    // Whichever load came last, its list stands alone and whole.
    auto q = db().query(QStringLiteral("select count(*), count(distinct Vykon), min(Body), max(Body) from VykDist"));
    ASSERT_TRUE(q.ok()) << q.message().toStdString();
    ASSERT_TRUE(q->next());
    EXPECT_EQ(q->value(0).toInt(), kRows);
    EXPECT_EQ(q->value(1).toInt(), kRows);
    EXPECT_EQ(q->value(2).toInt(), q->value(3).toInt()) << "rows of different lists are mixed";
}

TEST(ProcedureListServer, ComesFromTheSettings)
{
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("Velmora.INI"));
    // A bare host yields https and then http, an explicit http or https scheme yields only itself,
    // and an empty value or another scheme yields nothing.
    const std::pair<const char*, QStringList> cases[] = {
        {"", {}},
        {"www.example.cz", {QStringLiteral("https://www.example.cz"), QStringLiteral("http://www.example.cz")}},
        {"www.example.cz:8080", {QStringLiteral("https://www.example.cz:8080"), QStringLiteral("http://www.example.cz:8080")}},
        {"https://www.example.cz:8443", {QStringLiteral("https://www.example.cz:8443")}},
        {"http://www.example.cz", {QStringLiteral("http://www.example.cz")}},
        {"ftp://www.example.cz", {}},
    };
    for (const auto& [value, urls] : cases) {
        QFile ini(path);
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The INI file is rewritten for each case with only the DownloadServer key under
        // [Connect].
        ini.write(QByteArray("[Connect]\nDownloadServer=") + value + "\n");
        ini.close();
        QStringList got;
        for (const QUrl& url : ProcedureListUpdate::serversFromSettings(Settings(path)))
            got << url.toString();
        EXPECT_EQ(got, urls) << value;
    }
}

TEST_F(ProcedureListFixture, AServerWithoutHttpsIsReachedOverHttp)
{
    server.put(kScript, newList());
    QUrl secure = server.base();
    secure.setScheme(QStringLiteral("https"));
    // The https attempt against the plain HTTP server fails, and the next server in the list, the
    // same host over http, loads the script.
    const auto result = download({secure, server.base()});
    EXPECT_EQ(result.outcome, ProcedureListUpdate::Outcome::Loaded);
    EXPECT_EQ(result.rows, 3);
}

} // namespace
