#pragma once

#include "data/Result.h"

#include <QString>
#include <QUrl>

#include <functional>

class QNetworkAccessManager;

namespace velmora {

// Both calls return at once and answer through `done`, called exactly once from the caller's event loop
// (never from inside the call), so a window stays responsive while the server is asked. When `manager`
// is destroyed first, its requests are abandoned and `done` is not called.

// Whether the download server answers within `timeoutMs`. The operating system's connected-state
// query says little on Linux, so the server itself is asked (a HEAD request); any HTTP answer counts,
// even an error status. An empty or invalid server gives false.
void InternetConnected(QNetworkAccessManager& manager, const QUrl& server, int timeoutMs,
                       std::function<void(bool answered)> done);

// The largest file a download accepts: a procedure list is well under 2 MB.
constexpr qint64 kMaxDownloadBytes = 5 * 1024 * 1024;

// Downloads `url` into `localFile`. A random "?<0..999999>" query keeps caches from answering. The file
// is replaced only when the whole download succeeds; on any failure (network, HTTP error status,
// time-out, a body over `maxBytes`, unwritable folder) it is left as it was and the Czech reason is given.
void DownloadFile(QNetworkAccessManager& manager, const QUrl& url, const QString& localFile, int timeoutMs,
                  qint64 maxBytes, std::function<void(Status)> done);

} // namespace velmora
