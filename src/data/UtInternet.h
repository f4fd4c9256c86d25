#pragma once

#include <QString>
#include <QUrl>

namespace velmora {

// Whether the download server answers within `timeoutMs`. The operating system's connected-state
// query says little on Linux, so the server itself is asked (a HEAD request); any HTTP answer counts,
// even an error status. An empty or invalid server gives false.
bool InternetConnected(const QUrl& server, int timeoutMs = 5000);

// Downloads `url` into `localFile`, blocking up to `timeoutMs`. A random "?<0..999999>" query keeps
// caches from answering. The file is replaced only when the whole download succeeds; on any failure
// (network, HTTP error status, time-out, unwritable folder) it is left as it was and false is returned.
bool DownloadFile(const QUrl& url, const QString& localFile, int timeoutMs = 30000);

} // namespace velmora
