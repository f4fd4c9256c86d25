/*
 * Scans or imports documents for one patient and, optionally, one referral, shows them, saves them
 * into the patient's document folder and prints images. `open` keeps a single window and only
 * raises it for the same target. Scanning is asynchronous through ScanSession signals:
 * `listDevices` fills the source list in `devicesListed`, and `startScan` either scans directly or
 * reads the driver options first, with `optionsRead` showing a dialog before the scan.
 * `pageScanned` or `scanFailed` ends each attempt. `m_kind`, `m_image` and `m_file` decide which
 * viewer is shown and whether `save` writes the image or copies a PDF. `m_filling` stops
 * `nameChanged` from reacting while `openFile` fills in the name fields.
 */
#include "records/TFoSkener.h"

#include "records/SaneScanner.h"
#include "records/ScanSession.h"
#include "records/ScannerOptionsDialog.h"
#include "widgets/FormKeys.h"
#include "widgets/Prompts.h"
#include "widgets/TFoNapoveda.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPdfDocument>
#include <QPdfView>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QScrollBar>
#include <QTransform>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace velmora::records {

namespace {

// Set by the constructor and cleared automatically when the window is deleted on close.
QPointer<TFoSkener> g_window;

const QColor lightBlue(200, 219, 251);

QString referralLabel(const ScanTarget& t)
{
    // A referral id of 0 means no referral, and only a dash is shown.
    if (t.referralId == 0)
        return QStringLiteral(" -");
    return QStringLiteral(" - Žádanka ze dne ") + t.referralDate.toString(QStringLiteral("dd.MM.yyyy"));
}

} // namespace

// Returns the existing window in both cases. For the same patient and referral it brings that
// window forward; for a different target it only informs the user, so a second window is never
// made.
TFoSkener* TFoSkener::open(const ScanTarget& target, QWidget* parent)
{
    if (g_window) {
        if (g_window->m_target.patientId == target.patientId &&
            g_window->m_target.referralId == target.referralId) {
            if (g_window->isMinimized())
                g_window->showNormal();
            g_window->raise();
            g_window->activateWindow();
        } else {
            Prompts::instance().message(
                g_window, MessageKind::Information,
                QStringLiteral("Skenerování je již připraveno pro jibého Pacienta či Žádanku."));
        }
        return g_window;
    }
    // The real SANE backend is used here; the constructor accepts any Scanner.
    auto* window = new TFoSkener(target, std::make_unique<SaneScanner>(), parent);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    window->activateWindow();
    return window;
}

TFoSkener* TFoSkener::current()
{
    return g_window;
}

TFoSkener::TFoSkener(const ScanTarget& target, std::unique_ptr<Scanner> scanner, QWidget* parent)
    : QWidget(parent, Qt::Window), m_target(target), m_settings(target.programDir),
      m_documents(m_settings.folder(), target.patientId, target.referralId)
{
    g_window = this;
    setObjectName(QStringLiteral("TFoSkener"));
    setWindowTitle(QStringLiteral("Skenování dokumentů k pacientovi"));
    // A failed first-use setup only warns, and the window is still built.
    if (Status s = m_settings.applyFirstUse(); !s)
        Prompts::instance().message(this, MessageKind::Warning, s.message());
    build();
    // Sized after `build`, from the size stored when the window was last closed.
    resize(m_settings.windowSize());

    // The device list can take seconds: the window is usable meanwhile and fills the list when it comes.
    m_session = new ScanSession(std::move(scanner), this);
    connect(m_session, &ScanSession::devicesListed, this, &TFoSkener::devicesListed);
    connect(m_session, &ScanSession::optionsRead, this, &TFoSkener::optionsRead);
    connect(m_session, &ScanSession::pageScanned, this, &TFoSkener::pageScanned);
    connect(m_session, &ScanSession::scanFailed, this, &TFoSkener::scanFailed);
    m_session->listDevices();
}

TFoSkener::~TFoSkener() = default;

