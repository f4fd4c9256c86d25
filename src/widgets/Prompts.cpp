/*
 * Default answering side for modal prompts: instance() returns the installed Prompts or else a
 * function-static standard one, and each virtual method opens a Qt dialog, the report printer or
 * the login dialog. messageFn wraps message for code that takes a MessageFn.
 */
#include "widgets/Prompts.h"

#include "reports/engine/ReportPrinter.h"

#include "widgets/TFoHeslo.h"

#include <QFileDialog>
#include <QImage>
#include <QMessageBox>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>

namespace velmora {

namespace {
// Not owned: install neither deletes the previous object nor takes ownership of the new one.
Prompts* g_installed = nullptr;
}

Prompts& Prompts::instance()
{
    static Prompts standard;
    // The pointer is read on every call, so install affects later calls; a reference taken before
    // it keeps the object it got.
    return g_installed ? *g_installed : standard;
}

void Prompts::install(Prompts* prompts)
{
    g_installed = prompts;
}

void Prompts::message(QWidget* parent, MessageKind kind, const QString& text)
{
    const QString caption = QStringLiteral("Velmora");
    switch (kind) {
    case MessageKind::Information:
        QMessageBox::information(parent, caption, text);
        break;
    case MessageKind::Warning:
        QMessageBox::warning(parent, caption, text);
        break;
    case MessageKind::Error:
        QMessageBox::critical(parent, caption, text);
        break;
    }
}

bool Prompts::question(QWidget* parent, const QString& caption, const QString& text, bool warning, bool yesByDefault)
{
    QMessageBox box(warning ? QMessageBox::Warning : QMessageBox::Question, caption, text,
                    QMessageBox::Yes | QMessageBox::No, parent);
    box.button(QMessageBox::Yes)->setText(QStringLiteral("&Ano"));
    box.button(QMessageBox::No)->setText(QStringLiteral("&Ne"));
    // Enter picks the preselected button, so by default a hasty confirmation answers No.
    box.setDefaultButton(yesByDefault ? QMessageBox::Yes : QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

QString Prompts::saveFileName(QWidget* parent, const QString& caption, const QString& file, const QString& filter)
{
    return QFileDialog::getSaveFileName(parent, caption, file, filter);
}

QString Prompts::openFileName(QWidget* parent, const QString& caption, const QString& folder, const QString& filter)
{
    return QFileDialog::getOpenFileName(parent, caption, folder, filter);
}

Result<bool> Prompts::print(QWidget* parent, const RenderedReport& report)
{
    ReportPrinter printer(report);
    return printer.print(parent);
}

Result<bool> Prompts::printImage(QWidget* parent, const QImage& image, const ImagePlacement& place)
{
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, parent);
    // A cancelled printer dialog is a plain false, not a failure.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // The page is measured in device pixels at the printer's resolution; a failed placement
    // returns its own status before anything is painted.
    const Result<QRect> target = place(printer.pageLayout().paintRectPixels(printer.resolution()).size());
    if (!target)
        return target.status();
    QPainter painter;
    if (!painter.begin(&printer))
        return Result<bool>::failure(QStringLiteral("Tiskárnu se nepodařilo spustit."));
    painter.drawImage(*target, image);
    painter.end();
    // True only after the image was drawn and the painter ended.
    return true;
}

Login::Outcome Prompts::askLogin(QWidget* parent, Database& db, QPoint position, Login::Level level,
                                 Login::Purpose purpose)
{
    TFoHeslo dialog(db, level, purpose, parent);
    // The dialog is placed before exec, and its outcome is read however it was closed.
    dialog.move(position);
    dialog.exec();
    return dialog.outcome();
}

MessageFn Prompts::messageFn(QWidget* parent)
{
    // Calls go through this object, not through instance() at call time; the returned function
    // keeps raw pointers to this object and to parent.
    return [this, parent](MessageKind kind, const QString& text) { message(parent, kind, text); };
}

} // namespace velmora
