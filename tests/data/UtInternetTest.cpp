#include "data/UtInternet.h"

#include <QDir>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

using namespace velmora;

namespace {

// A one-thread HTTP server on 127.0.0.1 that answers every request with the same canned response.
// It runs on the caller's event loop, which the blocking download spins while it waits.
class CannedHttpServer
{
public:
    // `announceLength` false: no Content-Length, the end of the connection ends the body.
    CannedHttpServer(int status, QByteArray body, bool answers = true, bool announceLength = true) : m_answers(answers)
    {
        // Only 200 gets "OK"; every other status, whatever it is, is sent with "Not Found" as its
        // reason text.
        const QByteArray reason = status == 200 ? "OK" : "Not Found";
        // The header block is built once and sent unchanged for every request. Without
        // Content-Length, the closed connection is the only sign that the body has ended.
        m_head = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason + "\r\nContent-Type: application/octet-stream\r\n" +
                 (announceLength ? "Content-Length: " + QByteArray::number(body.size()) + "\r\n" : QByteArray()) +
                 "Connection: close\r\n\r\n";
        m_body = std::move(body);
        // Connections are handled in the caller's thread, so they are served only while an event
        // loop is running there.
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] { acceptPending(); });
        // Port 0 lets the system pick a free port. A failed bind leaves `m_listening` false, which
        // the tests check before they use `url`.
        m_listening = m_server.listen(QHostAddress::LocalHost, 0);
    }

    bool listening() const { return m_listening; }
    QUrl url(const QString& path) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path));
    }
    const QList<QByteArray>& requestLines() const { return m_requestLines; }

private:
    void acceptPending()
    {
        // Drains every pending connection, because one newConnection signal can stand for several
        // sockets.
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            // A separate buffer for each socket, shared with its lambda, because a request can
            // arrive spread over several readyRead calls.
            auto buffer = std::make_shared<QByteArray>();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                buffer->append(socket->readAll());
                // Waits until the blank line that ends the headers has arrived. A server built
                // with `answers` false reads requests but never replies and never closes, so the
                // client can only time out.
                if (!buffer->contains("\r\n\r\n") || !m_answers)
                    return;
                // Only the first line, such as "GET /f?123 HTTP/1.1", is recorded for the tests to
                // match.
                const QByteArray requestLine = buffer->left(buffer->indexOf("\r\n"));
                m_requestLines << requestLine;
                socket->write(m_head);
                // A HEAD request gets the headers only, as HTTP requires.
                if (!requestLine.startsWith("HEAD "))
                    socket->write(m_body);
                // Closing after each reply fits the "Connection: close" header and ends a body
                // that has no length.
                socket->disconnectFromHost();
            });
            // The socket deletes itself once the peer or the server has closed it.
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    }

    QTcpServer m_server;
    bool m_listening = false;
    // False makes the server silent: connections are accepted but no request is ever answered.
    bool m_answers;
    QByteArray m_head;
    QByteArray m_body;
    QList<QByteArray> m_requestLines;
};

// A port on which nothing listens: bound once, then released.
quint16 closedPort()
{
    // Binds a free port and releases it, so a connection to it is most likely refused. Returns 0
    // if the bind fails, and callers assert on that.
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, 0))
        return 0;
    const quint16 port = server.serverPort();
    server.close();
    return port;
}

// Runs the event loop until the asynchronous call answers; checks that it never answers from inside the call.
template <typename T>
T await(const std::function<void(std::function<void(T)>)>& start)
{
    // Holds the single answer. It stays empty if the timeout ends the loop first.
    std::optional<T> answer;
    // Still true while `start` runs, so a callback made from inside the call is reported as a
    // failure.
    bool inside = true;
    QEventLoop loop;
    start([&](T value) {
        EXPECT_FALSE(inside) << "answered from inside the call";
        answer = std::move(value);
        loop.quit();
    });
    inside = false;
    // If the answer came synchronously, `loop.quit()` has already run before `exec`, so the loop
    // is skipped to avoid waiting for the timeout.
    if (!answer) {
        // A safety net of 20 s, so a call that never answers fails the test instead of hanging it.
        QTimer::singleShot(20000, &loop, &QEventLoop::quit);
        loop.exec();
    }
    EXPECT_TRUE(answer.has_value()) << "no answer";
    // With no answer, a default-constructed T is returned, which the tests then see as a failure.
    return answer.value_or(T{});
}

