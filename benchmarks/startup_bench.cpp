// The program's start: from launching it to its login window, on an existing practice. Each run starts
// the program anew (this benchmark itself, as a child process that builds the real main window offscreen
// and reports when the login window appears); beside it the time opening the database connection alone
// takes. Prints every run and the medians.
//   startup_bench --practice DIR [--runs N]
#include "PracticeDatabase.h"

#include "app/ConnectionSettings.h"
#include "app/ProgramDir.h"
#include "app/QtTranslations.h"
#include "app/Settings.h"
#include "app/TFoVelmora.h"
#include "data/TDmVelmora.h"
#include "widgets/TFoHeslo.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace velmora;

namespace {

// Marker the child writes to stdout once its login window is visible. The parent compares each
// trimmed line of the child's output with it.
constexpr const char* kReady = "LOGIN-WINDOW";
constexpr int kChildTimeoutMs = 120000;

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    // An odd count gives the middle value and an even count the mean of the two middles: 4, 1, 3,
    // 2 sorts to 1, 2, 3, 4 and gives 2.5.
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The program as main.cpp starts it; once its login window is up the child says so and cancels it.
int runChild(int argc, char** argv, const QString& dir)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velmora"));
    QtTranslations::installCzech(app);
    const auto programDir = ProgramDir::resolve(dir, QApplication::applicationDirPath());
    if (!programDir) {
        std::fprintf(stderr, "%s\n", qPrintable(programDir.message()));
        return 1;
    }
    const Settings settings(programDir->settingsFile());
    TDmVelmora dataModule;
    TFoVelmora window(dataModule, *programDir, settings);
    QTimer watch;
    // Polls every millisecond for a visible TFoHeslo as the active modal widget. On the first hit
    // it stops polling, reports the marker, and rejects the dialog.
    QObject::connect(&watch, &QTimer::timeout, [&watch] {
        auto* login = qobject_cast<TFoHeslo*>(QApplication::activeModalWidget());
        if (!login || !login->isVisible())
            return;
        watch.stop();
        std::printf("%s\n", kReady);
        // The flush is needed because stdout going to a pipe is block-buffered, and the parent
        // would otherwise not see the marker until later.
        std::fflush(stdout);
        login->reject();
    });
    // Polling starts before show, so it begins with the event loop's first turns.
    watch.start(1);
    window.show();
    return QApplication::exec();
}

} // namespace

int main(int argc, char** argv)
{
    QString dir;
    int runs = 5;
    bool child = false;
    // An unknown argument, or a flag missing its value, sets runs to 0 so that the usage check
    // below rejects the command line.
    for (int i = 1; i < argc; ++i) {
        const QByteArray a(argv[i]);
        if (a == "--practice" && i + 1 < argc) {
            dir = QString::fromLocal8Bit(argv[++i]);
        } else if (a == "--runs" && i + 1 < argc) {
            // A value that is not a number converts to 0 and fails the 1..50 check.
            runs = QByteArray(argv[++i]).toInt();
        } else if (a == "--child") {
            child = true;
        } else {
            runs = 0;
            break;
        }
    }
    if (dir.isEmpty() || runs < 1 || runs > 50) {
        std::fprintf(stderr, "usage: startup_bench --practice DIR [--runs N]\n");
        return 2;
    }
    // The child branch creates its own QApplication, so it has to return before the parent's
    // QCoreApplication is created.
    if (child)
        return runChild(argc, argv, dir);

    QCoreApplication app(argc, argv);
    // Line buffering makes each run's line appear as soon as it is printed.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::vector<double> starts, opens;
    for (int i = 0; i < runs; ++i) {
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        program.setProcessEnvironment(env);
        // The child's stderr passes straight through to ours; its stdout stays in the pipe for the
        // marker.
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QElapsedTimer timer;
        timer.start();
        program.start(QCoreApplication::applicationFilePath(),
                      {QStringLiteral("--child"), QStringLiteral("--practice"), dir});
        bool ready = false;
        // Reads whole lines until the marker arrives or a wait of kChildTimeoutMs ends without
        // data. The measured time therefore includes launching the process.
        while (!ready && program.waitForReadyRead(kChildTimeoutMs))
            while (program.canReadLine())
                ready = ready || program.readLine().trimmed() == kReady;
        const double started = double(timer.nsecsElapsed()) / 1e6;
        // Waiting for the child to exit keeps runs from overlapping. A child still running after
        // the wait is killed when program is destroyed at the end of the loop body.
        program.waitForFinished(kChildTimeoutMs);
        if (!ready) {
            std::fprintf(stderr, "run %d: the login window did not appear\n", i + 1);
            return 1;
        }

        // The connection alone is opened in this process, after the child is gone, for comparison
        // with the full start.
        timer.restart();
        Database db;
        if (Status s = bench::openPractice(db, dir); !s) {
            std::fprintf(stderr, "%s\n", qPrintable(s.message()));
            return 1;
        }
        const double opened = double(timer.nsecsElapsed()) / 1e6;
        std::printf("run %d: login window after %.1f ms; the connection alone %.1f ms\n", i + 1, started, opened);
        starts.push_back(started);
        opens.push_back(opened);
    }
    std::printf("medians of %d runs: start to the login window %.1f ms, the connection alone %.1f ms\n", runs,
                median(starts), median(opens));
    bench::printResult("start to the login window", median(starts), median(opens));
    return 0;
}
