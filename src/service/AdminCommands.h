#pragma once

#include <QStringList>
#include <QTextStream>

namespace velmora {

// The service work an administrator scripts, without windows: create or upgrade the program database,
// print its data version, run an SQL script, load the insurers' procedure list from a file. Messages
// are Czech; the exit code tells success (0).
class AdminCommands
{
public:
    AdminCommands(QTextStream& out, QTextStream& err);
    int run(const QStringList& arguments, const QString& executableDir);

private:
    int usage();
    QTextStream& m_out;
    QTextStream& m_err;
};

} // namespace velmora
