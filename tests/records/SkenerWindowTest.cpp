/*
 * Drives the scanner window TFoSkener as a user would: clicks, keys and typing on widgets found by
 * object name, with SANE's test backend as the scanner. ScriptedPrompts records the window's
 * messages and questions and answers its file and print dialogs from fields the test sets, such as
 * openFile and printPage. SetUp prepares a program folder and the patient and referral to scan
 * for; each test then calls open(), which sets the backend, opens the window and waits until the
 * device list has arrived. Saved files are checked in the Skener folder of the program folder and
 * settings in its INI file.
 */
#include "app/ProgramDir.h"
#include "app/Settings.h"
#include "records/SaneTestBackend.h"
#include "records/TFoSkener.h"
#include "support/ScriptedPrompts.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPdfView>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::records;
using velmora::test::ScriptedPrompts;

namespace {

// Milliseconds; it is the timeout for every QTest::qWaitFor in this file.
constexpr int kWait = 30000; // the shared machine may be slow; nothing here measures time

// Has no cross-reference table, unlike the PDF in ScanTest; the import test expects the window to
// accept it.
QByteArray handWrittenPdf()
{
    return "%PDF-1.4\n1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
           "2 0 obj\n<< /Type /Pages /Kids [3 0 R] /Count 1 >>\nendobj\n"
           "3 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] >>\nendobj\n"
           "trailer\n<< /Root 1 0 R >>\n%%EOF\n";
}

class SkenerWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The window reads its settings and documents folder from here, so the folder must be
        // prepared before any test opens it.
        ASSERT_TRUE(ProgramDir::prepare(programDir.path()).ok());
        target.programDir = programDir.path();
        target.patientId = 123;
        target.patientName = QStringLiteral("NOVÁK Petr");
        target.referralId = 4567;
        target.referralDate = QDate(2024, 5, 2);
    }
    // The QPointer turns to null if the window was deleted already, and deleting null does
    // nothing.
    void TearDown() override { delete window.data(); }

    void open(bool withScanner = true)
    {
        // The driver list must be written before the window starts SANE; optional because each
        // test chooses whether a scanner exists.
        backend.emplace(withScanner);
        window = TFoSkener::open(target);
        ASSERT_TRUE(window);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        // The list arrives from the worker; the window was usable before it.
        ASSERT_TRUE(QTest::qWaitFor([this] { return !find<QProgressBar>("PbSkenery")->isVisible(); }, kWait));
    }
    // EXPECT rather than ASSERT so it can return a value; a missing widget records a failure
    // naming it and returns null.
    template <typename T> T* find(const char* name) const
    {
        T* w = window->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    // Found as QAbstractButton, so it serves check boxes as well as push buttons.
    void click(const char* name) { QTest::mouseClick(find<QAbstractButton>(name), Qt::LeftButton); }
    // Ctrl+A then Delete clears the old text, so the typed text replaces it and the edit's change
    // signals fire as for a user.
    void type(const char* name, const QString& text)
    {
        auto* edit = find<QLineEdit>(name);
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
    }
    QString info() const { return find<QLabel>("StatBarInfo")->text(); }
    // Waits for the success text or the error prefix in the status bar and is true only for
    // success.
    bool scan()
    {
        click("BbSkan");
        return QTest::qWaitFor(
                   [this] { return info() == QLatin1String("Hotovo") || info().startsWith("Chyba"); },
                   kWait) &&
               info() == QLatin1String("Hotovo");
    }
    QString document(const char* file) const
    {
        return QDir(programDir.filePath(QStringLiteral("Skener"))).filePath(QString::fromUtf8(file));
    }

    // Declared before window; TearDown deletes the window before the folder goes.
    QTemporaryDir programDir;
    ScriptedPrompts prompts;
    std::optional<test::SaneTestBackend> backend;
    ScanTarget target;
    QPointer<TFoSkener> window;
};

