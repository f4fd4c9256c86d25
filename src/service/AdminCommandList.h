#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace velmora {

class AdminContext;

// One velmora-admin command: its name and arguments as the usage shows them, how many arguments it
// takes, and the function that runs it (exit code 0 on success).
struct AdminCommand
{
    QString name;
    QString arguments;
    QString description;
    int minArguments = 0;
    int maxArguments = 0;
    int (*run)(AdminContext& context, const QStringList& arguments) = nullptr;
    // The command makes a program folder named by --dir that does not exist yet.
    bool createsProgramDir = false;
};

// Every command, in the order the usage lists them.
const std::vector<AdminCommand>& adminCommands();

// The commands themselves, grouped by what they work on.
namespace AdminDatabaseCommands {
int init(AdminContext& context, const QStringList& arguments);
int version(AdminContext& context, const QStringList& arguments);
int upgrade(AdminContext& context, const QStringList& arguments);
int check(AdminContext& context, const QStringList& arguments);
} // namespace AdminDatabaseCommands

namespace AdminScriptCommands {
int sql(AdminContext& context, const QStringList& arguments);
int proceduresLoad(AdminContext& context, const QStringList& arguments);
} // namespace AdminScriptCommands

namespace AdminBackupCommands {
int backup(AdminContext& context, const QStringList& arguments);
int restore(AdminContext& context, const QStringList& arguments);
} // namespace AdminBackupCommands

namespace AdminBatchFileCommands {
int batchFiles(AdminContext& context, const QStringList& arguments);
} // namespace AdminBatchFileCommands

namespace AdminBillingCommands {
int batch(AdminContext& context, const QStringList& arguments);
int batchCancel(AdminContext& context, const QStringList& arguments);
} // namespace AdminBillingCommands

namespace AdminInvoiceCommands {
int exportBatch(AdminContext& context, const QStringList& arguments);
int invoice(AdminContext& context, const QStringList& arguments);
int invoiceFile(AdminContext& context, const QStringList& arguments);
} // namespace AdminInvoiceCommands

namespace AdminDemoCommands {
int demo(AdminContext& context, const QStringList& arguments);
} // namespace AdminDemoCommands

} // namespace velmora
