/*
 * Tests scanning through SANE's test backend, the file names ScanDocuments builds and reads back,
 * the checks on imported PDF and JPEG files, saving, printing and the scanner section of the
 * settings file. The fixture gives each test a fresh temporary folder and a ScanDocuments for
 * patient 123 and referral 4567, which is why names start with 000123_0004567. Tests that reach a
 * scanner first create a SaneTestBackend, so SANE sees the test driver or none. Tests of
 * ScanSession wait on its signals with QSignalSpy because it works off the calling thread, while
 * SaneScanner tests call the device directly and get results at once.
 */
#include "app/Settings.h"
#include "records/SaneScanner.h"
#include "records/SaneTestBackend.h"
#include "records/ScanDocuments.h"
#include "records/ScanSession.h"
#include "records/ScannerSettings.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::records;

namespace {

// Milliseconds; it is the timeout passed to every QSignalSpy::wait in this file.
constexpr int kWait = 30000; // generous: the machine is shared; nothing here measures time

// A file that cannot be opened reads as an empty array, so a missing file fails the comparison
// that follows instead of this helper.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// ASSERT_TRUE in a void helper only returns from the helper; gtest still records the failure, but
// the calling test carries on.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A one-page PDF written out by hand: a catalogue, a page tree and an empty A4 page.
QByteArray handWrittenPdf()
{
    // Offsets are recorded before each object is appended because the cross-reference table lists
    // each object's byte offset from the file's start: the header is 9 bytes, so object 1 sits at
    // offset 9 and its entry reads 0000000009 00000 n.
    QByteArray body = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    const QList<QByteArray> objects = {
        "1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n",
        "2 0 obj\n<< /Type /Pages /Kids [3 0 R] /Count 1 >>\nendobj\n",
        "3 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] >>\nendobj\n",
    };
    for (const QByteArray& o : objects) {
        offsets << body.size();
        body += o;
    }
    const qsizetype xref = body.size();
    // Four entries starting at object 0; entry 0 heads the free list with generation 65535, and
    // every entry is 20 bytes because of the space before each newline.
    body += "xref\n0 4\n0000000000 65535 f \n";
    for (qsizetype o : offsets)
        body += QByteArray::number(o).rightJustified(10, '0') + " 00000 n \n";
    // startxref carries the offset where the xref keyword begins, taken at 76 before the table was
    // appended.
    body += "trailer\n<< /Size 4 /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return body;
}

// Members are built in declaration order, so dir exists before docs takes its path.
class ScanTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    ScanDocuments docs{dir.path(), 123, 4567};
};

// --- the scanner on SANE's test backend -------------------------------------------------------------

TEST_F(ScanTest, DevicesAreListedOffTheCallingThread)
{
    // The backend must be in place before the scanner starts SANE, because the driver list is read
    // when SANE starts.
    test::SaneTestBackend backend;
    ScanSession session(std::make_unique<SaneScanner>());
    QSignalSpy listed(&session, &ScanSession::devicesListed);
    session.listDevices();
    EXPECT_TRUE(session.busy()); // the call returned before the list exists
    ASSERT_TRUE(listed.wait(kWait));
    // The signal's first argument is the device list and the second an error text, which stays
    // empty when listing succeeded.
    const auto devices = listed.at(0).at(0).value<QList<ScannerDevice>>();
    ASSERT_GE(devices.size(), 1);
    EXPECT_EQ(devices.first().name, QStringLiteral("test:0"));
    EXPECT_TRUE(listed.at(0).at(1).toString().isEmpty());
}

TEST_F(ScanTest, NoScannerGivesAnEmptyListWithoutError)
{
    // An empty driver list means no device at all; devices() must still succeed and return an
    // empty list rather than an error.
    test::SaneTestBackend backend(false);
    SaneScanner scanner;
    const auto devices = scanner.devices();
    ASSERT_TRUE(devices.ok()) << devices.message().toStdString();
    EXPECT_TRUE(devices->isEmpty());
}