void TFoSkener::build()
{
    auto* scannerGroup = new QGroupBox(QStringLiteral("Skener"), this);
    m_source = new QComboBox(scannerGroup);
    m_source->setObjectName(QStringLiteral("ComBSource"));
    m_source->setPlaceholderText(QStringLiteral("Hledám skenery..."));
    m_source->setMinimumContentsLength(18);
    m_searching = new QProgressBar(scannerGroup);
    m_searching->setObjectName(QStringLiteral("PbSkenery"));
    m_searching->setRange(0, 0); // busy until the list arrives
    m_searching->setMaximumHeight(8);
    m_searching->setTextVisible(false);
    m_colour = new QComboBox(scannerGroup);
    m_colour->setObjectName(QStringLiteral("ComBColor"));
    m_colour->addItems({QStringLiteral("Černobílý"), QStringLiteral("Šedivý"), QStringLiteral("Barevný")});
    m_colour->setCurrentIndex(m_settings.colour());
    m_dpi = new QComboBox(scannerGroup);
    m_dpi->setObjectName(QStringLiteral("ComBDPI"));
    m_dpi->addItems({QStringLiteral("150"), QStringLiteral("300"), QStringLiteral("600")});
    m_dpi->setCurrentIndex(m_settings.dpiIndex());
    m_lbDpi = new QLabel(QStringLiteral("DPI"), scannerGroup);
    m_showUi = new QCheckBox(QStringLiteral("Uživatelský vstup"), scannerGroup);
    m_showUi->setObjectName(QStringLiteral("ChBShowUI"));
    m_showUi->setToolTip(QStringLiteral("Uživatelské nastavení ovladačů ve Windows"));
    m_showUi->setChecked(m_settings.showUi());
    m_skan = new QPushButton(QStringLiteral("Start"), scannerGroup);
    m_skan->setObjectName(QStringLiteral("BbSkan"));
    auto* sg = new QGridLayout(scannerGroup);
    sg->addWidget(m_source, 0, 0, 1, 3);
    sg->addWidget(m_searching, 1, 0, 1, 3);
    sg->addWidget(m_colour, 2, 0);
    sg->addWidget(m_dpi, 2, 1);
    sg->addWidget(m_lbDpi, 2, 2);
    sg->addWidget(m_showUi, 3, 0, 1, 2);
    sg->addWidget(m_skan, 3, 2);

    auto* patientGroup = new QGroupBox(QStringLiteral("Pacient"), this);
    patientGroup->setAutoFillBackground(true);
    QPalette blue = patientGroup->palette();
    blue.setColor(QPalette::Window, lightBlue);
    patientGroup->setPalette(blue);
    auto* lbPacient = new QLabel(m_target.patientName, patientGroup);
    lbPacient->setObjectName(QStringLiteral("LbPacient"));
    auto* lbZadanka = new QLabel(referralLabel(m_target), patientGroup);
    lbZadanka->setObjectName(QStringLiteral("LbZadanka"));
    auto* pg = new QVBoxLayout(patientGroup);
    pg->addWidget(lbPacient);
    pg->addWidget(lbZadanka);

    auto* fileGroup = new QGroupBox(QStringLiteral("Soubor"), this);
    // Creates a button in the file group with an object name and an optional tooltip.
    auto button = [fileGroup](const char* name, const QString& caption, const QString& hint = {}) {
        auto* b = new QPushButton(caption, fileGroup);
        b->setObjectName(QString::fromLatin1(name));
        b->setToolTip(hint);
        return b;
    };
    m_lupaM = button("BbLupaM", QStringLiteral("-"), QStringLiteral("Lupa (Ctrl -)"));
    m_lupaP = button("BbLupaP", QStringLiteral("+"), QStringLiteral("Lupa (Ctrl +)"));
    m_rotP = button("BbRotP", QStringLiteral("+90°"), QStringLiteral("Rotace"));
    m_rotM = button("BbRotM", QStringLiteral("-90°"), QStringLiteral("Rotace"));
    m_nazev = new QLineEdit(fileGroup);
    m_nazev->setObjectName(QStringLiteral("EdNazev"));
    m_strana = new QLineEdit(fileGroup);
    m_strana->setObjectName(QStringLiteral("EdStrana"));
    // Digits only, and empty is allowed, meaning no page number.
    m_strana->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_strana));
    m_vyhledat = button("BbVyhledat", QStringLiteral("Vyhledat"));
    m_ulozit = button("BbUlozit", QStringLiteral("Uložit"));
    m_ulozeno = new QCheckBox(fileGroup);
    m_ulozeno->setObjectName(QStringLiteral("ChBUlozeno"));
    m_ulozeno->setToolTip(QStringLiteral("Uloženo"));
    m_ulozeno->setAttribute(Qt::WA_TransparentForMouseEvents); // shows the state, never changes it
    m_ulozeno->setFocusPolicy(Qt::NoFocus);
    m_tisk = button("BbTisk", QStringLiteral("Tisk"));
    // Printing defaults to fitting the whole page.
    m_fit = new QCheckBox(QStringLiteral("Fit"), fileGroup);
    m_fit->setObjectName(QStringLiteral("ChBFit"));
    m_fit->setToolTip(QStringLiteral("Tisk přes celou stránku"));
    m_fit->setChecked(true);
    auto* pdfIcon = new QLabel(QStringLiteral("PDF"), fileGroup);
    pdfIcon->setObjectName(QStringLiteral("ImPdf"));
    pdfIcon->setToolTip(
        QStringLiteral("Pro práci se soubory *.pdf\n       Velmora vyžaduje,\naby byl na Vašem počítači\n"
                       "   nainstalován program\n   Adobe Acrobat Reader."));
    auto* fg = new QGridLayout(fileGroup);
    fg->addWidget(m_lupaM, 0, 0);
    fg->addWidget(m_lupaP, 0, 1);
    fg->addWidget(m_rotP, 0, 2);
    fg->addWidget(m_rotM, 0, 3);
    fg->addWidget(new QLabel(QStringLiteral("Název"), fileGroup), 1, 0, 1, 2);
    fg->addWidget(new QLabel(QStringLiteral("Strana"), fileGroup), 1, 3);
    fg->addWidget(m_nazev, 2, 0, 1, 3);
    fg->addWidget(m_strana, 2, 3);
    fg->addWidget(m_vyhledat, 3, 0, 1, 2);
    fg->addWidget(m_ulozit, 3, 2);
    fg->addWidget(m_ulozeno, 3, 3);
    fg->addWidget(m_tisk, 4, 0, 1, 2);
    fg->addWidget(m_fit, 4, 2);
    fg->addWidget(pdfIcon, 4, 3);

    m_ext = new QCheckBox(QStringLiteral("Import souboru z externí složky"), this);
    m_ext->setObjectName(QStringLiteral("ChBExt"));
    m_ext->setToolTip(QStringLiteral("Typu *.pdf / *.jpg"));
    m_lbInfo = new QLabel(this);
    m_lbInfo->setObjectName(QStringLiteral("LbInfo"));
    m_lbInfo->hide();

    // With scaled contents the pixmap stretches to the label's size, so zooming only resizes the
    // label. The scroll area takes ownership through `setWidget`.
    m_imageV = new QLabel;
    m_imageV->setObjectName(QStringLiteral("ImageV"));
    m_imageV->setScaledContents(true);
    m_imageV->installEventFilter(this);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("ScrollBox"));
    m_scroll->setWidget(m_imageV);
    m_scroll->setBackgroundRole(QPalette::Window);
    m_scroll->setAutoFillBackground(true);
    QPalette area = m_scroll->palette();
    area.setColor(QPalette::Window, lightBlue);
    m_scroll->setPalette(area);
    // Wheel events on the viewport are taken over by `eventFilter` for scrolling and Ctrl-zoom.
    m_scroll->viewport()->installEventFilter(this);
    m_pdf = new QPdfDocument(this);
    m_acroPdf = new QPdfView(this);
    m_acroPdf->setObjectName(QStringLiteral("AcroPDF"));
    m_acroPdf->setDocument(m_pdf);
    m_acroPdf->setPageMode(QPdfView::PageMode::MultiPage);
    m_acroPdf->setZoomMode(QPdfView::ZoomMode::FitToWidth);
    m_acroPdf->hide();

    // A hidden read-only copy of the file path, shown on a status bar double click so the path can
    // be selected, and hidden again when it loses focus.
    m_edSoubor = new QLineEdit(this);
    m_edSoubor->setObjectName(QStringLiteral("EdSoubor"));
    m_edSoubor->setReadOnly(true);
    m_edSoubor->hide();
    m_edSoubor->installEventFilter(this);
    m_statBar = new QWidget(this);
    m_statBar->setObjectName(QStringLiteral("StatBar"));
    m_statBar->installEventFilter(this);
    auto* f1 = new QLabel(QStringLiteral(" F1"), m_statBar);
    m_panelInfo = new QLabel(QStringLiteral("Info"), m_statBar);
    m_panelInfo->setObjectName(QStringLiteral("StatBarInfo"));
    m_panelInfo->setFixedWidth(150);
    m_panelFile = new QLabel(QStringLiteral("Soubor"), m_statBar);
    m_panelFile->setObjectName(QStringLiteral("StatBarSoubor"));
    for (QLabel* panel : {f1, m_panelInfo, m_panelFile}) {
        panel->setFrameShape(QFrame::Panel);
        panel->setFrameShadow(QFrame::Sunken);
        panel->setAttribute(Qt::WA_TransparentForMouseEvents); // double clicks belong to the bar
    }
    auto* sb = new QHBoxLayout(m_statBar);
    sb->setContentsMargins(0, 0, 0, 0);
    sb->addWidget(f1);
    sb->addWidget(m_panelInfo);
    sb->addWidget(m_panelFile, 1);

    auto* side = new QVBoxLayout;
    side->addWidget(scannerGroup);
    side->addWidget(patientGroup);
    side->addWidget(fileGroup);
    side->addWidget(m_ext);
    side->addWidget(m_lbInfo);
    side->addStretch(1);
    auto* viewer = new QVBoxLayout;
    viewer->addWidget(m_scroll, 1);
    viewer->addWidget(m_acroPdf, 1);
    auto* top = new QHBoxLayout;
    top->addLayout(side);
    top->addLayout(viewer, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addWidget(m_edSoubor);
    layout->addWidget(m_statBar);

    connect(m_skan, &QPushButton::clicked, this, &TFoSkener::startScan);
    connect(m_showUi, &QCheckBox::toggled, this, &TFoSkener::updateColourChoices);
    connect(m_lupaP, &QPushButton::clicked, this, [this] { zoom(true); });
    connect(m_lupaM, &QPushButton::clicked, this, [this] { zoom(false); });
    connect(m_rotP, &QPushButton::clicked, this, [this] { rotate(-90); });
    connect(m_rotM, &QPushButton::clicked, this, [this] { rotate(90); });
    connect(m_nazev, &QLineEdit::textChanged, this, &TFoSkener::nameChanged);
    connect(m_strana, &QLineEdit::textChanged, this, &TFoSkener::nameChanged);
    // A double click in the name field opens the file picker.
    m_nazev->installEventFilter(this);
    connect(m_vyhledat, &QPushButton::clicked, this, &TFoSkener::openFile);
    connect(m_ulozit, &QPushButton::clicked, this, &TFoSkener::save);
    connect(m_tisk, &QPushButton::clicked, this, &TFoSkener::print);

    m_keys = new FormKeys(this);
    const QString programDir = m_target.programDir;
    m_keys->setHelp([programDir] { TFoNapoveda::showHelp(programDir); });
    // Carries the keypad modifier, so only the numeric keypad's plus and minus zoom with Ctrl.
    const int ctrlKeypad = int(Qt::ControlModifier) | int(Qt::KeypadModifier);
    m_keys->setKey(ctrlKeypad | Qt::Key_Plus, [this] { zoom(true); });
    m_keys->setKey(ctrlKeypad | Qt::Key_Minus, [this] { zoom(false); });
    // Ctrl+F12 reveals the otherwise hidden size readout.
    m_keys->setKey(int(Qt::ControlModifier) | Qt::Key_F12, [this] { m_lbInfo->show(); });

    // Starts with no image, so the zoom, rotate and print controls and the page field are
    // disabled.
    setImageControls(false);
    updateColourChoices();
    updatePageEnabled();
}

