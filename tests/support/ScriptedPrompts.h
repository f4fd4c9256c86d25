#pragma once

#include "data/Database.h"
#include "reports/engine/RenderedReport.h"
#include "widgets/Prompts.h"

#include <QImage>
#include <QList>
#include <QPair>
#include <QStringList>

namespace velmora::test {

// Answers the program's questions the way a test wants and records what was asked. Questions are
// answered No unless the test says otherwise; logins pick `loginAs` (or the first user offered) with
// `password`.
class ScriptedPrompts : public Prompts
{
public:
    ScriptedPrompts() { Prompts::install(this); }
    ~ScriptedPrompts() override { Prompts::install(nullptr); }

    void message(QWidget*, MessageKind, const QString& text) override { messages << text; }
    bool question(QWidget*, const QString&, const QString& text, bool, bool yesByDefault) override
    {
        questions << text;
        yesPreselected << yesByDefault;
        return answer;
    }
    QString saveFileName(QWidget*, const QString&, const QString& file, const QString&) override
    {
        offeredFile = file;
        return file;
    }
    QString openFileName(QWidget*, const QString&, const QString& folder, const QString& filter) override
    {
        openFolder = folder;
        openFilter = filter;
        return openFile;
    }
    Result<bool> print(QWidget*, const RenderedReport& report) override
    {
        printed << report;
        return true;
    }
    // An image goes on a page of `printPage` printer pixels, where the window's placement puts it.
    Result<bool> printImage(QWidget*, const QImage& image, const ImagePlacement& place) override
    {
        const Result<QRect> target = place(printPage);
        if (!target)
            return target.status();
        printedImages << qMakePair(image.size(), *target);
        return true;
    }
    Login::Outcome askLogin(QWidget*, Database& db, QPoint, Login::Level level, Login::Purpose purpose) override
    {
        logins << qMakePair(int(level), int(purpose));
        const auto users = Login::users(db, level);
        offered = users ? *users : QList<Login::User>{};
        if (!acceptLogin)
            return {};
        for (const Login::User& user : std::as_const(offered))
            if (loginAs.isEmpty() || purpose == Login::ProgramStart || user.code == loginAs)
                return *Login::check(db, purpose, user.text, password);
        return {};
    }
    QString lastMessage() const { return messages.isEmpty() ? QString() : messages.last(); }

    QStringList messages;
    QStringList questions;
    QList<RenderedReport> printed;
    QList<bool> yesPreselected; // per question: whether Enter would answer Yes
    QList<QPair<int, int>> logins; // level, purpose
    QList<Login::User> offered;
    bool answer = false;
    bool acceptLogin = true;
    QString loginAs; // staff code to log in as; empty: the first one offered
    QString password;
    QString offeredFile;
    QString openFile;
    QString openFolder; // what the last file dialog offered
    QString openFilter;
    QSize printPage{4760, 6779}; // A4 at 600 dpi less the margins
    QList<QPair<QSize, QRect>> printedImages; // image size, where on the page
};

} // namespace velmora::test
