/*
 * Holds fixed Czech sample tables: surnames, male and female first names, streets, towns with
 * postal codes, diagnoses, specialties, insurers and procedure codes. Nothing is computed here;
 * each table is a static array handed out unchanged through its own accessor as a read-only span.
 * Callers index or iterate the spans themselves, so the order and size of each array is all they
 * receive. The structured tables are filled by aggregate initialization, so the order of values in
 * each brace must follow the order of the matching struct's fields.
 */
#include "service/DemoCatalog.h"

#include <iterator>

namespace velmora::DemoCatalog {

namespace {

// Where an entry holds a bar, it carries two spellings, the second the feminine form, such as
// "Hájek|Hájková"; entries without a bar give a single spelling. Anything splitting these strings
// must therefore cope with both shapes, and a new entry with a feminine form that is not simply
// the first spelling plus "ová" should be written with the bar.
const char* const kSurnames[] = {
    "Novák", "Svoboda", "Novotný", "Dvořák", "Černý", "Procházka", "Kučera", "Veselý", "Horák", "Němec|Němcová",
    "Marek", "Pospíšil", "Pokorný", "Hájek|Hájková", "Král", "Jelínek|Jelínková", "Růžička|Růžičková", "Beneš",
    "Fiala", "Sedláček|Sedláčková", "Doležal", "Zeman", "Kolář", "Navrátil", "Čermák", "Vaněk|Vaňková",
    "Urban", "Blažek|Blažková", "Kříž", "Kovář", "Kratochvíl", "Bartoš", "Vlček|Vlčková", "Polák", "Musil",
    "Kopecký", "Šimek|Šimková", "Konečný", "Malý", "Holub", "Čech", "Štěpánek|Štěpánková", "Staněk|Staňková",
    "Kadlec|Kadlecová", "Dostál", "Soukup", "Šťastný", "Mareš", "Moravec|Moravcová", "Sýkora", "Tichý",
    "Valenta", "Vávra", "Matoušek|Matoušková", "Bláha", "Říha", "Ševčík", "Bureš", "Hruška|Hrušková",
    "Mašek|Mašková", "Pavlík", "Dušek|Dušková", "Janda", "Hrubý", "Mach", "Liška|Lišková", "Skála",
    "Kubíček|Kubíčková", "Hudec|Hudcová", "Jireš", "Toman", "Tomášek|Tomášková", "Kazda", "Šebesta",
    "Kolařík", "Barták", "Vacek|Vacková", "Vojtíšek|Vojtíšková", "Chalupa", "Horáček|Horáčková", "Hanák",
    "Zedník", "Sládek|Sládková", "Nový", "Burian", "Koubek|Koubková", "Štěpán", "Šindelář", "Kubát",
    "Kašpar", "Kopřiva", "Havlíček|Havlíčková", "Hronek|Hronková", "Šmíd", "Machala", "Petr", "Vondráček|Vondráčková",
    "Kalina", "Zelenka|Zelenková", "Jankovský", "Brož", "Vítek|Vítková", "Holý", "Hrdlička|Hrdličková",
    "Krejčí", "Šustr", "Boháč", "Šafránek|Šafránková", "Lukáš", "Havel|Havlová", "Přibyl", "Rada", "Stejskal",
    "Kolman", "Vondra", "Černohorský", "Žák", "Jiráček|Jiráčková", "Čížek|Čížková", "Dvorský", "Hořejší",
    "Koudelka|Koudelková", "Vrba", "Lang", "Trnka|Trnková", "Klíma", "Pešek|Pešková", "Řezníček|Řezníčková",
    "Ryba", "Cibulka|Cibulková", "Jarolím", "Suchý", "Bílek|Bílková", "Hladký", "Kocourek|Kocourková",
    "Švec|Švecová", "Mráz", "Šulc", "Tůma", "Uher", "Vlach", "Zíka", "Adámek|Adámková", "Bednář", "Brabec|Brabcová",
    "Daněk|Daňková", "Fišer", "Hynek|Hynková", "Jandera", "Karásek|Karásková", "Lorenc|Lorencová", "Macek|Macková",
    "Nosek|Nosková", "Ondráček|Ondráčková", "Pech", "Rejzek|Rejzková", "Slavík", "Tesař", "Ulrich",
    "Weiss", "Zoubek|Zoubková", "Šilhavý", "Žižka|Žižková", "Doubrava", "Lebeda", "Mikeš", "Otáhal",
    "Pytlík", "Rybář", "Šrámek|Šrámková", "Třeštík", "Vepřek|Vepřková", "Zápotocký", "Chromý", "Jedlička|Jedličková",
    "Kotrba", "Ludvík", "Nedvěd", "Pavelka|Pavelková", "Rambousek|Rambousková", "Sokol", "Teplý", "Vašíček|Vašíčková",
};

// Plain first names, one per entry, with no bar and no feminine form; the female names are kept in
// their own array below.
const char* const kMaleFirstNames[] = {
    "Jiří", "Jan", "Petr", "Josef", "Pavel", "Martin", "Tomáš", "Jaroslav", "Miroslav", "Zdeněk", "Václav",
    "Michal", "František", "Jakub", "Milan", "Karel", "Lukáš", "David", "Vladimír", "Ondřej", "Ladislav",
    "Roman", "Stanislav", "Marek", "Daniel", "Radek", "Antonín", "Vojtěch", "Filip", "Adam", "Matěj",
    "Miloslav", "Aleš", "Jaromír", "Libor", "Dušan", "Vít", "Oldřich", "Luboš", "Bohumil", "Rostislav",
    "Dominik", "Štěpán", "Přemysl", "Radomír", "Kryštof", "Šimon", "Bořivoj", "Čeněk", "Ignác", "Hynek",
    "Eduard", "Ivo", "Leoš", "Otakar", "Richard", "Robert", "Viktor", "Zbyněk", "Emil", "Řehoř",
};

const char* const kFemaleFirstNames[] = {
    "Jana", "Marie", "Eva", "Hana", "Anna", "Lenka", "Kateřina", "Věra", "Lucie", "Alena", "Petra",
    "Jaroslava", "Veronika", "Martina", "Ludmila", "Jitka", "Helena", "Tereza", "Michaela", "Zdeňka",
    "Ivana", "Monika", "Zuzana", "Jarmila", "Markéta", "Barbora", "Dagmar", "Dana", "Kristýna", "Vlasta",
    "Božena", "Irena", "Libuše", "Miroslava", "Blanka", "Andrea", "Iveta", "Šárka", "Růžena", "Olga",
    "Nikola", "Klára", "Adéla", "Eliška", "Karolína", "Simona", "Pavla", "Radka", "Romana", "Žaneta",
    "Magdaléna", "Drahomíra", "Květoslava", "Bohumila", "Stanislava", "Štěpánka", "Renáta", "Gabriela",
    "Naděžda", "Denisa", "Jiřina",
};

// Street names only, without house numbers; some are phrases of several words, such as "U Hřiště".
const char* const kStreets[] = {
    "Masarykova", "Nádražní", "Husova", "Palackého", "Komenského", "Školní", "Sokolská", "Jiráskova",
    "Tyršova", "Havlíčkova", "Smetanova", "Zahradní", "Lipová", "Polní", "Krátká", "Luční", "Nerudova",
    "Žižkova", "Riegrova", "Dvořákova", "Wolkerova", "Sadová", "Revoluční", "U Hřiště", "Na Výsluní",
    "Jabloňová", "Třešňová", "Květná", "Bezručova", "Čapkova", "Mánesova", "Purkyňova", "Štefánikova",
    "Vrchlického", "Nová", "Kostelní", "Za Humny", "Pod Lesem", "U Potoka", "Šafaříkova",
};

// Each town pairs a five-digit postal code, written without the space, with the town name. One
// town may appear under several codes: Brno has four entries, so picking an entry at random
// favours Brno over towns listed once.
const Town kTowns[] = {
    {"60200", "Brno"},          {"61200", "Brno"},         {"62800", "Brno"},          {"63900", "Brno"},
    {"66434", "Kuřim"},         {"66451", "Šlapanice"},    {"66491", "Ivančice"},      {"66501", "Rosice"},
    {"66471", "Veverská Bítýška"}, {"66442", "Modřice"},   {"66461", "Rajhrad"},       {"66482", "Říčany"},
    {"67801", "Blansko"},       {"67901", "Skalice nad Svitavou"}, {"68201", "Vyškov"}, {"68401", "Slavkov u Brna"},
    {"69002", "Břeclav"},       {"69201", "Mikulov"},      {"69301", "Hustopeče"},     {"67171", "Hostěradice"},
    {"66902", "Znojmo"},        {"67201", "Moravský Krumlov"}, {"67401", "Třebíč"},    {"59401", "Velké Meziříčí"},
    {"59101", "Žďár nad Sázavou"}, {"58601", "Jihlava"},   {"67571", "Náměšť nad Oslavou"}, {"66601", "Tišnov"},
    {"67904", "Adamov"},        {"68001", "Boskovice"},    {"68352", "Křenovice"},     {"68601", "Uherské Hradiště"},
    {"69501", "Hodonín"},       {"69701", "Kyjov"},        {"76001", "Zlín"},          {"77900", "Olomouc"},
    {"79601", "Prostějov"},     {"75002", "Přerov"},       {"11000", "Praha 1"},       {"13000", "Praha 3"},
    {"14000", "Praha 4"},       {"70200", "Ostrava"},      {"37001", "České Budějovice"}, {"30100", "Plzeň"},
};

// Diagnosis codes follow ICD-10 written without the dot and run from three to five characters, G35
// to M4806. Several names are shortened with dots, such as "meziobratl.", and are kept as written.
const Diagnosis kDiagnoses[] = {
    {"M545", "Bolest v dolní části zad"}, {"M542", "Cervikalgie"},
    {"M544", "Lumbago s ischiasem"},      {"M541", "Radikulopatie"},
    {"M511", "Porucha meziobratl. disku"}, {"M531", "Cervikobrachiální syndrom"},
    {"M751", "Syndrom rotátor. manžety"}, {"M754", "Impingement ramene"},
    {"M750", "Adhezivní kapsulitida"},   {"M170", "Gonartróza oboustranná"},
    {"M171", "Jiná primární gonartróza"}, {"M160", "Koxartróza oboustranná"},
    {"M161", "Jiná primární koxartróza"}, {"M4806", "Stenóza páteř. kanálu L"},
    {"M412", "Idiopatická skolióza"},    {"M796", "Bolest končetiny"},
    {"M771", "Laterální epikondylitida"}, {"M7910", "Myalgie"},
    {"M819", "Osteoporóza"},             {"G560", "Syndrom karpálního tunelu"},
    {"G551", "Útlak kořenů při disku"},  {"I693", "Následky mozk. infarktu"},
    {"G35", "Roztroušená skleróza"},     {"G20", "Parkinsonova nemoc"},
    {"S8260", "Zlomenina zevního kotníku"}, {"S420", "Zlomenina klíční kosti"},
    {"S525", "Zlomenina dist. radia"},   {"S835", "Poranění zkříženého vazu"},
    {"S934", "Podvrtnutí hlezna"},        {"Z966", "Kloubní náhrada"},
    {"R262", "Obtížná chůze"},            {"M6259", "Svalová atrofie"},
};

// Each specialty pairs a three-digit code and its name with a number; two entries carry 0 there.
const Specialty kSpecialties[] = {
    {"001", "všeobecné praktické lékařství", 34},
    {"002", "praktické lékařství pro děti a dorost", 4},
    {"101", "vnitřní lékařství", 4},
    {"201", "rehabilitační a fyzikální medicína", 18},
    {"209", "neurologie", 14},
    {"501", "chirurgie", 6},
    {"607", "ortopedie", 20},
    {"902", "fyzioterapeut", 0},
    {"999", "soukromé výkony", 0},
};

// Unused fields are nullptr rather than empty strings. Only the three insurers numbered from 901
// fill the last five fields, with a short name, a full name, a street, a postal code and a town;
// their postal codes match entries of the town table. The fourth field is set for three insurers
// only.
const Insurer kInsurers[] = {
    {"111", 520, "1.06", "3702", nullptr, nullptr, nullptr, nullptr, nullptr},
    {"201", 65, "1.04", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
    {"205", 120, "1.02", "3701", nullptr, nullptr, nullptr, nullptr, nullptr},
    {"207", 100, "1.03", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
    {"209", 35, "1.01", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
    {"211", 110, "1.05", "3702", nullptr, nullptr, nullptr, nullptr, nullptr},
    {"213", 30, "1.00", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
    {"901", 12, "1.00", nullptr, "SAMOPL", "Samoplátci", "Lipová 12", "60200", "Brno"},
    {"911", 5, "1.20", nullptr, "SPORT", "Sportovní klub Zbrojovka", "Sportovní 4", "60200", "Brno"},
    {"921", 3, "1.10", nullptr, "FIRMA", "Strojírny Líšeň, zaměstnanecký program", "Holzova 1", "62800",
     "Brno"},
};

// Codes from 90001 up are of kind Private, the others belong to assessments, exercise or physical
// therapy. The last field is always three characters padded with spaces, and all blanks for codes
// outside the three groups, so a new entry must keep that width.
const ProcedureCode kCodes[] = {
    {"21021", "Komplexní kineziologický rozbor", CodeKind::Assessment, 60, 196, 1, 3, "M", 0, 0, "", "KR "},
    {"21022", "Kontrolní kineziologický rozbor", CodeKind::Assessment, 30, 98, 1, 1, "T", 0, 0, "", "KR "},
    {"21211", "LTV individuální I", CodeKind::Exercise, 30, 98, 1, 1, "D", 0, 0, "", "LTV"},
    {"21213", "LTV individuální II", CodeKind::Exercise, 45, 147, 1, 1, "D", 0, 0, "", "LTV"},
    {"21215", "LTV na neurofyziologickém podkladě", CodeKind::Exercise, 60, 196, 1, 1, "D", 0, 0, "", "LTV"},
    {"21217", "LTV skupinová", CodeKind::Exercise, 30, 34, 1, 1, "D", 0, 0, "", "LTV"},
    {"21221", "Mobilizace páteře a kloubů", CodeKind::Exercise, 15, 49, 1, 1, "D", 6, 1, "M", "LTV"},
    {"21111", "Elektroléčba", CodeKind::PhysicalTherapy, 10, 18, 2, 1, "D", 0, 0, "", "FT "},
    {"21113", "Ultrazvuk", CodeKind::PhysicalTherapy, 10, 18, 1, 1, "D", 0, 0, "", "FT "},
    {"21115", "Magnetoterapie", CodeKind::PhysicalTherapy, 15, 20, 1, 1, "D", 10, 1, "M", "FT "},
    {"21001", "Měkké a mobilizační techniky", CodeKind::PhysicalTherapy, 15, 40, 1, 1, "D", 0, 0, "", "   "},
    {"90001", "Klasická masáž", CodeKind::Private, 30, 150, 1, 1, "D", 0, 0, "", "   "},
    {"90002", "Lymfodrenáž", CodeKind::Private, 45, 220, 1, 1, "D", 0, 0, "", "   "},
    {"90003", "Kinesiotaping", CodeKind::Private, 15, 80, 1, 1, "D", 0, 0, "", "   "},
};

} // namespace

// Each accessor wraps its array in a span whose size is the array's element count, so adding an
// entry needs no other change; the arrays have static storage, so the spans never dangle.
std::span<const char* const> surnames() { return kSurnames; }
std::span<const char* const> maleFirstNames() { return kMaleFirstNames; }
std::span<const char* const> femaleFirstNames() { return kFemaleFirstNames; }
std::span<const char* const> streets() { return kStreets; }
// Towns, diagnoses, specialties, insurers and procedure codes come back as spans of their structs,
// read-only like the name spans above.
std::span<const Town> towns() { return kTowns; }
std::span<const Diagnosis> diagnoses() { return kDiagnoses; }
std::span<const Specialty> specialties() { return kSpecialties; }
std::span<const Insurer> insurers() { return kInsurers; }
std::span<const ProcedureCode> procedureCodes() { return kCodes; }

} // namespace velmora::DemoCatalog
