/*
 * Lays a RenderedReport's HTML out with QTextDocument and paints it page by page onto any
 * QPrinter. The member printer receives the layout's paper, orientation and margins once, in the
 * constructor. It is then shared by preview and print, so changes made in their dialogs persist.
 * savePdf builds a separate printer with the same setup. paint slices one tall document into
 * body-height strips and can draw a "Strana n z m" footer in a band reserved below each strip.
 */
#include "reports/engine/ReportPrinter.h"

#include <QAbstractTextDocumentLayout>
#include <QFileInfo>
#include <QPageLayout>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTextDocument>

namespace velmora {

namespace {

// Paper names are compared exactly as PageSetup::parse stores them; anything else, including an
// empty string, gives A4.
QPageSize::PageSizeId pageSizeOf(const QString& paper)
{
    if (paper == QLatin1String("A3"))
        return QPageSize::A3;
    if (paper == QLatin1String("A5"))
        return QPageSize::A5;
    if (paper == QLatin1String("Letter"))
        return QPageSize::Letter;
    return QPageSize::A4;
}

// Height of the footer band taken from each page's body when page numbers are on.
constexpr double kFooterMm = 7.0;
const char* const kFontFamily = "DejaVu Sans";

} // namespace

ReportPrinter::ReportPrinter(RenderedReport report)
    : m_report(std::move(report)), m_printer(std::make_unique<QPrinter>(QPrinter::HighResolution))
{
    // The page setup is applied before any dialog opens, so preview and the printer dialog start
    // from the layout's paper and margins.
    applyPage(*m_printer);
}

ReportPrinter::~ReportPrinter() = default;

void ReportPrinter::applyPage(QPrinter& printer) const
{
    const PageSetup& page = m_report.page;
    printer.setPageSize(QPageSize(pageSizeOf(page.paper)));
    printer.setPageOrientation(page.orientation == PageSetup::Orientation::Landscape ? QPageLayout::Landscape
                                                                                     : QPageLayout::Portrait);
    // QMarginsF takes left, top, right, bottom, unlike the top, right, bottom, left order of the
    // margins item.
    printer.setPageMargins(QMarginsF(page.marginLeft, page.marginTop, page.marginRight, page.marginBottom),
                           QPageLayout::Millimeter);
    printer.setDocName(m_report.name);
    printer.setCreator(QStringLiteral("Velmora"));
}

void ReportPrinter::setDuplex(bool twoSided)
{
    m_duplex = twoSided;
    // Landscape sheets turn over the short edge, or every other page stands on its head.
    const bool landscape = m_printer->pageLayout().orientation() == QPageLayout::Landscape;
    m_printer->setDuplex(!twoSided ? QPrinter::DuplexNone
                                   : landscape ? QPrinter::DuplexShortSide : QPrinter::DuplexLongSide);
}

bool ReportPrinter::duplex() const
{
    // Without a real printer (PDF only) Qt keeps no duplex setting; the wish stays as it was given.
    if (m_printer->outputFormat() != QPrinter::NativeFormat)
        return m_duplex;
    return m_printer->duplex() != QPrinter::DuplexNone;
}

Status ReportPrinter::paint(QPrinter& printer) const
{
    QTextDocument document;
    // Lengths in the layout (pt, px) are measured on the printer, not on the screen.
    document.documentLayout()->setPaintDevice(&printer);
    document.setDefaultFont(QFont(QString::fromLatin1(kFontFamily), 9));
    // With no document margin, the printer's page margins alone set the space around the body.
    document.setDocumentMargin(0);
    document.setHtml(m_report.html);
    // A <title> in the HTML replaces the report name that applyPage set as the document name.
    const QString title = document.metaInformation(QTextDocument::DocumentTitle);
    if (!title.isEmpty())
        printer.setDocName(title);

    // The paintable area inside the margins, in device pixels.
    const QRectF area = printer.pageLayout().paintRectPixels(printer.resolution());
    // Converts the 7 mm band to device pixels: at 1200 dpi, 7 * 1200 / 25.4 ≈ 331 pixels come off
    // each page's body height.
    const double footer = m_report.page.pageNumbers ? kFooterMm * printer.resolution() / 25.4 : 0.0;
    const QSizeF body(area.width(), area.height() - footer);
    document.setPageSize(body);
    // Setting a page size makes QTextDocument paginate, and pageCount is then the number of
    // body-height strips the content fills.
    const int pages = document.pageCount();

    QPainter painter;
    // Depending on the output format, a failed begin is reported as an unwritable PDF file or as a
    // printer that is not ready.
    if (!painter.begin(&printer))
        return Status::failure(printer.outputFormat() == QPrinter::PdfFormat
                                   ? QStringLiteral("Soubor %1 nelze zapsat.").arg(printer.outputFileName())
                                   : QStringLiteral("Tiskárna „%1“ není připravena.").arg(printer.printerName()));
    painter.setRenderHint(QPainter::Antialiasing);
    QFont footerFont(QString::fromLatin1(kFontFamily), 7);
    for (int page = 0; page < pages; ++page) {
        // begin already opened the first page, so newPage is called only before the second and
        // later ones.
        if (page > 0 && !printer.newPage())
            return Status::failure(QStringLiteral("Tisk sestavy „%1“ se nezdařil.").arg(m_report.name));
        // Each page shows the document strip starting at page * body height, shifted to the top of
        // the page and clipped to it. With a 3000-pixel body, page index 1 draws document y 3000
        // to 6000 at y 0.
        const QRectF clip(0, page * body.height(), body.width(), body.height());
        painter.save();
        painter.translate(0, -clip.top());
        painter.setClipRect(clip);
        QAbstractTextDocumentLayout::PaintContext context;
        context.clip = clip;
        // Text is black whatever the system palette says.
        context.palette.setColor(QPalette::Text, Qt::black);
        document.documentLayout()->draw(&painter, context);
        // restore drops the shift and clip before the footer, which is drawn in page coordinates
        // just below the body.
        painter.restore();
        if (footer > 0) {
            painter.setFont(footerFont);
            painter.setPen(Qt::black);
            painter.drawText(QRectF(0, body.height(), body.width(), footer), Qt::AlignRight | Qt::AlignBottom,
                             QStringLiteral("Strana %1 z %2").arg(page + 1).arg(pages));
        }
    }
    painter.end();
    return {};
}

void ReportPrinter::preview(QWidget* parent)
{
    QPrintPreviewDialog dialog(m_printer.get(), parent);
    dialog.setWindowTitle(QStringLiteral("Náhled sestavy"));
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                     [this](QPrinter* printer) { paint(*printer); });
    dialog.exec();
}

Result<bool> ReportPrinter::print(QWidget* parent)
{
    QPrintDialog dialog(m_printer.get(), parent);
    dialog.setWindowTitle(QStringLiteral("Výběr výstupního zařízení"));
    // Cancelling returns false without painting anything.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // Paints onto the member printer, which now carries the choices made in the dialog.
    if (Status s = paint(*m_printer); !s)
        return s;
    return true;
}

Status ReportPrinter::savePdf(const QString& path) const
{
    QPrinter pdf(QPrinter::HighResolution);
    pdf.setOutputFormat(QPrinter::PdfFormat);
    pdf.setOutputFileName(path);
    applyPage(pdf);
    if (Status s = paint(pdf); !s)
        return s;
    // Even after paint succeeds, the file is checked for on disk before success is reported.
    if (!QFileInfo::exists(path))
        return Status::failure(QStringLiteral("Soubor %1 nelze zapsat.").arg(path));
    return {};
}

} // namespace velmora
