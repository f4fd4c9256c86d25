#pragma once

#include "app/Settings.h"

#include <QSize>
#include <QString>

namespace velmora::records {

// The scanning window's own section "Scanner" of the settings file: the chosen scanner, colour,
// resolution, whether the settings dialog comes first, the window size and the documents folders.
class ScannerSettings
{
public:
    explicit ScannerSettings(const QString& programDir);

    // On first use (no colour written yet) the documents folder is created and the defaults written.
    Status applyFirstUse();

    // The chosen scanner's index in the list; the last one when none was chosen yet.
    int source(int deviceCount) const;
    int colour() const;
    int dpiIndex() const;
    bool showUi() const;
    QSize windowSize() const;
    QString folder() const;
    QString externalFolder() const;

    // After a finished scan.
    void remember(int source, int colour, int dpiIndex, bool showUi);
    void setWindowSize(QSize size);
    void setExternalFolder(const QString& folder);

    // 0, 1, 2 -> 150, 300, 600 dots per inch.
    static int dpiOf(int index);

private:
    QString defaultFolder() const;
    void write(const char* key, const QString& value);

    QString m_programDir;
    Settings m_settings;
};

} // namespace velmora::records