TEST_F(ScanTest, ModesAndResolutionsAreSetWhereTheDeviceHasThem)
{
    test::SaneTestBackend backend;
    SaneScanner scanner;
    ASSERT_TRUE(scanner.open(QStringLiteral("test:0")).ok());
    // Reads the options afresh on each call so it sees the value set just before; an option that
    // is not there gives an invalid QVariant.
    const auto option = [&scanner](const char* name) {
        const auto options = scanner.options();
        for (const ScannerOption& o : *options)
            if (o.name == QLatin1String(name))
                return o.value;
        return QVariant();
    };
    struct Case
    {
        ScanMode mode;
        const char* deviceMode; // empty: the test scanner has no such mode
    };
    // Order matters: Lineart comes right after Colour, so the refused mode must leave the device
    // on Color.
    for (const Case& c :
         {Case{ScanMode::Grey, "Gray"}, Case{ScanMode::Colour, "Color"}, Case{ScanMode::Lineart, ""}}) {
        const Status set = scanner.setMode(c.mode);
        // An empty deviceMode has NUL as its first character, which marks the case the scanner
        // must refuse.
        if (*c.deviceMode) {
            ASSERT_TRUE(set.ok()) << set.message().toStdString();
            EXPECT_EQ(option("mode").toString(), QString::fromLatin1(c.deviceMode));
        } else {
            EXPECT_EQ(set.message(), QStringLiteral("Tento skener neumí skenovat černobíle."));
            EXPECT_EQ(option("mode").toString(), QStringLiteral("Color")); // left as it was
        }
    }
    // dpiOf turns a settings index into dots per inch; each of the first three indexes must be
    // accepted and show up as the device's resolution.
    for (int index : {0, 1, 2}) {
        const int dpi = ScannerSettings::dpiOf(index);
        ASSERT_TRUE(scanner.setResolution(dpi).ok()) << dpi;
        EXPECT_DOUBLE_EQ(option("resolution").toDouble(), dpi);
    }
    // A resolution of 5000 must not be accepted.
    EXPECT_FALSE(scanner.setResolution(5000).ok());
}

TEST_F(ScanTest, ScannedPageIsSavedAsFirstPageJpeg)
{
    test::SaneTestBackend backend;
    ScanSession session(std::make_unique<SaneScanner>());
    QSignalSpy scanned(&session, &ScanSession::pageScanned);
    QSignalSpy failed(&session, &ScanSession::scanFailed);
    ScanJob job;
    job.device = QStringLiteral("test:0");
    job.mode = ScanMode::Colour;
    job.dpi = 150;
    // Options are passed to the device by name; this one makes the test scanner deliver a coloured
    // pattern.
    job.options = {{QStringLiteral("test-picture"), QStringLiteral("Color pattern")}};
    session.scan(job);
    // On a timeout the failure text from scanFailed, if one came, is printed with the failure.
    ASSERT_TRUE(scanned.wait(kWait)) << (failed.isEmpty() ? "" : failed.at(0).at(0).toString().toStdString());
    const QImage page = scanned.at(0).at(0).value<QImage>();
    EXPECT_EQ(page.format(), QImage::Format_RGB888);
    EXPECT_GT(page.width(), 100);
    EXPECT_GT(page.height(), 100);

    // The patient is padded to six digits, the referral to seven and the page to three, so page 1
    // becomes 001; an image gets the .vmg suffix.
    const Result<QString> target = docs.target(QStringLiteral("Zprava"), QStringLiteral("1"), false);
    ASSERT_TRUE(target.ok());
    EXPECT_EQ(QFileInfo(*target).fileName(), QStringLiteral("000123_0004567_Zprava_001.vmg"));
    // false means an existing file would not be replaced; the target is new here.
    ASSERT_TRUE(ScanDocuments::saveImage(page, *target, false).ok());
    QImageReader reader(*target);
    // The suffix is .vmg, so the format the reader reports comes from the file's content.
    EXPECT_EQ(reader.format(), QByteArray("jpeg"));
    EXPECT_EQ(reader.size(), page.size());
}

