/*
 * Asks a server whether it answers, and downloads a file under a size limit, both through a shared
 * QNetworkAccessManager without blocking. Each call first checks its input; bad input is answered
 * through a queued call, not on the spot. Each request gets a single-shot timer that aborts it,
 * and its finished handler gives the one answer. A download collects its body in a shared buffer
 * and sets shared flags that record why it was aborted. The finished handler reads those flags
 * first, then the network error, then the final size, and only then writes the file.
 */
#include "data/UtInternet.h"

#include <QMetaObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QTimer>

#include <memory>

namespace velmora {

namespace {

QUrl withCacheBuster(QUrl url)
{
    // bounded(1000000) gives 0..999999; with a query "a=1" this yields "a=1&42017", and with no
    // query the query is just the number.
    const QString number = QString::number(QRandomGenerator::global()->bounded(1000000));
    url.setQuery(url.hasQuery() ? url.query(QUrl::FullyEncoded) + u'&' + number : number, QUrl::StrictMode);
    return url;
}

bool usable(const QUrl& url)
{
    // A host is required, so a relative or file path such as "list.txt" is refused before any
    // request is made.
    return !url.isEmpty() && url.isValid() && !url.host().isEmpty();
}

// Aborts the reply when the time is up; `timedOut` tells the reason afterwards.
void limitTime(QNetworkReply* reply, int timeoutMs, const std::shared_ptr<bool>& timedOut)
{
    // The timer is parented to the reply, so it is deleted along with the reply.
    auto* timer = new QTimer(reply);
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, reply, [reply, timedOut] {
        *timedOut = true;
        reply->abort();
    });
    // A negative time-out is clamped to 0, which fires on the next pass of the event loop and
    // aborts the request at once.
    timer->start(qMax(0, timeoutMs));
}

// Answers later, from the event loop, as every other outcome does.
template <typename Fn>
void later(QNetworkAccessManager& manager, Fn fn)
{
    // Queued, so `fn` runs only after the calling function has returned.
    QMetaObject::invokeMethod(&manager, std::move(fn), Qt::QueuedConnection);
}

QString megabytes(qint64 bytes)
{
    // Rounds to whole megabytes: 5*1024*1024 bytes gives "5".
    return QString::number(double(bytes) / (1024 * 1024), 'f', 0);
}

} // namespace

void InternetConnected(QNetworkAccessManager& manager, const QUrl& server, int timeoutMs,
                       std::function<void(bool)> done)
{
    if (!usable(server)) {
        later(manager, [done] { done(false); });
        return;
    }
    QNetworkReply* reply = manager.head(QNetworkRequest(server));
    limitTime(reply, timeoutMs, std::make_shared<bool>(false));
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, done] {
        reply->deleteLater();
        // An error status is still an answer from the server; refused, unresolved or silent is not.
        done(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid());
    });
}

void DownloadFile(QNetworkAccessManager& manager, const QUrl& url, const QString& localFile, int timeoutMs,
                  qint64 maxBytes, std::function<void(Status)> done)
{
    const auto failed = [done](const QString& reason) { done(Status::failure(reason)); };
    if (!usable(url) || localFile.isEmpty()) {
        later(manager, [failed] { failed(QStringLiteral("Adresa souboru není platná.")); });
        return;
    }
    QNetworkReply* reply = manager.get(QNetworkRequest(withCacheBuster(url)));
    // Shared pointers keep the flags and buffer alive after this function returns, and let the
    // guard and finished handlers see the same state.
    const auto timedOut = std::make_shared<bool>(false);
    const auto tooLarge = std::make_shared<bool>(false);
    const auto body = std::make_shared<QByteArray>();
    limitTime(reply, timeoutMs, timedOut);
    // The announced length is refused at once; a server that announces none is cut off at the limit.
    auto guard = [reply, maxBytes, tooLarge, body] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        // With a 5 MB limit, a body of 4.5 MB plus 1 MB waiting to be read is aborted before that
        // 1 MB is appended.
        if ((length.isValid() && length.toLongLong() > maxBytes) || body->size() + reply->bytesAvailable() > maxBytes) {
            *tooLarge = true;
            reply->abort();
            return;
        }
        // Draining the reply on each readyRead keeps its own buffer small, and the size check
        // stays exact.
        body->append(reply->readAll());
    };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, guard);
    QObject::connect(reply, &QNetworkReply::readyRead, reply, guard);
    QObject::connect(reply, &QNetworkReply::finished, reply,
                     [reply, url, localFile, maxBytes, timedOut, tooLarge, body, failed, done] {
        reply->deleteLater();
        // The flags are checked before error(), because an abort reports a cancel error that would
        // hide the real reason.
        if (*tooLarge)
            return failed(QStringLiteral("Soubor je větší než %1 MB, nebyl uložen.").arg(megabytes(maxBytes)));
        if (*timedOut)
            return failed(QStringLiteral("Server %1 neodpověděl včas.").arg(url.host()));
        if (reply->error() != QNetworkReply::NoError) {
            const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
            return failed(status.isValid()
                              ? QStringLiteral("Server %1 soubor nevydal (HTTP %2).").arg(url.host()).arg(status.toInt())
                              : QStringLiteral("Se serverem %1 nelze navázat spojení.").arg(url.host()));
        }
        // Bytes that arrived without a later readyRead are read here, so the size is checked
        // again.
        body->append(reply->readAll());
        if (body->size() > maxBytes)
            return failed(QStringLiteral("Soubor je větší než %1 MB, nebyl uložen.").arg(megabytes(maxBytes)));
        // QSaveFile writes beside the target and renames on commit, so a failure leaves no partial file.
        QSaveFile file(localFile);
        if (!file.open(QIODevice::WriteOnly) || file.write(*body) != body->size() || !file.commit())
            return failed(QStringLiteral("Soubor %1 nelze zapsat.").arg(localFile));
        done(Status());
    });
}

} // namespace velmora