TEST_F(SkenerWindowTest, PagesScannedAndSavedOneAfterAnother)
{
    open();
    EXPECT_EQ(find<QLabel>("LbPacient")->text(), QStringLiteral("NOVÁK Petr"));
    // The referral's date is shown in the day.month.year form.
    EXPECT_EQ(find<QLabel>("LbZadanka")->text(), QStringLiteral(" - Žádanka ze dne 02.05.2024"));
    ASSERT_GE(find<QComboBox>("ComBSource")->count(), 1);
    // The device's own settings dialog would come first; the test takes the colour and resolution.
    ASSERT_TRUE(find<QCheckBox>("ChBShowUI")->isChecked());
    click("ChBShowUI");
    ASSERT_TRUE(find<QComboBox>("ComBColor")->isVisible());
    // The page cannot be entered before a page has been scanned.
    EXPECT_FALSE(find<QLineEdit>("EdStrana")->isEnabled());

    ASSERT_TRUE(scan()) << info().toStdString();
    type("EdNazev", QStringLiteral("Zprava"));
    ASSERT_TRUE(find<QLineEdit>("EdStrana")->isEnabled());
    type("EdStrana", QStringLiteral("1"));
    // The status bar shows the full target path as soon as name and page are typed.
    EXPECT_EQ(find<QLabel>("StatBarSoubor")->text(), document("000123_0004567_Zprava_001.vmg"));
    click("BbUlozit");
    EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.lastMessage().toStdString();
    EXPECT_TRUE(QFileInfo::exists(document("000123_0004567_Zprava_001.vmg")));
    // A save moves the page on by one and clears the saved mark.
    EXPECT_EQ(find<QLineEdit>("EdStrana")->text(), QStringLiteral("2"));
    EXPECT_FALSE(find<QCheckBox>("ChBUlozeno")->isChecked());

    click("BbUlozit"); // the saved page was cleared away
    EXPECT_EQ(prompts.lastMessage(), QStringLiteral("Není co ukládat?"));

    ASSERT_TRUE(scan());
    click("BbUlozit");
    EXPECT_TRUE(QFileInfo::exists(document("000123_0004567_Zprava_002.vmg")));
    EXPECT_EQ(find<QLineEdit>("EdStrana")->text(), QStringLiteral("3"));

    // The choices of a finished scan are remembered in the scanner section.
    const Settings settings(QDir(programDir.path()).filePath(QStringLiteral("Velmora.INI")));
    EXPECT_EQ(settings.fileValue(QStringLiteral("Scanner"), QStringLiteral("ShowUI")),
              QStringLiteral("False"));
    // The chosen device is written under Typ.
    EXPECT_FALSE(settings.fileValue(QStringLiteral("Scanner"), QStringLiteral("Typ")).isEmpty());

    // Page 1 again: replacing it is asked, and No keeps the file.
    QFile first(document("000123_0004567_Zprava_001.vmg"));
    ASSERT_TRUE(first.open(QIODevice::ReadOnly));
    const QByteArray before = first.readAll();
    first.close();
    ASSERT_TRUE(scan());
    // Rotating changes the picture, so a replaced file would differ from the bytes read before.
    click("BbRotP"); // a different picture than the one saved
    type("EdStrana", QStringLiteral("1"));
    click("BbUlozit");
    EXPECT_EQ(prompts.questions.value(0),
              QStringLiteral("Soubor tohoto jména již existuje.\nChcete jej přepsat?"));
    ASSERT_TRUE(first.open(QIODevice::ReadOnly));
    EXPECT_EQ(first.readAll(), before);
    first.close();

    // A name that would lead out of the documents folder is refused.
    type("EdNazev", QStringLiteral("../Zprava"));
    // The page is emptied so only the name is checked.
    type("EdStrana", QString());
    click("BbUlozit");
    EXPECT_EQ(prompts.lastMessage(),
              QStringLiteral("Název souboru nesmí obsahovat lomítka, dvě tečky za sebou ani řídicí znaky."));

    // Vyhledat offers this patient's and referral's documents and reads name and page back.
    prompts.openFile = document("000123_0004567_Zprava_002.vmg");
    click("BbVyhledat");
    EXPECT_EQ(prompts.openFilter, QStringLiteral("Pacient+Žádanka (000123_0004567*.vm?)"));
    EXPECT_EQ(QDir(prompts.openFolder), QDir(programDir.filePath(QStringLiteral("Skener"))));
    EXPECT_EQ(find<QLineEdit>("EdNazev")->text(), QStringLiteral("Zprava"));
    EXPECT_EQ(find<QLineEdit>("EdStrana")->text(), QStringLiteral("002"));
    // A document read back from the folder counts as saved.
    EXPECT_TRUE(find<QCheckBox>("ChBUlozeno")->isChecked());
}

