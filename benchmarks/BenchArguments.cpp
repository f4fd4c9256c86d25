/*
 * Sorts a benchmark's words in one pass into option pairs, at most one host:port server and at
 * most one count. number checks both the count range and the port. Any word that fits nowhere, a
 * repeated server or count, or an option with no value ends the parse with a reason on stderr.
 */
#include "BenchArguments.h"

#include <cstdio>

namespace velmora::bench {

std::optional<int> number(const QString& text, int low, int high)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < low || value > high)
        return std::nullopt;
    return value;
}

std::optional<Arguments> readArguments(const QStringList& args, int fallback, int low, int high,
                                       QStringList* options)
{
    Arguments result{fallback, {}};
    bool counted = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        // Without an options list a "--" word is not an option: it fails below as a count, or as a
        // server if it holds a colon.
        if (a.startsWith(QLatin1String("--")) && options) {
            if (i + 1 >= args.size()) {
                std::fprintf(stderr, "%s takes a value\n", qPrintable(a));
                return std::nullopt;
            }
            *options << a << args[++i];
        } else if (a.contains(QLatin1Char(':'))) {
            if (!result.server.isEmpty() || a.section(QLatin1Char(':'), 0, 0).isEmpty() ||
                !number(a.section(QLatin1Char(':'), 1), 1, 65535)) {
                std::fprintf(stderr, "the server is one host:port, e.g. 127.0.0.1:54329\n");
                return std::nullopt;
            }
            result.server = a;
        } else {
            const auto count = number(a, low, high);
            if (counted || !count) {
                std::fprintf(stderr, "the count is one whole number from %d to %d\n", low, high);
                return std::nullopt;
            }
            result.count = *count;
            counted = true;
        }
    }
    return result;
}

} // namespace velmora::bench
