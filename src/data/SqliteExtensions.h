#pragma once

#include <QDeadlineTimer>
#include <QSqlDatabase>

namespace velmora {

// Czech-aware text handling for SQLite, whose own ordering, upper() and LIKE know only ASCII:
// the collation CZECH (Č after C, CH after H), Unicode upper()/lower(), and a LIKE that ignores the case
// of Czech letters. Also a progress handler that interrupts a statement past its deadline.
namespace SqliteExtensions {

bool install(const QSqlDatabase& db, const QDeadlineTimer* deadline);
// velmora_kdo() and velmora_stanice(): who works on this connection and where, for the change history
// the triggers write. The strings live as long as the connection.
bool installSession(const QSqlDatabase& db, const QString* actor, const QString* station);
// LIKE as the program uses it: "%" any run, "_" one character, optional escape character.
bool likeMatch(QStringView pattern, QStringView text, QChar escape = QChar());

} // namespace SqliteExtensions
} // namespace velmora
