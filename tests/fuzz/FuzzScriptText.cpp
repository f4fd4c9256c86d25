// SQL script files: decoding (CP1250 or UTF-8) and the statements cut at ";" line ends without comments.
#include "FuzzInput.h"

#include "service/ScriptRunner.h"

#include <QStringList>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace velmora;
    const QString script = ScriptRunner::decode(fuzz::bytes(data, size));
    QString statement;
    for (const QString& line : script.split(QLatin1Char('\n'))) {
        statement += line;
        if (!statement.trimmed().endsWith(QLatin1Char(';')))
            continue;
        ScriptRunner::withoutComments(statement.trimmed());
        statement.clear();
    }
    ScriptRunner::withoutComments(statement);
    return 0;
}