// The manager is local, but it outlives the request because `await` returns only after the answer
// or the 20 s limit.
Status download(const QUrl& url, const QString& target, int timeoutMs = 30000, qint64 maxBytes = kMaxDownloadBytes)
{
    QNetworkAccessManager manager;
    return await<Status>([&](std::function<void(Status)> done) {
        DownloadFile(manager, url, target, timeoutMs, maxBytes, std::move(done));
    });
}

bool connected(const QUrl& server, int timeoutMs)
{
    QNetworkAccessManager manager;
    return await<bool>([&](std::function<void(bool)> done) { InternetConnected(manager, server, timeoutMs, std::move(done)); });
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(DownloadFile, WritesTheBodyAndAsksWithARandomNumber)
{
    // The body mixes UTF-8 letters, CRLF, a NUL byte and 0xFF, to show that the file is written as
    // raw bytes with no text conversion.
    QByteArray body("00101|VYŠETŘENÍ\r\n");
    body.append('\0').append("\xff tail");
    CannedHttpServer server(200, body);
    ASSERT_TRUE(server.listening());
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString target = dir.filePath(QStringLiteral("VYK_ZP.TXT"));

    EXPECT_TRUE(download(server.url(QStringLiteral("/velmora/soubory/VYK_ZP.TXT")), target));
    EXPECT_EQ(readFile(target), body);

    // One request only: no retries and no separate HEAD probe.
    ASSERT_EQ(server.requestLines().size(), 1);
    // The path is sent unchanged, with a query of one to six digits appended after "?".
    const QRegularExpression requestLine(
        QStringLiteral(R"(^GET /velmora/soubory/VYK_ZP\.TXT\?(\d{1,6}) HTTP/1\.1$)"));
    EXPECT_TRUE(requestLine.match(QString::fromLatin1(server.requestLines().front())).hasMatch())
        << server.requestLines().front().constData();
    // The folder holds only the target, so any temporary file used while downloading has been
    // removed.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("VYK_ZP.TXT")});
}

// The old file is longer than the new body, so bytes left over from it would show that the file
// was overwritten in place without being truncated.
TEST(DownloadFile, ReplacesAnOlderFile)
{
    CannedHttpServer server(200, "new");
    ASSERT_TRUE(server.listening());
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("VYK_ZP.SQL"));
    QFile old(target);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old contents, longer than the new ones");
    old.close();

    EXPECT_TRUE(download(server.url(QStringLiteral("/f")), target));
    EXPECT_EQ(readFile(target), QByteArray("new"));
}

// A 404 fails even though a body arrives, and no file is left in the folder, hidden ones included.
TEST(DownloadFile, HttpErrorFailsAndLeavesNoFile)
{
    CannedHttpServer server(404, "<html>not here</html>");
    ASSERT_TRUE(server.listening());
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("VYK_ZP.TXT"));

    EXPECT_FALSE(download(server.url(QStringLiteral("/missing")), target));
    EXPECT_EQ(server.requestLines().size(), 1);
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST(DownloadFile, FailureKeepsTheOlderFile)
{
    CannedHttpServer server(404, "gone");
    ASSERT_TRUE(server.listening());
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("VYK_ZP.TXT"));
    QFile old(target);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("previous list");
    old.close();

    EXPECT_FALSE(download(server.url(QStringLiteral("/f")), target));
    EXPECT_EQ(readFile(target), QByteArray("previous list"));
}

// Three failures before anything is written: a refused connection, an empty URL, and a target in a
// folder that does not exist. The last check shows that none of them left any entry behind.
TEST(DownloadFile, FailsWithoutAServerOrAUsableTarget)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("f.txt"));
    const quint16 port = closedPort();
    ASSERT_NE(port, 0);

    EXPECT_FALSE(download(QUrl(QStringLiteral("http://127.0.0.1:%1/f").arg(port)), target));
    EXPECT_FALSE(download(QUrl(), target));

    CannedHttpServer server(200, "data");
    ASSERT_TRUE(server.listening());
    EXPECT_FALSE(
        download(server.url(QStringLiteral("/f")), dir.filePath(QStringLiteral("no/such/dir/f.txt"))));
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
}

