/*
 * Reads an INI-style settings file together with the shipped defaults file and writes single keys
 * back. The constructor parses both into section-to-key-to-value maps with lower-cased names.
 * value looks in the file, then the defaults, then the fallback; fileValue and shippedValue each
 * look at one source only. setValue edits the file's text line by line, so comments and layout
 * survive, writes it through QSaveFile and parses it again. A file that could not be read blocks
 * every write.
 */
#include "app/Settings.h"

#include "app/ShippedFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

#include <optional>

namespace velmora {

namespace {

QString readText(const QString& path, Status* status = nullptr)
{
    // Records the reason only when the caller asked for a status, and returns empty text so that
    // parsing yields no sections.
    auto refuse = [&](const QString& reason) {
        if (status)
            *status = Status::failure(QStringLiteral("Soubor nastavení %1 nelze přečíst: %2").arg(path, reason));
        return QString();
    };
    const QFileInfo info(path);
    // A missing file is not an error: it reads as empty, and any status is left as it was.
    if (!info.exists())
        return {};
    if (info.isDir())
        return refuse(QStringLiteral("je to složka."));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return refuse(file.errorString());
    const QByteArray bytes = file.readAll();
    // A NUL byte means a binary file or UTF-16 text: no line of it would be read as written.
    if (bytes.contains('\0'))
        return refuse(QStringLiteral("není to textový soubor v kódování UTF-8."));
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        return refuse(QStringLiteral("není to textový soubor v kódování UTF-8."));
    // A leading byte order mark is dropped so that the first line parses as written.
    return text.startsWith(QChar(0xFEFF)) ? text.mid(1) : text;
}

} // namespace

// The shipped defaults are read without a status: if they cannot be read, there are simply no
// defaults.
Settings::Settings(QString path) : m_path(std::move(path)), m_defaults(parse(readText(shippedDefaultsPath())))
{
    m_file = parse(readText(m_path, &m_readStatus));
}

QString Settings::shippedDefaultsPath()
{
    return ShippedFiles::path(QStringLiteral("Velmora.INI"));
}

Settings::Sections Settings::parse(const QString& text)
{
    Sections sections;
    QString current;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (QString line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char(';')) || trimmed.startsWith(QLatin1Char('#')))
            continue;
        if (trimmed.startsWith(QLatin1Char('[')) && trimmed.endsWith(QLatin1Char(']'))) {
            // Section names are lower-cased; keys before any header land in the section with an
            // empty name.
            current = trimmed.mid(1, trimmed.size() - 2).trimmed().toLower();
            continue;
        }
        // Values keep their blanks, and callers trim where needed: "  Psw = x" stores key "psw"
        // with value " x". A line without "=" or starting with it is skipped, and a later
        // duplicate key overwrites an earlier one.
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        // Key names are matched without regard to case, as the Windows settings API does.
        sections[current][line.left(eq).trimmed().toLower()] = line.mid(eq + 1);
    }
    return sections;
}

std::optional<QString> Settings::lookup(const Sections& sections, const QString& section, const QString& key)
{
    const auto s = sections.find(section.toLower());
    if (s == sections.end())
        return std::nullopt;
    const auto k = s->second.find(key.toLower());
    if (k == s->second.end())
        return std::nullopt;
    return k->second;
}

QString Settings::value(const QString& section, const QString& key, const QString& fallback) const
{
    if (auto v = lookup(m_file, section, key))
        return *v;
    if (auto v = lookup(m_defaults, section, key))
        return *v;
    return fallback;
}

QString Settings::fileValue(const QString& section, const QString& key) const
{
    return lookup(m_file, section, key).value_or(QString());
}

QString Settings::shippedValue(const QString& section, const QString& key) const
{
    return lookup(m_defaults, section, key).value_or(QString());
}

int Settings::intValue(const QString& section, const QString& key, int fallback) const
{
    bool ok = false;
    // " 12 " reads as 12; a blank or non-numeric value gives the fallback.
    const int number = value(section, key).trimmed().toInt(&ok);
    return ok ? number : fallback;
}

bool Settings::setValue(const QString& section, const QString& key, const QString& value)
{
    // Rewriting a file that could not be read would lose it.
    if (!m_readStatus)
        return false;
    // The raw text is edited rather than the parsed maps, so comments survive. The empty element
    // after the final newline is dropped here and added back when writing.
    QStringList lines = readText(m_path).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    qsizetype sectionStart = -1;
    qsizetype insertAt = -1;
    bool written = false;
    // insertAt follows the last non-blank line of the section: for "[Connect]", "Engine=x", "",
    // "[Other]" a new key goes right after Engine=x. The scan stops at the next header or the
    // first matching key, whose text after "=" is replaced.
    for (qsizetype i = 0; i < lines.size() && !written; ++i) {
        const QString trimmed = lines[i].trimmed();
        if (trimmed.startsWith(QLatin1Char('[')) && trimmed.endsWith(QLatin1Char(']'))) {
            if (sectionStart >= 0)
                break;
            if (trimmed.mid(1, trimmed.size() - 2).trimmed().compare(section, Qt::CaseInsensitive) == 0) {
                sectionStart = i;
                insertAt = i + 1;
            }
            continue;
        }
        if (sectionStart < 0)
            continue;
        if (!trimmed.isEmpty())
            insertAt = i + 1;
        const qsizetype eq = lines[i].indexOf(QLatin1Char('='));
        if (eq > 0 && lines[i].left(eq).trimmed().compare(key, Qt::CaseInsensitive) == 0) {
            lines[i] = lines[i].left(eq + 1) + value;
            written = true;
        }
    }
    if (!written) {
        if (sectionStart < 0) {
            // A missing section is appended after a blank line, with the key as its only entry.
            lines << QString() << QLatin1Char('[') + section + QLatin1Char(']');
            insertAt = lines.size();
        }
        lines.insert(insertAt, key + QLatin1Char('=') + value);
    }
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // The file holds the connection's logins: its owner's alone, whatever it was before.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write((lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    // QSaveFile replaces the file only when everything was written; otherwise the old file stays.
    if (!file.commit())
        return false;
    // Parsed again so that value sees the change at once.
    m_file = parse(readText(m_path));
    return true;
}

} // namespace velmora