void TFoSkener::devicesListed(const QList<ScannerDevice>& devices, const QString& error)
{
    m_searching->hide();
    // Rebuilt in parallel with the combo, so combo index i names device `m_deviceNames[i]`.
    m_deviceNames.clear();
    m_source->clear();
    for (const ScannerDevice& d : devices) {
        m_deviceNames << d.name;
        m_source->addItem(d.label);
    }
    // The placeholder shows whenever nothing is selected, including an empty list.
    m_source->setPlaceholderText(QStringLiteral("Skener nenalezen"));
    m_source->setToolTip(error);
    const int chosen = m_settings.source(int(devices.size()));
    // A stored index outside the list gives no selection. For example, a stored 2 with two devices
    // gives -1.
    m_source->setCurrentIndex(chosen >= 0 && chosen < devices.size() ? chosen : -1);
}

void TFoSkener::updateColourChoices()
{
    const bool own = m_showUi->isChecked();
    // With the driver's own dialog chosen, colour and DPI come from that dialog, so their controls
    // are hidden.
    m_colour->setVisible(!own);
    m_dpi->setVisible(!own);
    m_lbDpi->setVisible(!own);
}

bool TFoSkener::isPdfKind() const
{
    // A Copy is saved by copying its file, like a PDF, so both count as the PDF kind.
    return m_kind == ScanDocuments::Kind::Pdf || m_kind == ScanDocuments::Kind::Copy;
}

