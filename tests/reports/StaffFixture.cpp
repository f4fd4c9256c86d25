/*
 * Builds the in-memory data that the staff-list tests render. One Param record describes the
 * practice and a Pracov dataset holds three staff. The entries differ where output can go wrong: a
 * hyphenated surname with Czech letters, an empty title, and a surname containing HTML markup, an
 * apostrophe and an ampersand, with empty ICZ and SmlPrac.
 */
#include "StaffFixture.h"

namespace velmora::test {

MemoryReportData staffFixture()
{
    MemoryReportData data;
    // Telefon and Mail are present but empty, so a layout that names them still finds the fields.
    data.addRecord(QStringLiteral("Param"),
                   {{QStringLiteral("Nazev"), QStringLiteral("Rehabilitace Na Hůrce s.r.o.")},
                    {QStringLiteral("DodNaz"), QStringLiteral("Ambulantní fyzioterapie")},
                    {QStringLiteral("Ulice"), QStringLiteral("Štěpánská 12")},
                    {QStringLiteral("PSC"), QStringLiteral("11000")},
                    {QStringLiteral("Misto"), QStringLiteral("Praha 1")},
                    {QStringLiteral("ICO"), QStringLiteral("25596641")},
                    {QStringLiteral("SmlZariz"), QStringLiteral("12345678")},
                    {QStringLiteral("SmlPrac"), QStringLiteral("87654321")},
                    {QStringLiteral("Telefon"), QString()},
                    {QStringLiteral("Mail"), QString()}});
    data.addDataset(QStringLiteral("Pracov"),
                    {QStringLiteral("Kod"), QStringLiteral("Titul"), QStringLiteral("Prijmeni"), QStringLiteral("Jmeno"),
                     QStringLiteral("Odbornost"), QStringLiteral("ICZ"), QStringLiteral("SmlPrac"), QStringLiteral("UzP")},
                    {
                        {"01", "Mgr.", QStringLiteral("Nováková-Šťastná"), QStringLiteral("Jana"), "902", "12345678",
                         "87654321", "A"},
                        {"02", "", QStringLiteral("Čermák"), QStringLiteral("Jiří"), "902", "12345678", "87654321", "U"},
                        {"03", "Bc.", QStringLiteral("<b>O'Brien & syn</b>"), QStringLiteral("Žofie"), "918", "",
                         "", "U"},
                    });
    return data;
}

} // namespace velmora::test
