/*
 * Window that lists change-history entries, one row each, with when, who, the station, the record,
 * the action and the changes. It is read only and deleted when it closes. The caller passes the
 * subject caption and the entries already loaded; nothing is fetched here.
 */
#include "records/TFoHistorie.h"

#include "widgets/FormKeys.h"

#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

namespace velmora::records {

TFoHistorie::TFoHistorie(const QString& subject, const QList<HistoryEntry>& entries, QWidget* parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("TFoHistorie"));
    setWindowTitle(QStringLiteral("Historie změn"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(900, 420);
    auto* layout = new QVBoxLayout(this);
    auto* caption = new QLabel(subject, this);
    caption->setObjectName(QStringLiteral("LbHistorie"));
    layout->addWidget(caption);

    // One row per entry and six columns, matching the six cells built for each entry below.
    auto* grid = new QTableWidget(int(entries.size()), 6, this);
    grid->setObjectName(QStringLiteral("GrHistorie"));
    grid->setHorizontalHeaderLabels({QStringLiteral("Kdy"), QStringLiteral("Kdo"), QStringLiteral("Stanice"),
                                     QStringLiteral("Záznam"), QStringLiteral("Akce"), QStringLiteral("Změny")});
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->setWordWrap(true);
    int row = 0;
    for (const HistoryEntry& e : entries) {
        // The record column joins the table name and the key, so table "Vykony" with key 12 gives
        // "Vykony 12".
        const QStringList cells = {e.when.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")), e.who, e.station,
                                   QStringLiteral("%1 %2").arg(e.table).arg(e.key), e.actionText(),
                                   e.changesText()};
        for (int column = 0; column < cells.size(); ++column) {
            auto* item = new QTableWidgetItem(cells[column]);
            // The tooltip repeats the cell, because a cell can be narrower than its text.
            item->setToolTip(cells[column]);
            grid->setItem(row, column, item);
        }
        ++row;
    }
    grid->resizeColumnsToContents();
    // Widths are first taken from the contents; then the changes column is set to 420 pixels, and
    // as the last column it stretches to fill the rest.
    grid->setColumnWidth(5, 420);
    layout->addWidget(grid, 1);
    // An empty history still shows the grid with its headers, with a note added below it.
    if (entries.isEmpty())
        layout->addWidget(new QLabel(QStringLiteral("Žádné změny nejsou zapsány."), this));

    auto* keys = new FormKeys(this);
    // Escape closes the window, which also deletes it.
    keys->setKey(Qt::Key_Escape, [this] { close(); });
}

} // namespace velmora::records