// The silent server never answers, so the 300 ms limit ends the wait and no target is created.
TEST(DownloadFile, GivesUpAfterTheTimeOut)
{
    CannedHttpServer silent(200, "never sent", /*answers=*/false);
    ASSERT_TRUE(silent.listening());
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("f.txt"));

    EXPECT_FALSE(download(silent.url(QStringLiteral("/f")), target, 300));
    EXPECT_FALSE(QFile::exists(target));
}

// 3 MiB against a 1 MiB limit, once with Content-Length and once without, so the limit holds both
// when the size is known up front and while the body is counted as it streams. Each refusal keeps
// the older file.
TEST(DownloadFile, RefusesABodyOverTheLimitAndSaysWhy)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("VYK_ZP.SQL"));
    QFile old(target);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("previous list");
    old.close();
    const QByteArray big(3 * 1024 * 1024, 'x');
    for (const bool announced : {true, false}) {
        SCOPED_TRACE(announced ? "length announced" : "length not announced");
        CannedHttpServer server(200, big, true, announced);
        ASSERT_TRUE(server.listening());
        const Status refused = download(server.url(QStringLiteral("/f")), target, 30000, 1024 * 1024);
        EXPECT_FALSE(refused.ok());
        EXPECT_EQ(refused.message(), QStringLiteral("Soubor je větší než 1 MB, nebyl uložen."));
        EXPECT_EQ(readFile(target), QByteArray("previous list"));
        // Exactly at the limit is still a list.
        CannedHttpServer fits(200, big.left(1024 * 1024), true, announced);
        // A body of exactly 1 MiB (1048576 bytes) passes, so the limit rejects only larger bodies.
        EXPECT_TRUE(download(fits.url(QStringLiteral("/f")), dir.filePath(QStringLiteral("fits")), 30000, 1024 * 1024).ok());
    }
}

TEST(DownloadFile, FailuresAreToldInCzech)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("f.txt"));
    CannedHttpServer missing(404, "gone");
    CannedHttpServer silent(200, "never sent", /*answers=*/false);
    const quint16 port = closedPort();
    // One case for each kind of failure: an HTTP error status, no reply within the 500 ms limit,
    // and a refused connection. Each message names the host.
    const std::pair<QUrl, QString> cases[] = {
        {missing.url(QStringLiteral("/f")), QStringLiteral("Server 127.0.0.1 soubor nevydal (HTTP 404).")},
        {silent.url(QStringLiteral("/f")), QStringLiteral("Server 127.0.0.1 neodpověděl včas.")},
        {QUrl(QStringLiteral("http://127.0.0.1:%1/f").arg(port)), QStringLiteral("Se serverem 127.0.0.1 nelze navázat spojení.")},
    };
    for (const auto& [url, message] : cases)
        EXPECT_EQ(download(url, target, 500).message(), message) << url.toString().toStdString();
}

TEST(InternetConnected, TrueWhenTheServerAnswersAtAll)
{
    // Any HTTP answer counts as connected, a 404 as well as a 200.
    for (const int status : {200, 404}) {
        SCOPED_TRACE(status);
        CannedHttpServer server(status, "body");
        ASSERT_TRUE(server.listening());
        EXPECT_TRUE(connected(server.url(QStringLiteral("/")), 2000));
        ASSERT_EQ(server.requestLines().size(), 1);
        // The check sends HEAD, so the server's body is never sent.
        EXPECT_TRUE(server.requestLines().front().startsWith("HEAD / "));
    }
}

TEST(InternetConnected, FalseWhenNothingAnswers)
{
    const quint16 port = closedPort();
    ASSERT_NE(port, 0);
    // A refused connection, a silent server with a 300 ms limit, an empty URL and an unparsable
    // URL all give false.
    EXPECT_FALSE(connected(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port)), 2000));

    CannedHttpServer silent(200, "", /*answers=*/false);
    ASSERT_TRUE(silent.listening());
    EXPECT_FALSE(connected(silent.url(QStringLiteral("/")), 300));

    EXPECT_FALSE(connected(QUrl(), 2000));
    EXPECT_FALSE(connected(QUrl(QStringLiteral("not a server")), 2000));
}

} // namespace
