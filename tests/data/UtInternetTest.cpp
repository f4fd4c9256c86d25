#include "data/UtInternet.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using namespace velmora;

namespace {

// A one-thread HTTP server on 127.0.0.1 that answers every request with the same canned response.
// It runs on the caller's event loop, which the blocking download spins while it waits.
class CannedHttpServer
{
public:
    CannedHttpServer(int status, QByteArray body, bool answers = true) : m_answers(answers)
    {
        const QByteArray reason = status == 200 ? "OK" : "Not Found";
        m_head = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason +
                 "\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                 QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n";
        m_body = std::move(body);
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] { acceptPending(); });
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
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            auto buffer = std::make_shared<QByteArray>();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                buffer->append(socket->readAll());
                if (!buffer->contains("\r\n\r\n") || !m_answers)
                    return;
                const QByteArray requestLine = buffer->left(buffer->indexOf("\r\n"));
                m_requestLines << requestLine;
                socket->write(m_head);
                if (!requestLine.startsWith("HEAD "))
                    socket->write(m_body);
                socket->disconnectFromHost();
            });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    }

    QTcpServer m_server;
    bool m_listening = false;
    bool m_answers;
    QByteArray m_head;
    QByteArray m_body;
    QList<QByteArray> m_requestLines;
};

// A port on which nothing listens: bound once, then released.
quint16 closedPort()
{
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, 0))
        return 0;
    const quint16 port = server.serverPort();
    server.close();
    return port;
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(DownloadFile, WritesTheBodyAndAsksWithARandomNumber)
{
    QByteArray body("00101|VYŠETŘENÍ\r\n");
    body.append('\0').append("\xff tail");
    CannedHttpServer server(200, body);
    ASSERT_TRUE(server.listening());
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString target = dir.filePath(QStringLiteral("VYK_ZP.TXT"));

    EXPECT_TRUE(DownloadFile(server.url(QStringLiteral("/velmora/soubory/VYK_ZP.TXT")), target));
    EXPECT_EQ(readFile(target), body);

    ASSERT_EQ(server.requestLines().size(), 1);
    const QRegularExpression requestLine(
        QStringLiteral(R"(^GET /velmora/soubory/VYK_ZP\.TXT\?(\d{1,6}) HTTP/1\.1$)"));
    EXPECT_TRUE(requestLine.match(QString::fromLatin1(server.requestLines().front())).hasMatch())
        << server.requestLines().front().constData();
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("VYK_ZP.TXT")});
}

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

    EXPECT_TRUE(DownloadFile(server.url(QStringLiteral("/f")), target));
    EXPECT_EQ(readFile(target), QByteArray("new"));
}

TEST(DownloadFile, HttpErrorFailsAndLeavesNoFile)
{
    CannedHttpServer server(404, "<html>not here</html>");
    ASSERT_TRUE(server.listening());
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("VYK_ZP.TXT"));

    EXPECT_FALSE(DownloadFile(server.url(QStringLiteral("/missing")), target));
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

    EXPECT_FALSE(DownloadFile(server.url(QStringLiteral("/f")), target));
    EXPECT_EQ(readFile(target), QByteArray("previous list"));
}

TEST(DownloadFile, FailsWithoutAServerOrAUsableTarget)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("f.txt"));
    const quint16 port = closedPort();
    ASSERT_NE(port, 0);

    EXPECT_FALSE(DownloadFile(QUrl(QStringLiteral("http://127.0.0.1:%1/f").arg(port)), target));
    EXPECT_FALSE(DownloadFile(QUrl(), target));

    CannedHttpServer server(200, "data");
    ASSERT_TRUE(server.listening());
    EXPECT_FALSE(
        DownloadFile(server.url(QStringLiteral("/f")), dir.filePath(QStringLiteral("no/such/dir/f.txt"))));
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
}

TEST(DownloadFile, GivesUpAfterTheTimeOut)
{
    CannedHttpServer silent(200, "never sent", /*answers=*/false);
    ASSERT_TRUE(silent.listening());
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("f.txt"));

    EXPECT_FALSE(DownloadFile(silent.url(QStringLiteral("/f")), target, 300));
    EXPECT_FALSE(QFile::exists(target));
}

TEST(InternetConnected, TrueWhenTheServerAnswersAtAll)
{
    for (const int status : {200, 404}) {
        SCOPED_TRACE(status);
        CannedHttpServer server(status, "body");
        ASSERT_TRUE(server.listening());
        EXPECT_TRUE(InternetConnected(server.url(QStringLiteral("/")), 2000));
        ASSERT_EQ(server.requestLines().size(), 1);
        EXPECT_TRUE(server.requestLines().front().startsWith("HEAD / "));
    }
}

TEST(InternetConnected, FalseWhenNothingAnswers)
{
    const quint16 port = closedPort();
    ASSERT_NE(port, 0);
    EXPECT_FALSE(InternetConnected(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port)), 2000));

    CannedHttpServer silent(200, "", /*answers=*/false);
    ASSERT_TRUE(silent.listening());
    EXPECT_FALSE(InternetConnected(silent.url(QStringLiteral("/")), 300));

    EXPECT_FALSE(InternetConnected(QUrl(), 2000));
    EXPECT_FALSE(InternetConnected(QUrl(QStringLiteral("not a server")), 2000));
}

} // namespace
