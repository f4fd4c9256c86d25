/*
 * Drives scanners through the SANE C library behind the Scanner interface. A process-wide counter
 * under a mutex makes the first instance to start call sane_init and the last started instance to
 * be destroyed call sane_exit; each instance counts once, through start(), which devices() and
 * open() call first. An instance holds at most one open device handle, and the setters look an
 * option up by name, check its descriptor's constraint, then write it through writeOption.
 * acquire() reads frames through readPage into one RGB888 image, while cancel() works through
 * atomics so it can act during that read.
 */
#include "records/SaneScanner.h"

#include <sane/sane.h>
#include <sane/saneopts.h>

#include <QByteArray>
#include <QMutex>
#include <QMutexLocker>

#include <cstring>

namespace velmora::records {

namespace {

// SANE is started once per process however many scanners the program holds.
QMutex g_lock;
// Number of instances that have started SANE; read and changed only under g_lock.
int g_users = 0;

SANE_Handle handleOf(void* h)
{
    return static_cast<SANE_Handle>(h);
}

// Turns a SANE status into the message shown to the user; any status not listed, including the
// SANE_STATUS_IO_ERROR that readPage passes for a malformed frame, gets the generic "stopped
// responding" text.
QString failure(SANE_Status status)
{
    switch (status) {
    case SANE_STATUS_CANCELLED:
        return Scanner::cancelledMessage();
    case SANE_STATUS_DEVICE_BUSY:
        return QStringLiteral("Skener je zaneprázdněn, zkuste to za chvíli znovu.");
    case SANE_STATUS_JAMMED:
        return QStringLiteral("Ve skeneru uvízl papír.");
    case SANE_STATUS_NO_DOCS:
        return QStringLiteral("Ve skeneru není žádný dokument.");
    case SANE_STATUS_COVER_OPEN:
        return QStringLiteral("Skener má otevřené víko.");
    case SANE_STATUS_ACCESS_DENIED:
        return QStringLiteral("Ke skeneru nemá program přístup.");
    case SANE_STATUS_NO_MEM:
        return QStringLiteral("Pro skenování není dost paměti.");
    default:
        return QStringLiteral("Skener přestal odpovídat, skenování se nezdařilo.");
    }
}

// The named value among the choices of a string option, compared without regard to case.
QString findChoice(const SANE_Option_Descriptor* d, const QStringList& wanted)
{
    // Only options constrained to a string list offer choices; for any other an empty string comes
    // back, which setMode reports as an unsupported mode.
    if (d->constraint_type != SANE_CONSTRAINT_STRING_LIST)
        return {};
    // The list ends with a null pointer. The device's own spelling of the first of its choices
    // matching any wanted value is returned, so "Color" is written even when "color" was asked
    // for.
    for (const SANE_String_Const* s = d->constraint.string_list; *s; ++s)
        for (const QString& w : wanted)
            if (QString::fromUtf8(*s).compare(w, Qt::CaseInsensitive) == 0)
                return QString::fromUtf8(*s);
    return {};
}

// Whether a number fits the option's constraint, in real units for fixed-point options; an
// unconstrained option accepts anything.
bool allowsNumber(const SANE_Option_Descriptor* d, double value)
{
    const auto toDouble = [d](SANE_Word w) { return d->type == SANE_TYPE_FIXED ? SANE_UNFIX(w) : double(w); };
    switch (d->constraint_type) {
    case SANE_CONSTRAINT_RANGE:
        return value >= toDouble(d->constraint.range->min) && value <= toDouble(d->constraint.range->max);
    case SANE_CONSTRAINT_WORD_LIST:
        // Element 0 of a word list holds the count, so {3, 100, 300, 600} accepts 300 but not 200;
        // the comparison is exact.
        for (SANE_Int i = 1; i <= d->constraint.word_list[0]; ++i)
            if (toDouble(d->constraint.word_list[i]) == value)
                return true;
        return false;
    default:
        return true;
    }
}

} // namespace

SaneScanner::SaneScanner() = default;

SaneScanner::~SaneScanner()
{
    // The handle is closed before the library can be shut down, and only an instance that started
    // SANE gives up its share.
    close();
    if (m_started) {
        QMutexLocker lock(&g_lock);
        if (--g_users == 0)
            sane_exit();
    }
}

// Calling it again on the same instance does nothing. If sane_init fails, neither the counter nor
// m_started changes, so the next call tries again.
Status SaneScanner::start()
{
    if (m_started)
        return {};
    QMutexLocker lock(&g_lock);
    if (g_users == 0) {
        SANE_Int version = 0;
        if (sane_init(&version, nullptr) != SANE_STATUS_GOOD)
            return Status::failure(QStringLiteral("Knihovnu skenerů (SANE) se nepodařilo spustit."));
    }
    ++g_users;
    m_started = true;
    return {};
}

Result<QList<ScannerDevice>> SaneScanner::devices()
{
    if (Status s = start(); !s)
        return s;
    const SANE_Device** list = nullptr;
    // SANE_FALSE asks for network devices as well as local ones.
    if (sane_get_devices(&list, SANE_FALSE) != SANE_STATUS_GOOD)
        return Result<QList<ScannerDevice>>::failure(QStringLiteral("Seznam skenerů se nepodařilo načíst."));
    QList<ScannerDevice> found;
    // The list ends with a null pointer; each device is labelled "vendor model (name)" and keeps
    // its SANE name for open().
    for (const SANE_Device** d = list; d && *d; ++d) {
        const QString name = QString::fromUtf8((*d)->name);
        found.append({name, QStringLiteral("%1 %2 (%3)")
                                .arg(QString::fromUtf8((*d)->vendor), QString::fromUtf8((*d)->model), name)});
    }
    return found;
}

Status SaneScanner::open(const QString& deviceName)
{
    // Asking again for the open device keeps its handle and so the options already set on it.
    if (m_handle && deviceName == m_device)
        return {};
    // Any other device open before is closed first; if sane_open then fails, none stays open.
    close();
    if (Status s = start(); !s)
        return s;
    SANE_Handle h = nullptr;
    const SANE_Status status = sane_open(deviceName.toUtf8().constData(), &h);
    if (status != SANE_STATUS_GOOD)
        return Status::failure(
            QStringLiteral("Skener „%1“ se nepodařilo otevřít: %2").arg(deviceName, failure(status)));
    m_handle = h;
    m_device = deviceName;
    return {};
}

void SaneScanner::close()
{
    if (!m_handle)
        return;
    sane_close(handleOf(m_handle));
    // Clearing the name as well makes a later open() of the same device go through sane_open
    // again.
    m_handle = nullptr;
    m_device.clear();
}

int SaneScanner::optionIndex(const QString& name) const
{
    const QByteArray wanted = name.toUtf8();
    // Option 0 of a SANE device is the count of options, so the search starts at 1 and ends at the
    // first missing descriptor, giving -1 when no option has the name.
    for (SANE_Int i = 1;; ++i) {
        const SANE_Option_Descriptor* d = sane_get_option_descriptor(handleOf(m_handle), i);
        if (!d)
            return -1;
        if (d->name && wanted == d->name)
            return i;
    }
}

Status SaneScanner::writeOption(int index, const QVariant& value)
{
    // Expects an open handle and a valid index, which every caller has checked already.
    const SANE_Option_Descriptor* d = sane_get_option_descriptor(handleOf(m_handle), index);
    const QString name = QString::fromUtf8(d->name);
    if (!SANE_OPTION_IS_ACTIVE(d->cap) || !SANE_OPTION_IS_SETTABLE(d->cap))
        return Status::failure(QStringLiteral("Nastavení „%1“ teď skener nepřijímá.").arg(name));
    // Starts as a refusal so that any other option type (button, group) is reported as refused.
    SANE_Status status = SANE_STATUS_INVAL;
    switch (d->type) {
    case SANE_TYPE_BOOL: {
        SANE_Word w = value.toBool() ? SANE_TRUE : SANE_FALSE;
        status = sane_control_option(handleOf(m_handle), index, SANE_ACTION_SET_VALUE, &w, nullptr);
        break;
    }
    case SANE_TYPE_INT:
    case SANE_TYPE_FIXED: {
        const double number = value.toDouble();
        if (!allowsNumber(d, number))
            return Status::failure(
                QStringLiteral("Hodnotu %1 skener pro „%2“ nepodporuje.").arg(number).arg(name));
        // An option of several values (a gamma table) takes the number in each of them.
        QList<SANE_Word> words(qMax<int>(1, d->size / int(sizeof(SANE_Word))),
                               d->type == SANE_TYPE_FIXED ? SANE_FIX(number) : SANE_Word(number));
        status = sane_control_option(handleOf(m_handle), index, SANE_ACTION_SET_VALUE, words.data(), nullptr);
        break;
    }
    case SANE_TYPE_STRING: {
        QByteArray text = value.toString().toUtf8();
        // The size includes the terminating zero, so an option of size 32 takes at most 31 bytes
        // of text.
        if (text.size() >= d->size)
            return Status::failure(QStringLiteral("Hodnota pro „%1“ je příliš dlouhá.").arg(name));
        // Padded with zeros to the full option size, so the buffer handed to the backend is
        // exactly as long as the descriptor says.
        text.resize(d->size, '\0');
        status = sane_control_option(handleOf(m_handle), index, SANE_ACTION_SET_VALUE, text.data(), nullptr);
        break;
    }
    default:
        break;
    }
    if (status != SANE_STATUS_GOOD)
        return Status::failure(QStringLiteral("Nastavení „%1“ skener odmítl.").arg(name));
    return {};
}

Status SaneScanner::setOption(const QString& name, const QVariant& value)
{
    if (!m_handle)
        return Status::failure(QStringLiteral("Skener není otevřen."));
    const int index = optionIndex(name);
    if (index < 0)
        return Status::failure(QStringLiteral("Skener nemá nastavení „%1“.").arg(name));
    return writeOption(index, value);
}

Status SaneScanner::setMode(ScanMode mode)
{
    if (!m_handle)
        return Status::failure(QStringLiteral("Skener není otevřen."));
    static const QStringList lineart{QString::fromLatin1(SANE_VALUE_SCAN_MODE_LINEART)};
    static const QStringList grey{QString::fromLatin1(SANE_VALUE_SCAN_MODE_GRAY)};
    static const QStringList colour{QString::fromLatin1(SANE_VALUE_SCAN_MODE_COLOR)};
    const int index = optionIndex(QString::fromLatin1(SANE_NAME_SCAN_MODE));
    // A device without a mode option and one without a matching choice both end with an empty
    // choice.
    const QString choice = index < 0 ? QString()
                                     : findChoice(sane_get_option_descriptor(handleOf(m_handle), index),
                                                  mode == ScanMode::Lineart ? lineart
                                                  : mode == ScanMode::Grey  ? grey
                                                                            : colour);
    if (choice.isEmpty()) {
        // Indexed by the mode's integer value, in the order lineart, grey, colour.
        static const char* const names[] = {"černobíle", "v odstínech šedi", "barevně"};
        return Status::failure(
            QStringLiteral("Tento skener neumí skenovat %1.").arg(QString::fromUtf8(names[int(mode)])));
    }
    return writeOption(index, choice);
}

Status SaneScanner::setResolution(int dpi)
{
    if (!m_handle)
        return Status::failure(QStringLiteral("Skener není otevřen."));
    const int index = optionIndex(QString::fromLatin1(SANE_NAME_SCAN_RESOLUTION));
    // Checked here so that the refusal names the DPI; writeOption checks the constraint again.
    if (index < 0 || !allowsNumber(sane_get_option_descriptor(handleOf(m_handle), index), dpi))
        return Status::failure(QStringLiteral("Tento skener neumí rozlišení %1 DPI.").arg(dpi));
    return writeOption(index, dpi);
}

Result<QList<ScannerOption>> SaneScanner::options()
{
    if (!m_handle)
        return Result<QList<ScannerOption>>::failure(QStringLiteral("Skener není otevřen."));
    QList<ScannerOption> found;
    for (SANE_Int i = 1;; ++i) {
        const SANE_Option_Descriptor* d = sane_get_option_descriptor(handleOf(m_handle), i);
        if (!d)
            break;
        // Unnamed, inactive and read-only options are left out of the list.
        if (!d->name || !*d->name || !SANE_OPTION_IS_ACTIVE(d->cap) || !SANE_OPTION_IS_SETTABLE(d->cap))
            continue;
        ScannerOption o;
        o.name = QString::fromUtf8(d->name);
        o.title = QString::fromUtf8(d->title ? d->title : d->name);
        o.description = QString::fromUtf8(d->desc ? d->desc : "");
        // At least one word long, as reading a scalar option writes a whole word.
        QByteArray buffer(qMax<int>(d->size, int(sizeof(SANE_Word))), '\0');
        if (d->type == SANE_TYPE_BOOL || d->type == SANE_TYPE_INT || d->type == SANE_TYPE_FIXED) {
            if (d->size > SANE_Int(sizeof(SANE_Word)))
                continue; // tables of values have no place in a simple dialog
            if (sane_control_option(handleOf(m_handle), i, SANE_ACTION_GET_VALUE, buffer.data(), nullptr) !=
                SANE_STATUS_GOOD)
                continue;
            SANE_Word w = 0;
            // Copies the first word out of the byte buffer.
            std::memcpy(&w, buffer.constData(), sizeof w);
            const auto toNumber = [d](SANE_Word v) {
                return d->type == SANE_TYPE_FIXED ? SANE_UNFIX(v) : double(v);
            };
            if (d->type == SANE_TYPE_BOOL) {
                o.kind = ScannerOption::Kind::Bool;
                o.value = w == SANE_TRUE;
            } else {
                o.kind = d->type == SANE_TYPE_FIXED ? ScannerOption::Kind::Real : ScannerOption::Kind::Int;
                o.value = toNumber(w);
                if (d->constraint_type == SANE_CONSTRAINT_RANGE) {
                    o.minimum = toNumber(d->constraint.range->min);
                    o.maximum = toNumber(d->constraint.range->max);
                } else if (d->constraint_type == SANE_CONSTRAINT_WORD_LIST) {
                    // Element 0 of the word list is the count, as in allowsNumber.
                    for (SANE_Int k = 1; k <= d->constraint.word_list[0]; ++k)
                        o.choices << QString::number(toNumber(d->constraint.word_list[k]));
                }
            }
        } else if (d->type == SANE_TYPE_STRING) {
            if (sane_control_option(handleOf(m_handle), i, SANE_ACTION_GET_VALUE, buffer.data(), nullptr) !=
                SANE_STATUS_GOOD)
                continue;
            o.kind = ScannerOption::Kind::Text;
            // Reads up to the terminating zero that the backend wrote inside the buffer.
            o.value = QString::fromUtf8(buffer.constData());
            if (d->constraint_type == SANE_CONSTRAINT_STRING_LIST)
                for (const SANE_String_Const* s = d->constraint.string_list; *s; ++s)
                    o.choices << QString::fromUtf8(*s);
        } else {
            continue; // buttons and groups
        }
        found.append(o);
    }
    return found;
}

Result<QImage> SaneScanner::acquire()
{
    if (!m_handle)
        return Result<QImage>::failure(QStringLiteral("Skener není otevřen."));
    // Publishing the handle lets cancel() stop the read while it blocks in the library.
    m_scanning = m_handle;
    // A cancel that came before the reading began stops it as well as one that comes during it.
    Result<QImage> page = m_cancelled ? Result<QImage>::failure(cancelledMessage()) : readPage();
    m_scanning = nullptr;
    // sane_cancel is called after every acquisition, whether it ended at the end of data, in an
    // error or by cancelling.
    sane_cancel(handleOf(m_handle)); // ends the acquisition however it went
    // Resets the flag for the next scan, and a cancel that arrived during the read wins even over
    // a page read in full.
    if (m_cancelled.exchange(false))
        return Result<QImage>::failure(cancelledMessage());
    return page;
}

// Reads frames until one is marked last. A device sending red, green and blue as separate frames
// fills one channel of the same image per frame; the image takes its size from the first frame,
// and later frames are clipped to it.
Result<QImage> SaneScanner::readPage()
{
    SANE_Handle h = handleOf(m_handle);
    QImage image;
    for (bool last = false; !last;) {
        SANE_Status status = sane_start(h);
        if (status != SANE_STATUS_GOOD)
            return Result<QImage>::failure(failure(status));
        SANE_Parameters p{};
        status = sane_get_parameters(h, &p);
        if (status != SANE_STATUS_GOOD)
            return Result<QImage>::failure(failure(status));
        QByteArray data;
        // One 64 KiB buffer is reused for every read; data grows until the backend reports the end
        // of the frame.
        QByteArray chunk(64 * 1024, '\0');
        for (;;) {
            SANE_Int length = 0;
            status =
                sane_read(h, reinterpret_cast<SANE_Byte*>(chunk.data()), SANE_Int(chunk.size()), &length);
            if (status == SANE_STATUS_EOF)
                break;
            if (status != SANE_STATUS_GOOD)
                return Result<QImage>::failure(failure(status));
            data.append(chunk.constData(), length);
        }
        last = p.last_frame;
        if (p.bytes_per_line <= 0 || p.pixels_per_line <= 0)
            return Result<QImage>::failure(failure(SANE_STATUS_IO_ERROR));
        // The line count comes from the bytes received, not from the parameters, which may not
        // know it in advance: 2,550,000 bytes at 2,550 bytes per line give 1,000 lines, and a
        // trailing partial line is dropped.
        const int lines = int(data.size() / p.bytes_per_line);
        if (lines <= 0)
            return Result<QImage>::failure(failure(SANE_STATUS_IO_ERROR));
        if (image.isNull()) {
            image = QImage(p.pixels_per_line, lines, QImage::Format_RGB888);
            // White fill keeps white whatever a shorter later frame does not cover.
            image.fill(Qt::white);
        }
        const int width = qMin(image.width(), p.pixels_per_line);
        const int height = qMin(image.height(), lines);
        const int samples = p.format == SANE_FRAME_RGB ? 3 : 1;
        // A sample as a byte: 16-bit samples come in the host's order, 1-bit ones mean black.
        const auto sample = [&](const uchar* line, int index) -> uchar {
            // Depth 1 packs eight pixels per byte, highest bit first; for index 10 that is byte 1,
            // mask 0x20, and a set bit gives black (0).
            if (p.depth == 1)
                return (line[index / 8] & (0x80 >> (index % 8))) ? 0 : 255;
            // 16-bit samples keep their high byte: 0xABCD becomes 0xAB.
            if (p.depth == 16) {
                quint16 v = 0;
                std::memcpy(&v, line + 2 * index, 2);
                return uchar(v >> 8);
            }
            return line[index];
        };
        for (int y = 0; y < height; ++y) {
            const auto* line =
                reinterpret_cast<const uchar*>(data.constData()) + qsizetype(y) * p.bytes_per_line;
            uchar* out = image.scanLine(y);
            for (int x = 0; x < width; ++x) {
                switch (p.format) {
                case SANE_FRAME_RGB:
                    for (int c = 0; c < 3; ++c)
                        out[3 * x + c] = sample(line, samples * x + c);
                    break;
                case SANE_FRAME_RED:
                case SANE_FRAME_GREEN:
                case SANE_FRAME_BLUE:
                    // SANE numbers the red, green and blue frames one after another, so the
                    // difference from red is the channel: 0, 1 or 2.
                    out[3 * x + (p.format - SANE_FRAME_RED)] = sample(line, x);
                    break;
                default:
                    // A grey frame writes the same value into all three channels.
                    out[3 * x] = out[3 * x + 1] = out[3 * x + 2] = sample(line, x);
                    break;
                }
            }
        }
    }
    return image;
}

void SaneScanner::cancel()
{
    // The flag is set first, so a cancel made before acquire() starts reading is still seen there.
    m_cancelled = true;
    // Null when no acquisition is running, and then only the flag is left for the next acquire().
    if (void* h = m_scanning.load())
        sane_cancel(handleOf(h));
}

} // namespace velmora::records
