/*
 * Starts the command-line admin tool: it sets up a Qt core application and passes its arguments
 * and folder to AdminCommands, whose result becomes the exit code.
 */
#include "service/AdminCommands.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Velmora"));
    QTextStream out(stdout);
    QTextStream err(stderr);
    // The last argument tells AdminCommands whether standard error is a terminal.
    velmora::AdminCommands commands(out, err, isatty(STDERR_FILENO) != 0);
    QStringList arguments = QCoreApplication::arguments();
    // Drops the program path, which comes first in the argument list.
    arguments.removeFirst();
    return commands.run(arguments, QCoreApplication::applicationDirPath());
}