TEST_F(SkenerWindowTest, UserInputScansWithTheDevicesOwnSettings)
{
    open();
    ASSERT_TRUE(find<QCheckBox>("ChBShowUI")->isChecked());
    // With the device's settings dialog chosen, the window's own colour and resolution choices
    // stay hidden.
    EXPECT_FALSE(find<QComboBox>("ComBColor")->isVisible());
    EXPECT_FALSE(find<QComboBox>("ComBDPI")->isVisible());

    // The settings dialog comes when the device has told its options: colour (the test
    // scanner starts grey), a picture with colours, and
    // a resolution (the test scanner's own is next to nothing).
    bool answered = false;
    // Polls every 20 ms for a modal dialog; answered makes it act once. A dialog without the
    // expected options is closed so the scan ends instead of waiting.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* dialog = QApplication::activeModalWidget();
        if (!dialog || answered)
            return;
        answered = true;
        auto* mode = dialog->findChild<QComboBox*>(QStringLiteral("mode"));
        auto* picture = dialog->findChild<QComboBox*>(QStringLiteral("test-picture"));
        auto* resolution = dialog->findChild<QAbstractSpinBox*>(QStringLiteral("resolution"));
        if (!mode || !picture || !resolution) {
            dialog->close();
            return;
        }
        mode->setFocus();
        // Pressing C in a combo box selects an item that starts with C.
        QTest::keyClick(mode, Qt::Key_C);
        picture->setFocus();
        QTest::keyClick(picture, Qt::Key_C);
        resolution->setFocus();
        // Ctrl+A selects the spin box's text so 150 replaces it.
        QTest::keyClick(resolution, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(resolution, QStringLiteral("150"));
        for (auto* button : dialog->findChildren<QPushButton*>())
            if (button->text() == QLatin1String("Skenovat"))
                QTest::mouseClick(button, Qt::LeftButton);
    });
    watch.start(20);
    ASSERT_TRUE(scan()) << info().toStdString();
    ASSERT_TRUE(answered);

    type("EdNazev", QStringLiteral("Barevny"));
    click("BbUlozit");
    const QImage saved(document("000123_0004567_Barevny.vmg"), "JPEG");
    ASSERT_FALSE(saved.isNull());
    // Samples every seventh pixel. A pixel counts as coloured when neighbouring channels differ by
    // more than 8, and the spread of red tells a pattern from a plain page.
    int coloured = 0, darkest = 255, lightest = 0;
    for (int y = 0; y < saved.height(); y += 7)
        for (int x = 0; x < saved.width(); x += 7) {
            const QColor c = saved.pixelColor(x, y);
            coloured += qAbs(c.red() - c.green()) > 8 || qAbs(c.green() - c.blue()) > 8;
            darkest = qMin(darkest, c.red());
            lightest = qMax(lightest, c.red());
        }
    EXPECT_GT(lightest - darkest, 100) << "the pattern, not the device's plain black page";
    EXPECT_GT(coloured, 0) << "scanned in colour";
}

TEST_F(SkenerWindowTest, ImportedPdfIsKeptAsVmfAndBadFilesAreRefused)
{
    open();
    QTemporaryDir outside;
    const QString pdf = outside.filePath(QStringLiteral("propousteci zprava.pdf"));
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(handWrittenPdf());
    f.close();

    // Checked, Vyhledat offers external PDF and JPEG files instead of this patient's documents.
    click("ChBExt");
    prompts.openFile = pdf;
    click("BbVyhledat");
    EXPECT_EQ(prompts.openFilter, QStringLiteral("Externí soubory (*.pdf *.jpg *.jpeg)"));
    EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.lastMessage().toStdString();
    // After an import the external choice turns off again and the name is left to the user.
    EXPECT_FALSE(find<QCheckBox>("ChBExt")->isChecked());
    EXPECT_TRUE(find<QPdfView>("AcroPDF")->isVisible());
    EXPECT_FALSE(find<QPushButton>("BbTisk")->isEnabled());
    EXPECT_TRUE(find<QLineEdit>("EdNazev")->text().isEmpty());
    const Settings settings(QDir(programDir.path()).filePath(QStringLiteral("Velmora.INI")));
    // The folder of the imported file is remembered for the next import.
    EXPECT_EQ(QDir(settings.fileValue(QStringLiteral("Scanner"), QStringLiteral("ExtFile"))),
              QDir(outside.path()));

    type("EdNazev", QStringLiteral("Propousteci"));
    click("BbUlozit");
    QFile copy(document("000123_0004567_Propousteci.vmf"));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    // The PDF is kept byte for byte under the .vmf name.
    EXPECT_EQ(copy.readAll(), handWrittenPdf());

    // A "JPEG" that is none: a clear message and the PDF stays shown.
    const QString fake = outside.filePath(QStringLiteral("foto.jpg"));
    QFile bad(fake);
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("nic");
    bad.close();
    click("ChBExt");
    prompts.openFile = fake;
    click("BbVyhledat");
    EXPECT_EQ(prompts.lastMessage(),
              QStringLiteral("Soubor %1 není obrázek JPEG nebo je poškozený, nelze jej zobrazit.").arg(fake));
    EXPECT_TRUE(find<QPdfView>("AcroPDF")->isVisible());

    // An empty openFile answers the dialog as if nothing was chosen.
    prompts.openFile.clear();
    click("BbVyhledat");
    EXPECT_EQ(prompts.lastMessage(), QStringLiteral("Nebyl vybrán žádný soubor."));
}

