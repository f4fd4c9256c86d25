#pragma once

#include "data/ConnectionParams.h"
#include "data/Result.h"
#include "data/SqlDialect.h"

#include <QDeadlineTimer>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariantMap>

#include <deque>
#include <functional>
#include <memory>

namespace velmora {

using SqlParams = QVariantMap; // ":name" -> value

// The one connection of a program instance ("Spojeni"). Every dataset and command runs on it, so
// temporary tables and an open transaction live across statements. Values always travel as bound
// parameters; the engine's differences stay behind `dialect()`.
class Database
{
public:
    static constexpr int kCommandTimeoutSeconds = 120; // statements without a result ("Prikaz")
    static constexpr int kQueryTimeoutSeconds = 60;    // one-off selects ("QPom", "QKalk")

    Database();
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Opens the database named by `params`. SQLite never creates a missing file unless `create` is set.
    Status open(const ConnectionParams& params, bool create = false);
    void close();
    bool isOpen() const;

    Engine engine() const { return m_params.engine; }
    const SqlDialect& dialect() const { return *m_dialect; }
    const ConnectionParams& params() const { return m_params; }
    QSqlDatabase connection() const;

    // A statement without a result; returns the number of rows it touched.
    Result<int> exec(const QString& sql, const SqlParams& params = {});
    // A select, positioned before its first row.
    Result<QSqlQuery> query(const QString& sql, const SqlParams& params = {});
    // The first column of the first row; a null variant when there is no row.
    Result<QVariant> scalar(const QString& sql, const SqlParams& params = {});
    Status execAll(const QStringList& statements);

    // Transactions nest: the outermost begins a real transaction, inner ones a savepoint.
    Status begin();
    Status commit();
    Status rollback();
    // How many transactions are open (savepoints included), so a failure can unwind to where it began.
    int transactionDepth() const { return m_depth; }

    // A transaction started and ended by separate commands, its mark kept in a journal row
    // that commits or rolls back with it.
    Status beginNamed(const QString& name, const QString& mark);
    Status commitNamed(const QString& name);
    Status rollbackNamed(const QString& name);

    bool tableExists(const QString& table);
    bool columnExists(const QString& table, const QString& column);
    QStringList userTables();
    // "SQLite 3.40.1" or "PostgreSQL 15.18 ..."
    QString serverIdentity();
    // PostgreSQL: the SCRAM-SHA-256 verifier of `password` for the login `user`, computed here by the
    // client library, so that a role's password never travels or is logged as clear statement text.
    Result<QString> passwordVerifier(const QString& user, const QString& password);

    const QSqlError& lastError() const { return m_lastError; }
    SqlErrorKind lastErrorKind() const;
    // The last failure came from another workstation holding the database past the wait or time-out.
    bool lastErrorWasBusy() const;
    // What every path tells the user then, instead of the server's own (English) text.
    static QString busyMessage();

    // Who works on this connection, as the change history names them: the staff member logged in (their
    // code and name), "admin" for velmora-admin. Kept across reconnections of this object.
    Status setActor(const QString& actor);
    const QString& actor() const { return m_actor; }
    // This workstation as the change history names it ("Velmora-<computer>").
    const QString& station() const { return m_station; }

    // The value as the engine should receive it (dates as ISO text on SQLite, flags as numbers).
    QVariant bindable(const QVariant& value) const;

    // Told of every request sent to the server and waited for (a round trip on PostgreSQL; a statement
    // run on SQLite), with the statement it serves; for tests and measurements.
    using RoundTripObserver = std::function<void(const QString& sql, const SqlParams& params)>;
    void setRoundTripObserver(RoundTripObserver observer) { m_observer = std::move(observer); }

private:
    Result<QSqlQuery> run(const QString& sql, const SqlParams& params, int timeoutSeconds, bool forwardOnly);
    Result<QSqlQuery> runPrepared(const QString& sql, const SqlParams& params);
    void forgetPrepared();
    void roundTrip(const QString& sql, const SqlParams& params = {}) const;
    Status configureSqlite(bool freshFile);
    Status configurePostgres();
    void setTimeout(int seconds);

    QString m_connectionName;
    ConnectionParams m_params;
    std::unique_ptr<SqlDialect> m_dialect;
    QSqlError m_lastError;
    int m_depth = 0;
    int m_serverTimeout = 0;
    QString m_namedTransaction;
    QString m_actor = QStringLiteral("?");
    QString m_station;
    // PostgreSQL: statements with values, prepared once on this connection and executed again by name
    // (one round trip instead of prepare, execute and release), oldest first when the limit is reached.
    QHash<QString, QSqlQuery> m_prepared;
    std::deque<QString> m_preparedOrder;
    RoundTripObserver m_observer;

public:
    // Checked by the SQLite progress handler: a statement past this deadline is interrupted.
    QDeadlineTimer statementDeadline;
};

// Rolls back unless committed: leaving a scope early never leaves half a change behind.
class Transaction
{
public:
    explicit Transaction(Database& db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    const Status& status() const { return m_status; }
    Status commit();

private:
    Database& m_db;
    Status m_status;
    bool m_open = false;
};

} // namespace velmora
