/*
 * Names, writes and reads the scanned documents of one patient and referral in a documents folder.
 * A file name is the zero-padded patient and referral ids, the user's name and an optional page,
 * ending in ".vmg" for a JPEG image or ".vmf" for a copied PDF; target() checks a name before
 * filePath() builds it, and kindOf and nameOf read the pattern back. Writes go through QSaveFile
 * and refuse an existing file unless replacing is allowed. printTarget places an image on a
 * printed page inside 50-pixel margins.
 */
#include "records/ScanDocuments.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QPdfDocument>
#include <QRegularExpression>
#include <QSaveFile>

namespace velmora::records {

namespace {

QString withoutSpaces(const QString& text)
{
    // Only plain spaces are removed; used for the emptiness check of a name and for the page.
    return QString(text).remove(QLatin1Char(' '));
}

// The name becomes part of a file name: it must not lead out of the documents folder nor hide
// characters the user cannot see.
bool staysInFolder(const QString& name)
{
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
        name.contains(QLatin1String("..")))
        return false;
    for (const QChar c : name)
        if (c.category() == QChar::Other_Control)
            return false;
    return true;
}

Status refuseExisting(const QString& path, bool replace)
{
    if (!replace && QFileInfo::exists(path))
        return Status::failure(ScanDocuments::existsMessage());
    return {};
}

// Commit moves the finished temporary file onto the target, so a failure leaves any earlier file
// at the path as it was.
Status commit(QSaveFile& file, const QString& path)
{
    if (!file.commit())
        return Status::failure(QStringLiteral("Soubor %1 nelze uložit: %2").arg(path, file.errorString()));
    return {};
}

} // namespace

ScanDocuments::ScanDocuments(QString folder, int patientId, int referralId)
    : m_folder(std::move(folder)), m_patientId(patientId), m_referralId(referralId)
{
}

QString ScanDocuments::prefix() const
{
    // Patient 42 and referral 315 give "000042_0000315".
    return QStringLiteral("%1_%2")
        .arg(m_patientId, 6, 10, QLatin1Char('0'))
        .arg(m_referralId, 7, 10, QLatin1Char('0'));
}

QString ScanDocuments::existsMessage()
{
    return QStringLiteral("Soubor tohoto jména již existuje.");
}

QString ScanDocuments::filePath(const QString& name, const QString& page, bool pdf) const
{
    QString file = prefix() + QLatin1Char('_') + name;
    // Only a page of one to three characters is added, zero-padded: name "zprava" and page "2"
    // give "000042_0000315_zprava_002.vmg", while page "1234" adds nothing.
    if (!page.isEmpty() && page.size() < 4)
        file += QLatin1Char('_') + page.rightJustified(3, QLatin1Char('0'));
    file += pdf ? QLatin1String(".vmf") : QLatin1String(".vmg");
    return QDir(m_folder).filePath(file);
}

Result<QString> ScanDocuments::target(const QString& name, const QString& page, bool pdf) const
{
    // A name of spaces alone is refused, but the name used keeps its spaces.
    if (withoutSpaces(name).isEmpty())
        return Result<QString>::failure(QStringLiteral("Název souboru musí být zadán"));
    if (!staysInFolder(name))
        return Result<QString>::failure(
            QStringLiteral("Název souboru nesmí obsahovat lomítka, dvě tečky za sebou ani řídicí znaky."));
    const QString p = withoutSpaces(page);
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    // After its spaces are removed the page must be all digits; an empty page is allowed and gives
    // a file without a page.
    if (!p.isEmpty() && !digits.match(p).hasMatch())
        return Result<QString>::failure(QStringLiteral("Číslo strany je chybně zadané."));
    return filePath(name, p, pdf);
}

QString ScanDocuments::filter() const
{
    // Without a referral (id 0) the filter matches the patient prefix alone, e.g. "Pacient
    // (000042*.vm?)", and so every referral of the patient.
    if (m_referralId != 0)
        return QStringLiteral("Pacient+Žádanka (%1*.vm?)").arg(prefix());
    return QStringLiteral("Pacient (%1*.vm?)").arg(m_patientId, 6, 10, QLatin1Char('0'));
}

QString ScanDocuments::importFilter()
{
    return QStringLiteral("Externí soubory (*.pdf *.jpg *.jpeg)");
}

ScanDocuments::Kind ScanDocuments::kindOf(const QString& path)
{
    // The three characters after the first dot of the file name decide; anything else is an image.
    const QString file = QFileInfo(path).fileName();
    const qsizetype dot = file.indexOf(QLatin1Char('.'));
    // Only three characters are taken, so "a.pdf" gives Pdf, "x.vmf" gives Copy, and ".vmg",
    // ".jpg" or a name without a dot give Image.
    const QString kind = dot < 0 ? QString() : file.mid(dot + 1, 3).toUpper();
    if (kind == QLatin1String("PDF"))
        return Kind::Pdf;
    if (kind == QLatin1String("VMF"))
        return Kind::Copy;
    return Kind::Image;
}

