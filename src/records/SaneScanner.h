#pragma once

#include "records/Scanner.h"

#include <atomic>

namespace velmora::records {

// Scanners reached through SANE. The library is started on first use (listing the devices can take
// seconds, so callers do it off the user interface thread) and stopped with the last instance.
class SaneScanner : public Scanner
{
public:
    SaneScanner();
    ~SaneScanner() override;
    SaneScanner(const SaneScanner&) = delete;
    SaneScanner& operator=(const SaneScanner&) = delete;

    Result<QList<ScannerDevice>> devices() override;
    Status open(const QString& deviceName) override;
    void close() override;
    Status setMode(ScanMode mode) override;
    Status setResolution(int dpi) override;
    Result<QList<ScannerOption>> options() override;
    Status setOption(const QString& name, const QVariant& value) override;
    Result<QImage> acquire() override;
    void cancel() override;

private:
    Status start();
    int optionIndex(const QString& name) const;
    Status writeOption(int index, const QVariant& value);
    Result<QImage> readPage();

    bool m_started = false;
    void* m_handle = nullptr;
    QString m_device;
    std::atomic<void*> m_scanning{nullptr};
    std::atomic<bool> m_cancelled{false};
};

} // namespace velmora::records
