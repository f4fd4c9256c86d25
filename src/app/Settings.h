#pragma once

#include "data/Result.h"

#include <QString>
#include <QStringList>

#include <map>
#include <optional>

namespace velmora {

// The settings file "Velmora.INI" in the program folder. A key missing from the file falls back to the
// shipped default settings (the same file as installed), so the code itself carries no defaults of its own.
// Values are taken as written: no escapes, no lists; ";" starts a comment line.
class Settings
{
public:
    explicit Settings(QString path);

    const QString& path() const { return m_path; }
    // Whether the file could be read. A missing file is no error (the shipped defaults apply); a folder,
    // an unreadable file or one that is not UTF-8 text is: its values would silently become the defaults.
    const Status& readStatus() const { return m_readStatus; }
    // The value from the file, else the shipped default, else `fallback`.
    QString value(const QString& section, const QString& key, const QString& fallback = {}) const;
    // The value only when the file itself names the key (the shipped defaults are not consulted).
    QString fileValue(const QString& section, const QString& key) const;
    // The value of the shipped default settings alone.
    QString shippedValue(const QString& section, const QString& key) const;
    // A whole number; garbage or a missing key gives the default.
    int intValue(const QString& section, const QString& key, int fallback) const;

    // Writes one key back to the file, keeping every other line. The program writes only its own
    // sections (the scanner settings); Connect and DB belong to the administrator.
    bool setValue(const QString& section, const QString& key, const QString& value);

    static QString shippedDefaultsPath();

private:
    using Sections = std::map<QString, std::map<QString, QString>>;
    static Sections parse(const QString& text);
    static std::optional<QString> lookup(const Sections& sections, const QString& section, const QString& key);

    QString m_path;
    Status m_readStatus;
    Sections m_file;
    Sections m_defaults;
};

} // namespace velmora
