#pragma once

#include "records/Scanner.h"

#include <QObject>
#include <QThreadPool>
#include <QVariant>

#include <utility>

#include <memory>
#include <optional>

namespace velmora::records {

// What one press of "Start" asks of the scanner. Mode and resolution are left to the device when the
// user set it up in the settings dialog instead.
struct ScanJob
{
    QString device;
    std::optional<ScanMode> mode;
    int dpi = 0;
    QList<std::pair<QString, QVariant>> options; // from the settings dialog, in its order
};

// Runs a scanner's slow work (listing devices, reading a page) on a worker thread, one task after the
// other, and reports on the thread that owns the session, so the window never waits for the hardware.
class ScanSession : public QObject
{
    Q_OBJECT
public:
    explicit ScanSession(std::unique_ptr<Scanner> scanner, QObject* parent = nullptr);
    // Stops a running scan and waits for the worker.
    ~ScanSession() override;

    void listDevices();
    void readOptions(const QString& device);
    void scan(const ScanJob& job);
    void cancel();
    bool busy() const { return m_running > 0; }

signals:
    void devicesListed(const QList<velmora::records::ScannerDevice>& devices, const QString& error);
    void optionsRead(const QList<velmora::records::ScannerOption>& options, const QString& error);
    void pageScanned(const QImage& page);
    void scanFailed(const QString& message);

private:
    template <typename T, typename Work, typename Done> void run(Work work, Done done);

    std::unique_ptr<Scanner> m_scanner;
    QThreadPool m_pool;
    int m_running = 0;
};

} // namespace velmora::records
