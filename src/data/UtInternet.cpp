#include "data/UtInternet.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QTimer>

#include <memory>

namespace velmora {

namespace {

using ReplyPtr = std::unique_ptr<QNetworkReply>;

// Runs a local event loop until the reply finishes or the time-out aborts it.
void waitForReply(QNetworkReply& reply, int timeoutMs)
{
    if (reply.isFinished())
        return;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(&timer, &QTimer::timeout, &reply, &QNetworkReply::abort);
    timer.start(qMax(0, timeoutMs));
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (!reply.isFinished())
        reply.abort();
}

QUrl withCacheBuster(QUrl url)
{
    const QString number = QString::number(QRandomGenerator::global()->bounded(1000000));
    url.setQuery(url.hasQuery() ? url.query(QUrl::FullyEncoded) + u'&' + number : number, QUrl::StrictMode);
    return url;
}

} // namespace

bool InternetConnected(const QUrl& server, int timeoutMs)
{
    if (server.isEmpty() || !server.isValid() || server.host().isEmpty())
        return false;
    try {
        QNetworkAccessManager manager;
        QNetworkRequest request(server);
        const ReplyPtr reply(manager.head(request));
        waitForReply(*reply, timeoutMs);
        // An error status is still an answer from the server; refused, unresolved or silent is not.
        return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
    } catch (...) {
        return false;
    }
}

bool DownloadFile(const QUrl& url, const QString& localFile, int timeoutMs)
{
    if (url.isEmpty() || !url.isValid() || localFile.isEmpty())
        return false;
    try {
        // QSaveFile writes beside the target and renames on commit, so a failure leaves no partial file.
        QSaveFile file(localFile);
        if (!file.open(QIODevice::WriteOnly))
            return false;

        QNetworkAccessManager manager;
        QNetworkRequest request(withCacheBuster(url));
        const ReplyPtr reply(manager.get(request));
        waitForReply(*reply, timeoutMs);
        if (reply->error() != QNetworkReply::NoError)
            return false;

        const QByteArray body = reply->readAll();
        if (file.write(body) != body.size())
            return false;
        return file.commit();
    } catch (...) {
        return false;
    }
}

} // namespace velmora