ScanDocuments::Name ScanDocuments::nameOf(const QString& path)
{
    // patient_referral_name[_page].kind; read from the file name alone, so the folder may hold any
    // dots and underscores.
    QString rest = QFileInfo(path).fileName();
    // Everything from the first dot of the file name on is dropped.
    rest = rest.left(rest.indexOf(QLatin1Char('.')));
    for (int i = 0; i < 2; ++i) {
        const qsizetype cut = rest.indexOf(QLatin1Char('_'));
        // An external PDF, or a name with fewer than two underscores, gives an empty Name with
        // known false.
        if (cut < 0 || kindOf(path) == Kind::Pdf)
            return {};
        rest = rest.mid(cut + 1);
    }
    const qsizetype cut = rest.indexOf(QLatin1Char('_'));
    if (cut < 0)
        return {rest, {}, true};
    // "000042_0000315_zprava_002.vmg" gives name "zprava" and page "002"; without a third
    // underscore the page is empty.
    return {rest.left(cut), rest.mid(cut + 1), true};
}

QString ScanDocuments::nextPage(const QString& page)
{
    // "002" gives "3"; text that is not a number parses as 0 and gives "1".
    return QString::number(withoutSpaces(page).toLongLong() + 1);
}

Status ScanDocuments::saveImage(const QImage& image, const QString& path, bool replace)
{
    if (Status s = refuseExisting(path, replace); !s)
        return s;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return Status::failure(QStringLiteral("Soubor %1 nelze uložit: %2").arg(path, file.errorString()));
    QImageWriter writer(&file, "jpeg");
    // Stored as JPEG at quality 50 whatever the extension, converted to RGB888 first so no alpha
    // channel is written.
    writer.setQuality(50);
    if (!writer.write(image.convertToFormat(QImage::Format_RGB888))) {
        // Cancelled so the later commit cannot replace the target with a half-written file.
        file.cancelWriting();
        return Status::failure(
            QStringLiteral("Obrázek se nepodařilo uložit do %1: %2").arg(path, writer.errorString()));
    }
    return commit(file, path);
}

Status ScanDocuments::copyPdf(const QString& source, const QString& path, bool replace)
{
    // When source and target are the same existing file, nothing is copied and the save counts as
    // done.
    if (QFileInfo(source).canonicalFilePath() == QFileInfo(path).canonicalFilePath())
        return {}; // saved again under its own name
    if (Status s = refuseExisting(path, replace); !s)
        return s;
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return Status::failure(QStringLiteral("Soubor %1 nelze přečíst: %2").arg(source, in.errorString()));
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return Status::failure(QStringLiteral("Soubor %1 nelze uložit: %2").arg(path, out.errorString()));
    while (!in.atEnd()) {
        const QByteArray chunk = in.read(1 << 20);
        // Copies in 1 MiB chunks; an empty read before the end or a short write discards the copy.
        if (chunk.isEmpty() || out.write(chunk) != chunk.size()) {
            out.cancelWriting();
            return Status::failure(QStringLiteral("Soubor %1 nelze zkopírovat do %2.").arg(source, path));
        }
    }
    return commit(out, path);
}

Result<QImage> ScanDocuments::readImage(const QString& path)
{
    QImageReader reader(path, "jpeg");
    // The content is always decoded as JPEG whatever the extension, so ".vmg" files are read as
    // well as imported ".jpg" ones.
    reader.setDecideFormatFromContent(false);
    const QImage image = reader.read();
    if (image.isNull())
        return Result<QImage>::failure(
            QStringLiteral("Soubor %1 není obrázek JPEG nebo je poškozený, nelze jej zobrazit.").arg(path));
    return image.convertToFormat(QImage::Format_RGB888);
}

Status ScanDocuments::checkPdf(const QString& path)
{
    QPdfDocument document;
    // A document without pages is refused as well as one that fails to load.
    if (document.load(path) != QPdfDocument::Error::None || document.pageCount() < 1)
        return Status::failure(
            QStringLiteral("Soubor %1 není dokument PDF nebo je poškozený, nelze jej zobrazit.").arg(path));
    return {};
}

Result<QRect> ScanDocuments::printTarget(QSize image, QSize page, bool fit)
{
    // The page must exceed the image by 100 pixels each way, even when fitting would shrink it.
    if (page.width() < image.width() + 100 || page.height() < image.height() + 100)
        return Result<QRect>::failure(
            QStringLiteral("Tak velký obrázek zatím neumím vytisknout.\nZkuste přes Windows."));
    QSize size = image;
    if (fit) {
        // Image 1000×800 on page 4960×7016: scale min(4860/1000, 6916/800) = 4.86, giving
        // 4860×3888 at (50, 50).
        const double scale =
            qMin(double(page.width() - 100) / image.width(), double(page.height() - 100) / image.height());
        size = QSize(int(image.width() * scale), int(image.height() * scale));
    }
    return QRect(QPoint(50, 50), size);
}

} // namespace velmora::records
