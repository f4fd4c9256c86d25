/*
 * Checks that the patient card fits a 1366 x 768 screen in both layouts, "1" and "2". The seeded
 * data gives a patient with a long hyphenated surname, a titled staff member and doctor, and a
 * referral that names them. In each layout the whole window must lie on the screen, and the
 * surname edit must hold the name clear of its captions. The listed labels must show their text
 * whole, and the date column must fit a full date. placeOf puts controls with different parents
 * into one coordinate system, so their rectangles can be compared.
 */
#include "data/TDmVelmora.h"
#include "records/TFoKarta.h"
#include "support/ScriptedPrompts.h"
#include "support/TestDatabase.h"
#include "widgets/DbGrid.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::records;
using velmora::test::ScriptedPrompts;
using velmora::test::TestDatabase;

namespace {

// Where a control is in the card's own coordinates.
QRect placeOf(QWidget* card, QWidget* w)
{
    // mapTo carries the control's origin through its parents into the card's coordinates; the size
    // stays as it is.
    return QRect(w->mapTo(card, QPoint(0, 0)), w->size());
}

} // namespace

// Runs on a screen of 1366 x 768 (the test's platform configuration), the smallest the practice uses.
TEST(KartaLayout, CaptionsAndLongNamesAreWholeInBothLayouts)
{
    VELMORA_REQUIRE_ENGINE();
    // The widths below assume this screen, so any other screen fails here first.
    ASSERT_EQ(QGuiApplication::primaryScreen()->geometry().size(), QSize(1366, 768));
    ScriptedPrompts prompts;
    TestDatabase t;
    TDmVelmora dm;
    ASSERT_TRUE(dm.spojeni().open(t.params()));
    for (const char* sql :
         {"insert into Pracov (Kod, Titul, Prijmeni, Jmeno, UzP) values ('03', 'Bc.', 'Dvořáková', 'Eva', 'U')",
          "insert into Lekari (ICZ, Titul, Prijmeni, Jmeno, Odbornost, Platnost) values "
          "('12345678', 'MUDr.', 'Procházková', 'Markéta', '001', 0)",
          "insert into Diagnozy (KodDiag, Nazev) values ('M4806', 'Spinální stenóza bederní')",
          "insert into Pacienti (Prijmeni, Jmeno, RC, KodZP, TypPoj) values "
          "('VONDRÁČKOVÁ-HORÁKOVÁ', 'Alžběta', '8551010006', '111', '1')",
          "insert into Zadanky (PKPacienta, KodZP, LekarICZ, GarantICZ, KodPrac, DiagZakl, UzavTisk) "
          "select IDPacienta, '111', '12345678', '12345678', '03', 'M4806', 0 from Pacienti"})
        ASSERT_TRUE(dm.spojeni().exec(QString::fromUtf8(sql)).ok()) << sql;

    for (const char* layout : {"1", "2"}) {
        SCOPED_TRACE(layout);
        CardOptions options;
        options.staffCode = QStringLiteral("03");
        options.layout = QString::fromLatin1(layout);
        TFoKarta card(dm.spojeni(), options);
        card.setAttribute(Qt::WA_DeleteOnClose, false);
        card.move(90, 82); // where the main window puts output windows
        card.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&card));
        // Locates the only patient, read from the card's current row, so the fields show the long
        // name.
        card.data().locate(card.data().pacienti().value(QStringLiteral("IDPacienta")).toInt(), 0, 0);
        // Lets the layout settle and the new values appear before any size is read.
        QApplication::processEvents();

        EXPECT_TRUE(card.screen()->availableGeometry().contains(card.geometry())) << "the whole card is on the screen " << card.geometry().x() << "," << card.geometry().y() << " " << card.width() << "x" << card.height();
        auto* surname = card.findChild<QLineEdit*>(QStringLiteral("EdPrijmeni"));
        // The surname must fit with 8 pixels to spare.
        EXPECT_GE(surname->width() - 8, surname->fontMetrics().horizontalAdvance(QStringLiteral("VONDRÁČKOVÁ-HORÁKOVÁ")));
        for (const char* caption : {"LbJmeno", "LbPrijmeni"})
            EXPECT_FALSE(placeOf(&card, surname).intersects(placeOf(&card, card.findChild<QWidget*>(QString::fromLatin1(caption)))))
                << caption;
        for (const char* name : {"LbPOL", "LbPGL", "LbZadPR", "LbPDiagZ"}) {
            auto* label = card.findChild<QLabel*>(QString::fromLatin1(name));
            ASSERT_FALSE(label->text().isEmpty()) << name;
            // Each label must be at least as wide as its whole text in its own font.
            EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text())) << name << " " << label->text().toStdString();
        }
        auto* procedures = card.findChild<DbGrid*>(QStringLiteral("GrVykony"));
        // Column 1 of the procedure grid must fit a ten-character date.
        EXPECT_GE(procedures->columnWidth(1), procedures->fontMetrics().horizontalAdvance(QStringLiteral("12.12.2026")));
        // The indicator is looked up in both layouts, but its overlap with LbTypPoj is checked
        // only in layout 1; string_view compares the text, where comparing two const char* would
        // compare addresses.
        if (auto* indicator = card.findChild<QWidget*>(QStringLiteral("EdKcMax")); layout == std::string_view("1")) {
            EXPECT_FALSE(placeOf(&card, indicator).intersects(placeOf(&card, card.findChild<QWidget*>(QStringLiteral("LbTypPoj")))));
        }
        // With delete-on-close off, the card remains a stack object destroyed at the end of the
        // iteration.
        card.close();
    }
}
