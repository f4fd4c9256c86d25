#pragma once

#include "data/Database.h"
#include "reports/engine/RenderedReport.h"
#include "widgets/Prompts.h"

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
    QString openFileName(QWidget*, const QString&, const QString&) override { return openFile; }
    Result<bool> print(QWidget*, const RenderedReport& report) override
    {
        printed << report;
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
};

} // namespace velmora::test
