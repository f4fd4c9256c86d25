/*
 * Shows a single help window: a fixed-width, read-only list of the program's keys, a button that
 * opens the frequently-asked-questions page from the program folder, and a read-only web address.
 * keyText lays the list out as aligned key and description columns. showHelp creates the window
 * only while the guarded global pointer is null, then moves, shows and raises it. The window
 * deletes itself on close, which nulls the pointer so the next call builds a new one.
 */
#include "widgets/TFoNapoveda.h"

#include <QDesktopServices>
#include <QDir>
#include <QFontDatabase>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QUrl>

namespace velmora {

namespace {
// Null before the first showHelp and again after the window is deleted, because QPointer follows
// the widget's destruction.
QPointer<TFoNapoveda> g_help;
}

QString TFoNapoveda::keyText()
{
    const std::pair<const char*, QStringList> keys[] = {
        {"F1", {QStringLiteral("Zobrazení nápovědy")}},
        {"F7 na vybraném údaji", {QStringLiteral("Odskok do příslušného číselníku (také DvojKlik)")}},
        {"F3",
         {QStringLiteral("Vyhledání údaje"), QStringLiteral("(U některých číselníků je možné změnit vyhledávaný údaj"),
          QStringLiteral("kliknutím na hlavičku sloupce tabulky s *)")}},
        {"Enter na vybrané větě", {QStringLiteral("Předání údaje z číselníku do tabulky (také DvojKlik)")}},
        {"Esc", {QStringLiteral("Návrat zpět do tabulky bez převzetí údaje")}},
        {"Ctrl +", {QStringLiteral("Rychlé pořízení nového výkonu na kartě pacienta")}},
        {"Ctrl V", {QStringLiteral("Vložení vybraného textu (po výběru z číselníku textů)")}},
        {"Ctrl Enter", {QStringLiteral("Přechod na nový řádek v doplňujících textech")}},
        {"Insert",
         {QStringLiteral("Zobrazení vybraného textového údaje na kartě pacienta"), QStringLiteral("ve větším okně")}},
    };
    // The widest key in characters, counted after UTF-8 decoding so accented letters count once:
    // "Enter na vybrané větě" has 21 characters though its UTF-8 form is longer, and it sets the
    // width to 21.
    int width = 0;
    for (const auto& [key, lines] : keys)
        width = std::max(width, int(QString::fromUtf8(key).size()));
    QStringList text;
    // Each key is padded to the width and followed by " - ". Continuation lines are indented by
    // width + 3 spaces, so with a width of 21 every description starts at column 24.
    for (const auto& [key, lines] : keys) {
        text << QString::fromUtf8(key).leftJustified(width) + QStringLiteral(" - ") + lines.first();
        for (qsizetype i = 1; i < lines.size(); ++i)
            text << QString(width + 3, QLatin1Char(' ')) + lines[i];
    }
    // The empty entry becomes a blank line between the key list and the notes below it.
    text << QString() << QStringLiteral(" OPRAVA (přepis) údajů je umožněna až po přechodu do editačního režimu !")
         << QStringLiteral(" Pro snažší zápis datumového údaje jsou některé znaky nahrazeny")
         << QStringLiteral("  ,=>.     popř. pro zapis i času  +=> mezera     * nebo - => :");
    return text.join(QLatin1Char('\n'));
}

TFoNapoveda::TFoNapoveda(const QString& programDir) : QWidget(nullptr, Qt::Window)
{
    setObjectName(QStringLiteral("FoNapoveda"));
    // Each close or Esc destroys this window, so a later showHelp always builds a fresh one.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Velmora - Nápověda"));
    auto* text = new QPlainTextEdit(keyText(), this);
    text->setObjectName(QStringLiteral("MemNapoveda"));
    text->setReadOnly(true);
    // A fixed-width font keeps the padded key column aligned, and turning wrapping off keeps the
    // continuation lines from breaking.
    text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    text->setLineWrapMode(QPlainTextEdit::NoWrap);
    auto* questions = new QPushButton(QStringLiteral("&Nejčastější dotazy"), this);
    questions->setObjectName(QStringLiteral("BbDotazy"));
    // The page path is computed once here and captured by value in the click handler.
    const QString page = QDir(programDir).filePath(QStringLiteral("Help/dotazy.html"));
    connect(questions, &QPushButton::clicked, this,
            [page] { QDesktopServices::openUrl(QUrl::fromLocalFile(page)); });
    auto* internetLabel = new QLabel(QStringLiteral("Internet : "), this);
    auto* address = new QLineEdit(QStringLiteral("www.velmora.cz"), this);
    address->setObjectName(QStringLiteral("EdInternet"));
    address->setReadOnly(true);
    auto* warning = new QLabel(QStringLiteral("( Před aktualizací ukončit program ! ) "), this);

    auto* grid = new QGridLayout(this);
    grid->addWidget(text, 0, 0, 1, 4);
    grid->addWidget(questions, 1, 0);
    grid->addWidget(internetLabel, 1, 1);
    grid->addWidget(address, 1, 2);
    grid->addWidget(warning, 1, 3);
    resize(620, 380);
}

TFoNapoveda* TFoNapoveda::showHelp(const QString& programDir)
{
    if (!g_help)
        g_help = new TFoNapoveda(programDir);
    // Moved on every call, so a window dragged elsewhere returns to the top-left corner when help
    // is asked for again.
    g_help->move(10, 10);
    g_help->show();
    g_help->raise();
    g_help->activateWindow();
    return g_help;
}

void TFoNapoveda::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        // close() triggers the delete-on-close set in the constructor, which also clears the
        // global pointer.
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace velmora