TEST_F(ScanTest, ScannerFailingMidScanGivesCzechMessage)
{
    test::SaneTestBackend backend;
    ScanSession session(std::make_unique<SaneScanner>());
    QSignalSpy failed(&session, &ScanSession::scanFailed);
    ScanJob job;
    job.device = QStringLiteral("test:0");
    // This option makes the test backend's reads return an I/O error, which must reach the user as
    // the fixed message below.
    job.options = {{QStringLiteral("read-return-value"), QStringLiteral("SANE_STATUS_IO_ERROR")}};
    session.scan(job);
    ASSERT_TRUE(failed.wait(kWait));
    EXPECT_EQ(failed.at(0).at(0).toString(),
              QStringLiteral("Skener přestal odpovídat, skenování se nezdařilo."));
}

TEST_F(ScanTest, CancelStopsTheScan)
{
    test::SaneTestBackend backend;
    ScanSession session(std::make_unique<SaneScanner>());
    QSignalSpy failed(&session, &ScanSession::scanFailed);
    ScanJob job;
    job.device = QStringLiteral("test:0");
    // A high resolution and a long read delay keep the scan running, so cancel() right after
    // scan() lands while it is still in progress.
    job.dpi = 600;
    job.options = {{QStringLiteral("read-delay"), true}, {QStringLiteral("read-delay-duration"), 200000.0}};
    session.scan(job);
    session.cancel();
    ASSERT_TRUE(failed.wait(kWait));
    // A cancelled scan ends through scanFailed with the scanner's cancelled message, not with a
    // page.
    EXPECT_EQ(failed.at(0).at(0).toString(), Scanner::cancelledMessage());
}

TEST_F(ScanTest, UnknownDeviceIsRefused)
{
    test::SaneTestBackend backend;
    SaneScanner scanner;
    // The refusal must name the unknown device in quotes at its start.
    EXPECT_TRUE(
        scanner.open(QStringLiteral("test:99")).message().startsWith(QStringLiteral("Skener „test:99“")));
}

// --- file names ---------------------------------------------------------------------------------------