void TFoSkener::startScan()
{
    // Leaving a PDF drops its name and path, so they are not reused for the scanned image.
    if (isPdfKind()) {
        m_nazev->clear();
        m_panelFile->setText(QStringLiteral("Soubor"));
    }
    m_kind = ScanDocuments::Kind::Image;
    m_file.clear();
    m_acroPdf->hide();
    m_scroll->show();
    m_panelInfo->clear();
    const int index = m_source->currentIndex();
    // Covers no selection (-1) and an empty device list.
    if (index < 0 || index >= m_deviceNames.size()) {
        m_panelInfo->setText(QStringLiteral("Chyba: Nebyl vybrán žádný Skener !"));
        return;
    }
    m_panelInfo->setText(QStringLiteral("Skenování..."));
    // The scan itself waits until `optionsRead` has shown the driver options.
    if (m_showUi->isChecked()) {
        m_session->readOptions(m_deviceNames[index]);
        return;
    }
    ScanJob job;
    job.device = m_deviceNames[index];
    // The ScanMode value is taken directly from the colour combo's index.
    job.mode = ScanMode(m_colour->currentIndex());
    job.dpi = ScannerSettings::dpiOf(m_dpi->currentIndex());
    m_session->scan(job);
}

void TFoSkener::optionsRead(const QList<ScannerOption>& options, const QString& error)
{
    // Failing to read the options is reported like a failed scan.
    if (!error.isEmpty()) {
        scanFailed(error);
        return;
    }
    ScannerOptionsDialog dialog(options, this);
    if (dialog.exec() != QDialog::Accepted) {
        // Closing the scanner's settings ends the sequence as an empty scan does.
        m_panelInfo->clear();
        return;
    }
    ScanJob job;
    // `value` yields an empty name if the selection has changed to an invalid index meanwhile.
    job.device = m_deviceNames.value(m_source->currentIndex());
    // Only the options changed in the dialog are sent.
    job.options = dialog.changes();
    m_session->scan(job);
}

