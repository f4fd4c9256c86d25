/*
 * Reads and writes the scanner window's keys in the "Scanner" section of the settings file in the
 * program folder, and bounds each value it reads to what the window can use. A missing Color key
 * marks the first use; applyFirstUse then creates the documents folder and copies the shipped
 * defaults into the file.
 */
#include "records/ScannerSettings.h"

#include <QDir>

namespace velmora::records {

namespace {

const QString section = QStringLiteral("Scanner");

QString key(const char* name)
{
    return QString::fromLatin1(name);
}

QString flag(bool value)
{
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

} // namespace

ScannerSettings::ScannerSettings(const QString& programDir)
    : m_programDir(programDir), m_settings(QDir(programDir).filePath(QStringLiteral("Velmora.INI")))
{
}

QString ScannerSettings::defaultFolder() const
{
    return QDir(m_programDir).filePath(QStringLiteral("Skener")) + QLatin1Char('/');
}

// Every write goes to the "Scanner" section and stores the value as text.
void ScannerSettings::write(const char* name, const QString& value)
{
    m_settings.setValue(section, key(name), value);
}

Status ScannerSettings::applyFirstUse()
{
    // A colour already in the file means setup was done, so later starts leave the user's values
    // alone.
    if (!m_settings.fileValue(section, key("Color")).isEmpty())
        return {};
    // The folder comes first: if it cannot be created, nothing is written, so the next start tries
    // the whole setup again.
    if (!QDir().mkpath(defaultFolder()))
        return Status::failure(QStringLiteral("Složku dokumentů %1 nelze vytvořit.").arg(defaultFolder()));
    for (const char* name : {"Color", "DPI", "ShowUI", "Width", "Height"})
        write(name, m_settings.shippedValue(section, key(name)));
    write("Path", defaultFolder());
    return {};
}

int ScannerSettings::source(int deviceCount) const
{
    // With no stored choice the last device is taken: three devices give index 2, and no device
    // gives -1.
    return m_settings.intValue(section, key("Typ"), deviceCount - 1);
}

int ScannerSettings::colour() const
{
    // A value outside 0 to 2 is pulled back in, so a stored 5 reads as 2; a missing value also
    // reads as 2.
    return qBound(0, m_settings.intValue(section, key("Color"), 2), 2);
}

int ScannerSettings::dpiIndex() const
{
    // A missing value gives index 1, which dpiOf turns into 300 dots per inch.
    return qBound(0, m_settings.intValue(section, key("DPI"), 1), 2);
}

bool ScannerSettings::showUi() const
{
    // Only the text "True", in any letter case, counts as on; that is the form flag() writes.
    return m_settings.value(section, key("ShowUI")).compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
}

QSize ScannerSettings::windowSize() const
{
    // The width never drops below 578, even when a smaller value is stored.
    return {qMax(578, m_settings.intValue(section, key("Width"), 578)),
            m_settings.intValue(section, key("Height"), 500)};
}

QString ScannerSettings::folder() const
{
    return m_settings.value(section, key("Path"), defaultFolder());
}

QString ScannerSettings::externalFolder() const
{
    return m_settings.value(section, key("ExtFile"), QDir::homePath());
}

void ScannerSettings::remember(int source, int colour, int dpiIndex, bool showUi)
{
    write("Typ", QString::number(source));
    write("Color", QString::number(colour));
    write("DPI", QString::number(dpiIndex));
    write("ShowUI", flag(showUi));
}

void ScannerSettings::setWindowSize(QSize size)
{
    write("Width", QString::number(size.width()));
    write("Height", QString::number(size.height()));
}

void ScannerSettings::setExternalFolder(const QString& folder)
{
    write("ExtFile", folder);
}

int ScannerSettings::dpiOf(int index)
{
    static const int dpi[] = {150, 300, 600};
    // The index is bounded first: -1 gives 150 and 7 gives 600.
    return dpi[qBound(0, index, 2)];
}

} // namespace velmora::records
