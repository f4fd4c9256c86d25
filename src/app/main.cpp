#include "app/ProgramDir.h"
#include "app/Settings.h"
#include "app/TFoVelmora.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velmora"));

    QString explicitDir;
    const QStringList arguments = QApplication::arguments();
    for (qsizetype i = 1; i < arguments.size(); ++i)
        if (arguments[i] == QLatin1String("--dir") && i + 1 < arguments.size())
            explicitDir = arguments[++i];

    const auto programDir = velmora::ProgramDir::resolve(explicitDir, QApplication::applicationDirPath());
    if (!programDir) {
        QMessageBox::critical(nullptr, QStringLiteral("Velmora"), programDir.message());
        return 1;
    }
    const velmora::Settings settings(programDir->settingsFile());
    velmora::TFoVelmora window(*programDir, settings);
    window.show();
    QTimer::singleShot(0, &window, &velmora::TFoVelmora::startUp);
    return QApplication::exec();
}