void TFoSkener::pageScanned(const QImage& page)
{
    // Converted to 24-bit RGB before being shown or saved.
    m_image = page.convertToFormat(QImage::Format_RGB888);
    showImage();
    setSaved(false);
    m_panelInfo->setText(QStringLiteral("Hotovo"));
    // Device, colour, DPI and the driver-dialog choice are stored only after a successful page.
    m_settings.remember(m_source->currentIndex(), m_colour->currentIndex(), m_dpi->currentIndex(),
                        m_showUi->isChecked());
    activateWindow();
}

void TFoSkener::scanFailed(const QString& message)
{
    // Reported both in the status panel and in a message box.
    m_panelInfo->setText(QStringLiteral("Chyba: ") + message);
    showError(message);
}

void TFoSkener::showError(const QString& text)
{
    Prompts::instance().message(this, MessageKind::Warning, text);
}

void TFoSkener::showImage()
{
    if (m_image.isNull())
        return;
    // Does nothing before layout, when the viewport width is still 0, and with no image.
    const int room = m_scroll->viewport()->width();
    if (room <= 0)
        return;
    // Fits the image to the viewport's width. For example, a 2480×3508 image in an 800 px viewport
    // gives f = 3.1 and a label of 800×1131.
    const double f = double(m_image.width()) / room;
    m_imageV->setPixmap(QPixmap::fromImage(m_image));
    m_imageV->resize(int(m_image.width() / f), int(m_image.height() / f));
    // The 0000 parts stand for the paper size, which `print` fills in later.
    m_lbInfo->setText(QStringLiteral("0000 / %1  x  0000 / %2").arg(m_image.width()).arg(m_image.height()));
    setImageControls(true);
    m_acroPdf->hide();
    m_scroll->show();
    // The image now fits the width exactly, so no horizontal bar is shown until `zoom` enables
    // one.
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void TFoSkener::showPdf(const QString& path)
{
    setImageControls(false);
    m_scroll->hide();
    m_pdf->load(path);
    m_acroPdf->show();
}

// Steps of 10 %, truncated to whole pixels. For example, a width of 800 becomes 880 after one step
// in.
void TFoSkener::zoom(bool in)
{
    if (m_image.isNull())
        return;
    const double factor = in ? 1.1 : 1 / 1.1;
    m_imageV->resize(int(m_imageV->width() * factor), int(m_imageV->height() * factor));
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

void TFoSkener::rotate(int degrees)
{
    if (m_image.isNull())
        return;
    // Rotates the stored image itself, so saving and printing use the rotated pixels, and the view
    // is then refitted to the width.
    m_image = m_image.transformed(QTransform().rotate(degrees));
    showImage();
    setSaved(false);
}

void TFoSkener::setSaved(bool saved)
{
    m_ulozeno->setChecked(saved);
}

void TFoSkener::setImageControls(bool enabled)
{
    // Remembered so that `updatePageEnabled` can combine it with the name field.
    m_imageControls = enabled;
    for (QWidget* w :
         {static_cast<QWidget*>(m_lupaM), static_cast<QWidget*>(m_lupaP), static_cast<QWidget*>(m_rotP),
          static_cast<QWidget*>(m_rotM), static_cast<QWidget*>(m_tisk), static_cast<QWidget*>(m_fit)})
        w->setEnabled(enabled);
    updatePageEnabled();
}

void TFoSkener::updatePageEnabled()
{
    // A page number only makes sense for a shown image that already has a name.
    m_strana->setEnabled(m_imageControls && !m_nazev->text().isEmpty());
}

void TFoSkener::nameChanged()
{
    updatePageEnabled();
    // While `openFile` fills the fields, the real path and saved state are set by `openFile`
    // itself.
    if (m_filling)
        return;
    // Shows the path that `save` would produce for the current name and page.
    m_panelFile->setText(m_documents.filePath(m_nazev->text(), m_strana->text(), isPdfKind()));
    setSaved(false);
}

void TFoSkener::save()
{
    // PDF kinds save from `m_file`, so only images need pixels.
    if (!isPdfKind() && m_image.isNull()) {
        showError(QStringLiteral("Není co ukládat?"));
        return;
    }
    const Result<QString> target = m_documents.target(m_nazev->text(), m_strana->text(), isPdfKind());
    if (!target) {
        // A name made only of spaces is cleared so the user starts over.
        if (QString(m_nazev->text()).remove(QLatin1Char(' ')).isEmpty())
            m_nazev->clear();
        showError(target.message());
        return;
    }
    const bool exists = QFileInfo::exists(*target);
    // An existing file is overwritten only after the user agrees.
    if (exists && !Prompts::instance().question(
                      this, QStringLiteral("Duplicitní název souboru!"),
                      ScanDocuments::existsMessage() + QStringLiteral("\nChcete jej přepsat?"), true))
        return;
    if (isPdfKind()) {
        if (Status s = ScanDocuments::copyPdf(m_file, *target, exists); !s) {
            showError(s.message());
            return;
        }
        // Later saves copy from the file just written.
        m_file = *target;
    } else {
        m_kind = ScanDocuments::Kind::Image;
        if (Status s = ScanDocuments::saveImage(m_image, *target, exists); !s) {
            showError(s.message());
            return;
        }
    }
    setSaved(true);
    // With page numbering, the page advances after each save and the image is dropped, ready for
    // the next page. The page change also marks the result unsaved through `nameChanged`.
    if (!m_strana->text().isEmpty()) {
        m_strana->setText(ScanDocuments::nextPage(m_strana->text()));
        setSaved(false);
        m_image = QImage();
        m_imageV->clear();
    }
}

void TFoSkener::openFile()
{
    const bool import = m_ext->isChecked();
    // Import browses the remembered external folder with the import filter; otherwise it browses
    // the patient's document folder.
    const QString path =
        Prompts::instance().openFileName(this, QStringLiteral("Vyhledat dokument"),
                                         import ? m_settings.externalFolder() : m_documents.folder(),
                                         import ? ScanDocuments::importFilter() : m_documents.filter());
    if (path.isEmpty()) {
        showError(QStringLiteral("Nebyl vybrán žádný soubor."));
        // The import box is unchecked after every pick, whether it succeeded or not, so each
        // import is a one-off.
        m_ext->setChecked(false);
        return;
    }
    if (import)
        m_settings.setExternalFolder(QFileInfo(path).absolutePath());
    m_ext->setChecked(false);
    if (!QFileInfo::exists(path)) {
        showError(QStringLiteral("Soubor neexistuje!"));
        return;
    }
    // A file the viewer cannot show changes nothing in the window.
    const ScanDocuments::Kind kind = ScanDocuments::kindOf(path);
    if (kind == ScanDocuments::Kind::Image) {
        Result<QImage> image = ScanDocuments::readImage(path);
        if (!image) {
            showError(image.message());
            return;
        }
        m_image = *image;
    } else if (Status pdf = ScanDocuments::checkPdf(path); !pdf) {
        showError(pdf.message());
        return;
    }
    m_kind = kind;
    m_file = path;
    if (kind == ScanDocuments::Kind::Image)
        showImage();
    else
        showPdf(path);
    // Splits the file name into name and page. `m_filling` keeps `nameChanged` from overwriting
    // the path shown below.
    const ScanDocuments::Name name = ScanDocuments::nameOf(path);
    m_filling = true;
    m_nazev->setText(name.name);
    m_strana->setText(name.page);
    m_filling = false;
    m_panelFile->setText(path);
    // A file whose name fits the folder's naming counts as already saved.
    setSaved(name.known);
    m_vyhledat->setFocus();
}

void TFoSkener::print()
{
    // A zero-width label means the image was never laid out.
    if (m_image.isNull() || m_imageV->width() == 0) {
        showError(QStringLiteral("Není co tisknout?"));
        return;
    }
    const bool fit = m_fit->isChecked();
    const QSize imageSize = m_image.size();
    const Result<bool> printed =
        Prompts::instance().printImage(this, m_image, [this, fit, imageSize](QSize page) -> Result<QRect> {
            const Result<QRect> target = ScanDocuments::printTarget(imageSize, page, fit);
            // If no rectangle is available, the readout shows empty when fitting and the image's
            // own size otherwise.
            const QSize shown = target ? target->size() : (fit ? QSize() : imageSize);
            m_lbInfo->setText(QStringLiteral("%1 / %2  x  %3 / %4")
                                  .arg(page.width())
                                  .arg(shown.width())
                                  .arg(page.height())
                                  .arg(shown.height()));
            return target;
        });
    if (!printed)
        showError(printed.message());
}

bool TFoSkener::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_imageV && event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // Ctrl plus the left button zooms in and the right button zooms out. Any Ctrl click is
        // consumed.
        if (mouse->modifiers() & Qt::ControlModifier) {
            if (mouse->button() == Qt::LeftButton)
                zoom(true);
            else if (mouse->button() == Qt::RightButton)
                zoom(false);
            return true;
        }
    } else if (watched == m_scroll->viewport() && event->type() == QEvent::Wheel) {
        auto* wheel = static_cast<QWheelEvent*>(event);
        // One wheel notch is 120 units. For example, a delta of 240 gives 2 notches, which scrolls
        // up by 32 px; deltas under 120 give 0 and do nothing.
        const int notches = wheel->angleDelta().y() / 120;
        if (wheel->modifiers() & Qt::ControlModifier) {
            if (notches != 0)
                zoom(notches > 0);
        } else {
            m_scroll->verticalScrollBar()->setValue(m_scroll->verticalScrollBar()->value() - 16 * notches);
        }
        // Always consumed, so the scroll area does not also scroll.
        return true;
    } else if (watched == m_statBar && event->type() == QEvent::MouseButtonDblClick) {
        // Prefers the opened or saved file and otherwise shows the previewed path.
        m_edSoubor->setText(m_file.isEmpty() ? m_panelFile->text() : m_file);
        m_edSoubor->show();
        m_edSoubor->setFocus();
        m_edSoubor->selectAll();
        return true;
    } else if (watched == m_edSoubor && event->type() == QEvent::FocusOut) {
        // Not consumed, so the line edit still handles losing focus.
        m_edSoubor->hide();
    } else if (watched == m_nazev && event->type() == QEvent::MouseButtonDblClick) {
        openFile();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TFoSkener::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Refitting to the new width discards any zoom. PDFs resize themselves in their own view.
    if (!isPdfKind())
        showImage();
}

void TFoSkener::closeEvent(QCloseEvent* event)
{
    // Only a normal window's size is stored, so a maximized size is not restored next time.
    if (!isMaximized() && !isMinimized() && !isFullScreen())
        m_settings.setWindowSize(size());
    // Stops any pending device search or scan before the window is deleted on close.
    m_session->cancel();
    QWidget::closeEvent(event);
}

} // namespace velmora::records
