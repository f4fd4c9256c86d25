#pragma once

#include <QStringList>
#include <QTextStream>

namespace velmora {

// velmora-admin: the service work an administrator scripts, without windows. Picks the command from the
// table of commands, prepares the program folder, its settings and the database name, and runs it.
// Messages are Czech; the exit code tells success (0), failure (1) or a wrong call (2).
class AdminCommands
{
public:
    // `interactive`: a person watches in a terminal (progress and Ctrl+C for long commands).
    AdminCommands(QTextStream& out, QTextStream& err, bool interactive = false);
    int run(const QStringList& arguments, const QString& executableDir);

private:
    // The usage: asked for (--help) on the output with exit code 0, else on the error output with 2.
    int usage(bool asked = false);
    QTextStream& m_out;
    QTextStream& m_err;
    bool m_interactive;
};

} // namespace velmora
