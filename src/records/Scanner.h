#pragma once

#include "data/Result.h"

#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace velmora::records {

// One scanner as the system lists it: the name to open it by and the text the user sees.
struct ScannerDevice
{
    QString name;
    QString label;
};

// The colours a page is scanned in; the numbers are the indexes of the window's colour choice.
enum class ScanMode
{
    Lineart = 0,
    Grey = 1,
    Colour = 2
};

// One setting the device offers, as the settings dialog shows it.
struct ScannerOption
{
    enum class Kind
    {
        Bool,
        Int,
        Real,
        Text
    };
    QString name;
    QString title;
    QString description;
    Kind kind = Kind::Text;
    QStringList choices; // text or number choices; empty when free
    double minimum = 0;  // numbers within a range (maximum > minimum)
    double maximum = 0;
    QVariant value;
};

// What the program asks of a scanner, so that the window and the tests never talk to the driver layer.
// A device is used from one thread at a time; only cancel() may come from another one.
class Scanner
{
public:
    virtual ~Scanner() = default;

    virtual Result<QList<ScannerDevice>> devices() = 0;
    virtual Status open(const QString& deviceName) = 0;
    virtual void close() = 0;
    virtual Status setMode(ScanMode mode) = 0;
    virtual Status setResolution(int dpi) = 0;
    virtual Result<QList<ScannerOption>> options() = 0;
    virtual Status setOption(const QString& name, const QVariant& value) = 0;
    // One page, 24 bits per pixel.
    virtual Result<QImage> acquire() = 0;
    // Stops a running acquire(), which then fails with the cancel message.
    virtual void cancel() = 0;

    static QString cancelledMessage() { return QStringLiteral("Skenování bylo přerušeno."); }
};

} // namespace velmora::records
