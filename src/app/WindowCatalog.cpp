/*
 * Registers, for each menu key, the factory that makes that window on first use, and builds
 * patient cards whose code-list pickers open through the main window. The code lists share one
 * factory mechanism keyed by window name. The correction and overview windows read the main
 * window's chosen staff code and rights at the moment they are made, so the login just before
 * opening decides them. The factories and pickers capture the main window by reference, so it must
 * outlive every window they make.
 */
#include "app/WindowCatalog.h"

#include "app/TFoVelmora.h"
#include "billing/TFoDavky.h"
#include "billing/TFoFaktury.h"
#include "codelists/CodeListWindow.h"
#include "records/TFoDoklad.h"
#include "records/TFoKarta.h"
#include "service/TFoPrevod.h"
#include "service/TFoTabulka.h"
#include "reports/overview/TFoPrehledy.h"
#include "reports/TFoStat.h"
#include "reports/TFoVypSHB.h"

namespace velmora::WindowCatalog {

void install(TFoVelmora& mainWindow)
{
    // The code lists, made by one window mechanism from their declarations.
    for (const char* key : {"TFoLekari", "TFoZdrPojP", "TFoDiagnozy", "TFoPracov", "TFoVykU", "TFoVykD", "TFoVykZ",
                            "TFoOdbornost", "TFoOdborP", "TFoParam", "TFoPSC", "TFoTexty"})
        mainWindow.setWindowFactory(QString::fromLatin1(key), CodeLists::menuFactory(QString::fromLatin1(key)));
    mainWindow.setWindowFactory(QStringLiteral("TFoDavky"), [](Shell& shell) { return new billing::TFoDavky(shell); });
    mainWindow.setWindowFactory(QStringLiteral("TFoFaktury"),
                                [](Shell& shell) { return new billing::TFoFaktury(shell); });
    mainWindow.setWindowFactory(QStringLiteral("TFoPrevod"), [](Shell& shell) { return new TFoPrevod(shell); });
    mainWindow.setWindowFactory(QStringLiteral("TFoTabulka"), [](Shell& shell) { return new TFoTabulka(shell); });
    mainWindow.setWindowFactory(QStringLiteral("TFoDoklad"), [&mainWindow](Shell& shell) -> QWidget* {
        // The staff member who logged in for the correction also gets the card.
        const int staff = mainWindow.chosenStaffCode();
        // The staff code is passed as at least two zero-padded decimal digits, so 7 becomes "07"
        // and 12 stays "12".
        auto* window = new records::TFoDoklad(
            shell, QStringLiteral("%1").arg(staff, 2, 10, QLatin1Char('0')),
            [&mainWindow, staff](int patientId, int referralId, int procedureId) {
                auto* card = qobject_cast<records::TFoKarta*>(mainWindow.openPatientCard(staff));
                // A null result or a window that is not a TFoKarta leaves the located record
                // unshown.
                if (!card)
                    return;
                card->move(10, 10);
                card->locate(patientId, referralId, procedureId);
            });
        window->move(mainWindow.outputPosition());
        return window;
    });
    // The login before it set the rights: anything but "A" hides the financial data.
    mainWindow.setWindowFactory(QStringLiteral("TFoPrehledy"), [&mainWindow](Shell& shell) {
        // The rights are read only when the window is made, so a later login does not change an
        // already open overview.
        return new TFoPrehledy(shell, mainWindow.chosenRights() == QLatin1String("A"));
    });
    mainWindow.setWindowFactory(QStringLiteral("TFoStat"), [](Shell& shell) { return new reports::TFoStat(shell); });
    mainWindow.setWindowFactory(QStringLiteral("TFoVypSHB"), [&mainWindow](Shell& shell) {
        auto* window = new reports::TFoVypSHB(shell);
        // The picker always opens the "TFoZdrPojP" list, at the position and with the initial text
        // the statement window passes.
        window->setPickerOpener([&mainWindow](QPoint position, const QString& initial) {
            CodeLists::open(mainWindow, QStringLiteral("TFoZdrPojP"), position, 1, initial);
        });
        return window;
    });
}

QWidget* makePatientCard(TFoVelmora& mainWindow, const records::CardOptions& options)
{
    auto* card = new records::TFoKarta(mainWindow.database(), options);
    card->setPickerOpener([&mainWindow](const records::TFoKarta::PickerRequest& request) {
        // "TFoTexty" always opens at the main window's code-list position; every other list opens
        // where the card asks.
        const QPoint position =
            request.list == QLatin1String("TFoTexty") ? mainWindow.codeListPosition() : request.position;
        CodeLists::open(mainWindow, request.list, position, 1, request.present, request.insurer);
    });
    return card;
}

} // namespace velmora::WindowCatalog
