#include "records/ScanSession.h"

#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

namespace velmora::records {

ScanSession::ScanSession(std::unique_ptr<Scanner> scanner, QObject* parent)
    : QObject(parent), m_scanner(std::move(scanner))
{
    // One worker: the scanner is used from one thread at a time.
    m_pool.setMaxThreadCount(1);
}

ScanSession::~ScanSession()
{
    cancel();
    m_pool.waitForDone();
    // Only now that nothing runs on the worker may this thread touch the device.
    m_scanner->close();
}

template <typename T, typename Work, typename Done> void ScanSession::run(Work work, Done done)
{
    ++m_running;
    auto* watcher = new QFutureWatcher<T>(this);
    connect(watcher, &QFutureWatcher<T>::finished, this, [this, watcher, done] {
        --m_running;
        done(watcher->result());
        watcher->deleteLater();
    });
    watcher->setFuture(QtConcurrent::run(&m_pool, std::move(work)));
}

void ScanSession::listDevices()
{
    run<Result<QList<ScannerDevice>>>(
        [s = m_scanner.get()] { return s->devices(); },
        [this](const Result<QList<ScannerDevice>>& r) { emit devicesListed(r.valueOr({}), r.message()); });
}

void ScanSession::readOptions(const QString& device)
{
    run<Result<QList<ScannerOption>>>(
        [s = m_scanner.get(), device]() -> Result<QList<ScannerOption>> {
            if (Status opened = s->open(device); !opened)
                return opened;
            return s->options();
        },
        [this](const Result<QList<ScannerOption>>& r) { emit optionsRead(r.valueOr({}), r.message()); });
}

void ScanSession::scan(const ScanJob& job)
{
    run<Result<QImage>>(
        [s = m_scanner.get(), job]() -> Result<QImage> {
            if (Status opened = s->open(job.device); !opened)
                return opened;
            for (const auto& [name, value] : job.options)
                if (Status set = s->setOption(name, value); !set)
                    return set;
            if (job.mode)
                if (Status set = s->setMode(*job.mode); !set)
                    return set;
            if (job.dpi > 0)
                if (Status set = s->setResolution(job.dpi); !set)
                    return set;
            Result<QImage> page = s->acquire();
            if (!page)
                s->close(); // a scanner that failed may have gone; the next start opens it afresh
            return page;
        },
        [this](const Result<QImage>& r) {
            if (r)
                emit pageScanned(*r);
            else
                emit scanFailed(r.message());
        });
}

void ScanSession::cancel()
{
    // Only a running or waiting task is stopped; an idle scanner keeps no cancel for its next scan.
    if (busy())
        m_scanner->cancel();
}

} // namespace velmora::records