TEST_F(SkenerWindowTest, ImageIsPrintedUnlessLargerThanThePage)
{
    open();
    // Nothing is shown yet and the button is disabled, so the click prints nothing.
    click("BbTisk");
    EXPECT_TRUE(prompts.printedImages.isEmpty()); // nothing shown yet: the button is off
    click("ChBShowUI");
    ASSERT_TRUE(scan()) << info().toStdString();
    // A page smaller than the scanned image must be refused.
    prompts.printPage = QSize(300, 300);
    click("BbTisk");
    EXPECT_EQ(prompts.lastMessage(),
              QStringLiteral("Tak velký obrázek zatím neumím vytisknout.\nZkuste přes Windows."));
    EXPECT_TRUE(prompts.printedImages.isEmpty());
    // On a large page the image prints with its top left at 50, 50.
    prompts.printPage = QSize(4760, 6779);
    click("BbTisk");
    ASSERT_EQ(prompts.printedImages.size(), 1);
    EXPECT_EQ(prompts.printedImages[0].second.topLeft(), QPoint(50, 50));
}

TEST_F(SkenerWindowTest, KeysZoomAndButtonsRotateThePage)
{
    open();
    click("ChBShowUI");
    ASSERT_TRUE(scan()) << info().toStdString();
    auto* image = find<QLabel>("ImageV");
    const QSize shown = image->size();
    QTest::keyClick(window, Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier);
    // Each zoom step multiplies the width by 1.1 and truncates; zooming out divides, so 501
    // becomes 551 and then 500, not 501.
    EXPECT_EQ(image->width(), int(shown.width() * 1.1));
    QTest::keyClick(window, Qt::Key_Minus, Qt::ControlModifier | Qt::KeypadModifier);
    EXPECT_EQ(image->width(), int(int(shown.width() * 1.1) / 1.1));

    // Ctrl+F12 shows the size label used below.
    QTest::keyClick(window, Qt::Key_F12, Qt::ControlModifier);
    auto* lbInfo = find<QLabel>("LbInfo");
    EXPECT_TRUE(lbInfo->isVisible());
    const QString before = lbInfo->text(); // "0000 / width  x  0000 / height"
    click("BbRotP");
    const QStringList w = before.split(QStringLiteral("  x  "));
    ASSERT_EQ(w.size(), 2);
    // Rotating by a quarter swaps the two halves of the label, and the page counts as not saved.
    EXPECT_EQ(lbInfo->text(), w[1] + QStringLiteral("  x  ") + w[0]);
    EXPECT_FALSE(find<QCheckBox>("ChBUlozeno")->isChecked());
}

TEST_F(SkenerWindowTest, WithoutScannerOnlyScanningIsRefused)
{
    open(false);
    auto* source = find<QComboBox>("ComBSource");
    // Without a scanner the list stays empty and shows a placeholder.
    EXPECT_EQ(source->count(), 0);
    EXPECT_EQ(source->placeholderText(), QStringLiteral("Skener nenalezen"));
    click("BbSkan");
    EXPECT_EQ(info(), QStringLiteral("Chyba: Nebyl vybrán žádný Skener !"));
    // Only scanning is refused; finding, saving, importing and naming stay enabled.
    for (const char* name : {"BbSkan", "BbVyhledat", "BbUlozit", "ChBExt", "EdNazev"})
        EXPECT_TRUE(find<QWidget>(name)->isEnabled()) << name;
}

TEST_F(SkenerWindowTest, OneWindowServesOnePatientAtATime)
{
    open();
    ScanTarget other = target;
    other.patientId = 124;
    other.referralId = 0;
    // A second open for another patient or referral returns the open window with a message and
    // leaves its target unchanged.
    EXPECT_EQ(TFoSkener::open(other), window.data());
    EXPECT_EQ(prompts.lastMessage(),
              QStringLiteral("Skenerování je již připraveno pro jibého Pacienta či Žádanku."));
    EXPECT_EQ(window->target().patientId, 123);
    prompts.messages.clear();
    // Opening for the same target returns the window with no message.
    EXPECT_EQ(TFoSkener::open(target), window.data());
    EXPECT_TRUE(prompts.messages.isEmpty());
}

} // namespace
