// Timings of the scanning window for a person to read: scan_bench [seconds]
// The window against a scanner layer whose device list takes `seconds` (default 3) to come: how long the
// window takes to open and be usable, and when the list arrives. Opening should not wait for the list.
#include "records/TFoSkener.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QThread>

using namespace velmora;
using namespace velmora::records;

namespace {

// A scanner that is slow to be found, as a network scanner or a sleeping USB device can be.
class SlowScanner : public Scanner
{
public:
    explicit SlowScanner(int seconds) : m_seconds(seconds) {}
    Result<QList<ScannerDevice>> devices() override
    {
        QThread::sleep(m_seconds);
        return QList<ScannerDevice>{{QStringLiteral("slow:0"), QStringLiteral("Pomalý skener")}};
    }
    Status open(const QString&) override { return {}; }
    void close() override {}
    Status setMode(ScanMode) override { return {}; }
    Status setResolution(int) override { return {}; }
    Result<QList<ScannerOption>> options() override { return QList<ScannerOption>{}; }
    Status setOption(const QString&, const QVariant&) override { return {}; }
    Result<QImage> acquire() override { return Result<QImage>::failure(cancelledMessage()); }
    void cancel() override {}

private:
    int m_seconds;
};

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTextStream out(stdout);
    const int seconds = argc > 1 ? qBound(1, QString::fromLocal8Bit(argv[1]).toInt(), 60) : 3;
    QTemporaryDir dir;
    ScanTarget target;
    target.programDir = dir.path();
    target.patientId = 1;

    QElapsedTimer timer;
    timer.start();
    auto* window = new TFoSkener(target, std::make_unique<SlowScanner>(seconds));
    window->show();
    const bool exposed = QTest::qWaitForWindowExposed(window);
    out << "window open and usable: " << timer.elapsed() << " ms (device list takes " << seconds << " s)"
        << (exposed ? "" : " - not shown") << Qt::endl;
    auto* source = window->findChild<QComboBox*>(QStringLiteral("ComBSource"));
    const bool listed = QTest::qWaitFor([source] { return source->count() > 0; }, (seconds + 10) * 1000);
    out << "device list shown: " << timer.elapsed() << " ms" << (listed ? "" : " - never arrived")
        << Qt::endl;
    delete window;
    return 0;
}
