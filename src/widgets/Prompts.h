#pragma once

#include "app/Login.h"
#include "data/Messages.h"
#include "data/Result.h"

#include <QPoint>
#include <QRect>
#include <QString>

#include <functional>

class QImage;
class QWidget;

namespace velmora {

class Database;
struct RenderedReport;

// Every modal question the program puts to the user goes through here, so that tests can answer them.
// The default implementation shows Qt's standard dialogs.
class Prompts
{
public:
    virtual ~Prompts() = default;

    static Prompts& instance();
    // Replaces the answering side (tests); null restores the standard dialogs.
    static void install(Prompts* prompts);

    virtual void message(QWidget* parent, MessageKind kind, const QString& text);
    // Yes/No, No preselected unless `yesByDefault`.
    virtual bool question(QWidget* parent, const QString& caption, const QString& text, bool warning = false,
                          bool yesByDefault = false);
    virtual QString saveFileName(QWidget* parent, const QString& caption, const QString& file,
                                 const QString& filter);
    virtual QString openFileName(QWidget* parent, const QString& caption, const QString& folder,
                                 const QString& filter = {});
    // Puts a report on paper through the printer dialog; false when the user cancelled it.
    virtual Result<bool> print(QWidget* parent, const RenderedReport& report);
    // Puts one image on a page through the printer dialog: `place` is given the page's size in printer
    // pixels and answers where the image goes, or why it cannot be printed (then nothing is printed).
    using ImagePlacement = std::function<Result<QRect>(QSize page)>;
    virtual Result<bool> printImage(QWidget* parent, const QImage& image, const ImagePlacement& place);
    // The login window, modal at `position`.
    virtual Login::Outcome askLogin(QWidget* parent, Database& db, QPoint position, Login::Level level,
                                    Login::Purpose purpose);

    MessageFn messageFn(QWidget* parent);
};

} // namespace velmora