TEST_F(ScanTest, FileNamesFollowPatientReferralNameAndPage)
{
    struct Case
    {
        int referral;
        const char* name;
        const char* page;
        bool pdf;
        const char* file; // empty: refused with `message`
        const char* message;
    };
    // A page of four digits is dropped from the name; referral 0 becomes seven zeros; a PDF copy
    // gets .vmf; spaces, commas, brackets and accented letters pass unchanged. Refused are a blank
    // name, a page that is not a number, and any slash, backslash, double dot or control
    // character, all with one message.
    const Case cases[] = {
        {4567, "Zprava", "1", false, "000123_0004567_Zprava_001.vmg", ""},
        {4567, "Zprava", "12", false, "000123_0004567_Zprava_012.vmg", ""},
        {4567, "Zprava", "999", false, "000123_0004567_Zprava_999.vmg", ""},
        {4567, "Zprava", "1000", false, "000123_0004567_Zprava.vmg", ""}, // four digits: no page
        {0, "Zprava", "", false, "000123_0000000_Zprava.vmg", ""},
        {4567, "Zprava", "", true, "000123_0004567_Zprava.vmf", ""},
        {4567, "RTG kolena, 2.díl (Černý)", "2", false, "000123_0004567_RTG kolena, 2.díl (Černý)_002.vmg",
         ""},
        {4567, "   ", "1", false, "", "Název souboru musí být zadán"},
        {4567, "Zprava", "1a", false, "", "Číslo strany je chybně zadané."},
        {4567, "../../etc/passwd", "", false, "",
         "Název souboru nesmí obsahovat lomítka, dvě tečky za sebou ani řídicí znaky."},
        {4567, "a/b", "", false, "",
         "Název souboru nesmí obsahovat lomítka, dvě tečky za sebou ani řídicí znaky."},
        {4567, "a\\b", "", false, "",
         "Název souboru nesmí obsahovat lomítka, dvě tečky za sebou ani řídicí znaky."},
        {4567, "..", "", false, "",
         "Název souboru nesmí obsahovat lomítka, dvě tečky za sebou ani řídicí znaky."},
        {4567, "a\tb", "", false, "",
         "Název souboru nesmí obsahovat lomítka, dvě tečky za sebou ani řídicí znaky."},
        {4567, "a\nb", "", false, "",
         "Název souboru nesmí obsahovat lomítka, dvě tečky za sebou ani řídicí znaky."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Built per case because the referral differs between cases.
        const ScanDocuments d(dir.path(), 123, c.referral);
        const Result<QString> target = d.target(QString::fromUtf8(c.name), QString::fromUtf8(c.page), c.pdf);
        if (*c.file) {
            ASSERT_TRUE(target.ok()) << target.message().toStdString();
            // The result is the full path inside the documents folder, not the bare file name.
            EXPECT_EQ(*target, QDir(dir.path()).filePath(QString::fromUtf8(c.file)));
        } else {
            EXPECT_EQ(target.message(), QString::fromUtf8(c.message));
        }
    }
}

TEST_F(ScanTest, NameAndPageAreReadBackFromThePath)
{
    struct Case
    {
        const char* path;
        ScanDocuments::Kind kind;
        const char* name;
        const char* page;
        bool known;
    };
    // The kind comes from the suffix: .vmg and .jpeg are images, .vmf a copy, .pdf a PDF. Name and
    // page are known only for the patient-and-referral pattern with .vmg or .vmf, and the page is
    // returned as written, 001, not as a number.
    const Case cases[] = {
        {"/d/000123_0004567_Zprava_001.vmg", ScanDocuments::Kind::Image, "Zprava", "001", true},
        {"/d/000123_0000000_Nalez.vmg", ScanDocuments::Kind::Image, "Nalez", "", true},
        {"/d/000123_0004567_Dopis.vmf", ScanDocuments::Kind::Copy, "Dopis", "", true},
        // the folder's own dots and underscores do not count
        {"/home/eva.k/moje_dok_umenty/000123_0004567_Zprava_002.vmg", ScanDocuments::Kind::Image, "Zprava",
         "002", true},
        {"/import/000123_0004567_Dopis.pdf", ScanDocuments::Kind::Pdf, "", "", false},
        {"/import/foto.jpeg", ScanDocuments::Kind::Image, "", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const QString path = QString::fromUtf8(c.path);
        EXPECT_EQ(ScanDocuments::kindOf(path), c.kind);
        const ScanDocuments::Name n = ScanDocuments::nameOf(path);
        EXPECT_EQ(n.name, QString::fromUtf8(c.name));
        EXPECT_EQ(n.page, QString::fromUtf8(c.page));
        EXPECT_EQ(n.known, c.known);
    }
}

TEST_F(ScanTest, FileDialogOffersOnlyThisPatientsDocuments)
{
    // With a referral the pattern holds both ids; with referral 0 only the patient's. The vm? part
    // matches both .vmg and .vmf.
    EXPECT_EQ(docs.filter(), QStringLiteral("Pacient+Žádanka (000123_0004567*.vm?)"));
    EXPECT_EQ(ScanDocuments(dir.path(), 123, 0).filter(), QStringLiteral("Pacient (000123*.vm?)"));
}

// --- import and saving ----------------------------------------------------------------------------------

TEST_F(ScanTest, ImportedPdfIsCopiedAsVmf)
{
    // The source lies outside the documents folder and its name has a space and accented letters.
    QTemporaryDir outside;
    const QString source = outside.filePath(QStringLiteral("propouštěcí zpráva.pdf"));
    writeFile(source, handWrittenPdf());
    ASSERT_TRUE(ScanDocuments::checkPdf(source).ok());

    // Dereferenced without a check because the name and empty page are valid.
    const QString target = *docs.target(QStringLiteral("Propousteci"), {}, true);
    ASSERT_TRUE(ScanDocuments::copyPdf(source, target, false).ok());
    // The copy must equal the source byte for byte; the PDF is not rewritten.
    EXPECT_EQ(readAll(target), handWrittenPdf());
    EXPECT_EQ(QFileInfo(target).fileName(), QStringLiteral("000123_0004567_Propousteci.vmf"));
}

TEST_F(ScanTest, PdfTheViewerCannotShowIsRefused)
{
    const QString fake = dir.filePath(QStringLiteral("zprava.pdf"));
    // The suffix says PDF but the content is text; checkPdf goes by content and names the file in
    // its message.
    writeFile(fake, "Toto není PDF, jen text s příponou.\n");
    EXPECT_EQ(ScanDocuments::checkPdf(fake).message(),
              QStringLiteral("Soubor %1 není dokument PDF nebo je poškozený, nelze jej zobrazit.").arg(fake));
}

TEST_F(ScanTest, ImportedJpegIsReencodedAsVmg)
{
    QTemporaryDir outside;
    const QString source = outside.filePath(QStringLiteral("foto.jpg"));
    // Every pixel differs from its neighbours, so the JPEG at quality 100 stays large and the
    // re-encoded file is noticeably smaller.
    QImage original(400, 300, QImage::Format_RGB32);
    for (int y = 0; y < original.height(); ++y)
        for (int x = 0; x < original.width(); ++x)
            original.setPixel(x, y, qRgb(x % 256, y % 256, (x * y) % 256));
    ASSERT_TRUE(original.save(source, "JPEG", 100));

    const Result<QImage> read = ScanDocuments::readImage(source);
    ASSERT_TRUE(read.ok()) << read.message().toStdString();
    const QString target = *docs.target(QStringLiteral("Foto"), {}, false);
    ASSERT_TRUE(ScanDocuments::saveImage(*read, target, false).ok());
    EXPECT_EQ(QImageReader(target).format(), QByteArray("jpeg"));
    EXPECT_EQ(QImageReader(target).size(), QSize(400, 300));
    // quality 50 instead of the original's 100
    EXPECT_LT(QFileInfo(target).size(), QFileInfo(source).size() * 3 / 4);
}

TEST_F(ScanTest, FileThatIsNotJpegIsRefusedWithMessage)
{
    // A PNG named .jpg and a text file named .vmg are both refused with the JPEG message, so
    // readImage judges the content and not the suffix.
    const QString png = dir.filePath(QStringLiteral("obrazek.jpg"));
    QImage image(20, 20, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(png, "PNG"));
    const QString text = dir.filePath(QStringLiteral("000123_0004567_Zprava.vmg"));
    writeFile(text, "nic\n");
    for (const QString& path : {png, text})
        EXPECT_EQ(
            ScanDocuments::readImage(path).message(),
            QStringLiteral("Soubor %1 není obrázek JPEG nebo je poškozený, nelze jej zobrazit.").arg(path));
}

TEST_F(ScanTest, ExistingFileIsOnlyReplacedWhenTheUserAgreed)
{
    const QString target = *docs.target(QStringLiteral("Zprava"), QStringLiteral("1"), false);
    writeFile(target, "původní");
    QImage page(50, 50, QImage::Format_RGB888);
    page.fill(Qt::white);
    // Without consent an existing target is refused and its bytes stay as they were.
    EXPECT_EQ(ScanDocuments::saveImage(page, target, false).message(),
              QStringLiteral("Soubor tohoto jména již existuje."));
    EXPECT_EQ(readAll(target), QByteArray("původní"));

    const QString pdf = dir.filePath(QStringLiteral("a.pdf"));
    writeFile(pdf, handWrittenPdf());
    const QString copy = *docs.target(QStringLiteral("Zprava"), {}, true);
    writeFile(copy, "původní");
    // copyPdf keeps the same rule for PDF copies.
    EXPECT_FALSE(ScanDocuments::copyPdf(pdf, copy, false).ok());
    EXPECT_EQ(readAll(copy), QByteArray("původní"));

    // With consent the file is replaced and now holds a JPEG.
    ASSERT_TRUE(ScanDocuments::saveImage(page, target, true).ok());
    EXPECT_EQ(QImageReader(target).format(), QByteArray("jpeg"));
}

TEST_F(ScanTest, NextPageCountsOn)
{
    EXPECT_EQ(ScanDocuments::nextPage(QStringLiteral("1")), QStringLiteral("2"));
    // The page is read as a number, so the padding goes: 009 is 9 and the next page is 10.
    EXPECT_EQ(ScanDocuments::nextPage(QStringLiteral("009")), QStringLiteral("10"));
}

TEST_F(ScanTest, ImageLargerThanThePageIsNotPrinted)
{
    struct Case
    {
        QSize image, page;
        bool fit;
        QRect target; // null: refused
    };
    // On a 2400 by 3400 page an image is placed 50 from the top left. A 1000 by 500 image prints
    // at its own size, or fitted to 2300 wide with its ratio kept, 500 times 2.3 giving 1150. An
    // image of 2300 by 3300 just fits inside the margins. One larger than the page is refused
    // whether fitting or not.
    const Case cases[] = {
        {{2480, 3508}, {2400, 3400}, true, {}},
        {{2480, 3508}, {2400, 3400}, false, {}},
        {{1000, 500}, {2400, 3400}, false, {50, 50, 1000, 500}},
        {{1000, 500}, {2400, 3400}, true, {50, 50, 2300, 1150}},
        {{2300, 3300}, {2400, 3400}, true, {50, 50, 2300, 3300}},
    };
    for (const Case& c : cases) {
        const Result<QRect> target = ScanDocuments::printTarget(c.image, c.page, c.fit);
        // A null rectangle in the table marks a case that must be refused.
        if (c.target.isNull())
            EXPECT_EQ(target.message(),
                      QStringLiteral("Tak velký obrázek zatím neumím vytisknout.\nZkuste přes Windows."));
        else
            EXPECT_EQ(target.valueOr({}), c.target);
    }
}

// --- settings -------------------------------------------------------------------------------------------

TEST_F(ScanTest, FirstUseWritesTheScannerSectionOnly)
{
    // A settings file already holding a connection section, which first use must leave at the
    // start of the file.
    const QString ini = dir.filePath(QStringLiteral("Velmora.INI"));
    const QByteArray connect = "[Connect]\nEngine=SQLite\nDBF=\n";
    writeFile(ini, connect);
    ScannerSettings settings(dir.path());
    ASSERT_TRUE(settings.applyFirstUse().ok());
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("Skener"))).isDir());
    EXPECT_TRUE(readAll(ini).startsWith(connect));
    // Read through a separate Settings object, so the values are checked as written to the file.
    Settings file(ini);
    for (const auto& [key, value] :
         {std::pair{"Color", "2"}, {"DPI", "1"}, {"ShowUI", "True"}, {"Width", "578"}, {"Height", "500"}})
        EXPECT_EQ(file.fileValue(QStringLiteral("Scanner"), QString::fromLatin1(key)),
                  QString::fromLatin1(value))
            << key;
    EXPECT_EQ(settings.folder(), dir.filePath(QStringLiteral("Skener")) + QLatin1Char('/'));
    EXPECT_EQ(settings.source(3), 2); // the last scanner until one is chosen

    // Arguments are source, colour, DPI index and show UI. A second applyFirstUse must not
    // overwrite them, and a new ScannerSettings must read them back.
    settings.remember(0, 1, 2, false);
    ASSERT_TRUE(ScannerSettings(dir.path()).applyFirstUse().ok()); // not first use any more
    const ScannerSettings again(dir.path());
    EXPECT_EQ(again.source(3), 0);
    EXPECT_EQ(again.colour(), 1);
    EXPECT_EQ(again.dpiIndex(), 2);
    EXPECT_FALSE(again.showUi());
}

} // namespace
