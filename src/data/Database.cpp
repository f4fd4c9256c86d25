/*
 * Keeps one database connection per object, opens it on SQLite or PostgreSQL, and sends every
 * statement through run(). run() applies the time-outs, binds values as bindable() converts them,
 * tells the round-trip observer and records the last error. On PostgreSQL, statements with values
 * go through a bounded cache of prepared queries whose results are copied into a RowSnapshot, and
 * table-changing statements empty that cache. Transactions nest through a depth counter: the first
 * level is a real transaction and deeper levels are savepoints named after the depth. Transaction
 * rolls its level back unless its commit succeeded.
 */
#include "data/Database.h"

#include "data/PrivateFiles.h"
#include "data/RowSnapshot.h"
#include "data/SqliteExtensions.h"

#include <QAtomicInt>
#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHostInfo>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlRecord>
#include <QUrl>

#include <libpq-fe.h>

namespace velmora {

namespace {

// Room for this session's temporary tables in memory. The server's 8 MB would spill the reimbursement
// cap's work table (about 18 MB for an insurer's year) to temporary files; 64 MB holds it with a margin and
// is only taken as the tables grow. PostgreSQL accepts the setting only before the session's first
// temporary table, so it is sent with the first settings after connecting.
constexpr int kTempBuffersMegabytes = 64;

// Gives each object its own name in Qt's connection registry, so several objects can be open at
// once. The atomic counter keeps names distinct across threads: the first object gets "velmora-0",
// the next "velmora-1".
QString nextConnectionName()
{
    static QAtomicInt counter;
    return QStringLiteral("velmora-%1").arg(counter.fetchAndAddRelaxed(1));
}

// Builds the name that PostgreSQL shows as application_name and that SQLite's session functions
// read. A blank or "." workstation falls back to the host name. Any character other than a letter,
// digit, '_', '.' or '-' becomes '_', and the name is cut to 40 characters, so "PC 12" gives
// "Velmora-PC_12".
QString applicationName(const QString& workstation)
{
    QString name = workstation.trimmed();
    if (name.isEmpty() || name == QLatin1String("."))
        name = QHostInfo::localHostName();
    name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_.-]")), QStringLiteral("_"));
    return QStringLiteral("Velmora-") + name.left(40);
}

// Enough for every statement of the windows that are open at once; a statement pushed out is prepared
// again when it comes back.
constexpr qsizetype kPreparedLimit = 200;

// Statements that change tables: statements prepared before them may describe rows of another shape.
bool changesTables(const QString& sql)
{
    // Only a statement whose first word is create, alter or drop, followed by whitespace, matches;
    // case is ignored.
    static const QRegularExpression ddl(QStringLiteral("^\\s*(create|alter|drop)\\s"),
                                        QRegularExpression::CaseInsensitiveOption);
    return ddl.match(sql).hasMatch();
}

// Prefers the server's own message and falls back to Qt's combined text only when the driver gave
// none.
QString failureText(const QSqlError& error)
{
    QString text = error.databaseText().trimmed();
    if (text.isEmpty())
        text = error.text().trimmed();
    return text;
}

} // namespace

// Starts with the SQLite dialect, so dialect() has an object to return before the first open.
Database::Database() : m_connectionName(nextConnectionName()), m_dialect(SqlDialect::create(Engine::SQLite)) {}

Database::~Database()
{
    // close() also removes the name from Qt's registry, so a destroyed object leaves no connection
    // behind.
    close();
}

QSqlDatabase Database::connection() const
{
    return QSqlDatabase::database(m_connectionName, false);
}

bool Database::isOpen() const
{
    return QSqlDatabase::contains(m_connectionName) && connection().isOpen();
}

// Any previous connection is closed first, which drops its prepared statements and its transaction
// depth. On failure the object is left closed. The actor set earlier is kept and applied again.
Status Database::open(const ConnectionParams& params, bool create)
{
    close();
    m_params = params;
    m_dialect = SqlDialect::create(params.engine);
    m_lastError = QSqlError();
    m_station = applicationName(params.workstationId);

    if (params.engine == Engine::SQLite) {
        const QString file = params.sqliteFile();
        const bool exists = QFileInfo::exists(file);
        // A missing file is refused before any connection is made unless the caller asked for it
        // to be created.
        if (!exists && !create)
            return Status::failure(QStringLiteral("Soubor databáze %1 neexistuje.").arg(file));
        // Made here rather than by SQLite, which would let the umask decide who may read the patients'
        // data; its journal files take the same permissions.
        if (!exists)
            if (Status s = PrivateFiles::createFile(file); !s)
                return s;
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
        // mode=rw: a file that vanished meanwhile is an error, never silently created.
        db.setDatabaseName(QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded) +
                           QStringLiteral("?mode=rw"));
        // QSQLITE_OPEN_URI is what makes SQLite read the "?mode=rw" suffix. The busy time-out
        // waits up to 10000 ms for a lock held by another workstation before a statement fails.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=10000"));
        Status opened;
        if (!db.open()) {
            m_lastError = db.lastError();
            opened = Status::failure(failureText(m_lastError));
        }
        // Releases this handle before configuring, because close() removes the connection from the
        // registry and that should happen with no handle still in use.
        db = QSqlDatabase();
        if (opened)
            opened = configureSqlite(!exists);
        if (!opened) {
            close();
            // Only a file this call created is deleted, so a failed open never removes an existing
            // database.
            if (!exists)
                QFile::remove(file);
        }
        return opened;
    }

    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_connectionName);
    db.setHostName(params.host);
    db.setPort(params.port);
    // A server-level connection goes to the maintenance database "postgres" rather than the one
    // named in params.
    db.setDatabaseName(params.isServerLevel() ? QStringLiteral("postgres") : params.database);
    db.setUserName(params.user);
    db.setPassword(params.password);
    // The 5-second connect time-out bounds the wait for an unreachable server; application_name
    // lets the server list which workstation holds each session.
    db.setConnectOptions(QStringLiteral("connect_timeout=5;application_name=%1").arg(m_station));
    // HighPrecision makes the driver return numeric columns as text instead of double, so decimal
    // amounts keep their exact digits.
    db.setNumericalPrecisionPolicy(QSql::HighPrecision);
    if (!db.open()) {
        m_lastError = db.lastError();
        db = QSqlDatabase();
        close();
        return Status::failure(failureText(m_lastError));
    }
    db = QSqlDatabase();
    const Status configured = configurePostgres();
    if (!configured)
        close();
    return configured;
}

// The extensions are given pointers to statementDeadline, m_actor and m_station, so later changes
// to these members are seen without installing anything again.
Status Database::configureSqlite(bool freshFile)
{
    if (!SqliteExtensions::install(connection(), &statementDeadline) ||
        !SqliteExtensions::installSession(connection(), &m_actor, &m_station))
        return Status::failure(QStringLiteral("Nelze připravit spojení s databází SQLite."));
    // Reading the schema proves the file is a database at all; a foreign database, and an empty file that
    // this open did not create, are left exactly as they are (no journal change) so that the version check
    // can refuse them untouched.
    const auto own = scalar(QStringLiteral(
        "select count(*) from sqlite_master where type='table' and lower(name) in ('verdat','param')"));
    if (!own)
        return own.status();
    if (own->toInt() > 0 || freshFile) {
        if (auto r = query(QStringLiteral("pragma journal_mode=WAL")); !r)
            return r.status();
        if (auto r = exec(QStringLiteral("pragma synchronous=NORMAL")); !r)
            return r.status();
    }
    // SQLite enforces foreign keys only when each connection asks for it, so this runs on every
    // open, foreign database or not.
    if (auto r = exec(QStringLiteral("pragma foreign_keys=ON")); !r)
        return r.status();
    return {};
}

// All four settings travel in one round trip. A time-out of 0 keeps run() from calling setTimeout,
// which would send a separate statement first.
Status Database::configurePostgres()
{
    // Selects wait at most their time-out; a transaction sets the longer one of commands for itself.
    if (auto r = run(QStringLiteral("set datestyle to ISO, YMD; set client_min_messages to warning; "
                                    "set statement_timeout = %1; set temp_buffers = '%2MB'")
                         .arg(kQueryTimeoutSeconds * 1000)
                         .arg(kTempBuffersMegabytes),
                     {}, 0, true);
        !r)
        return r.status();
    // Records the session time-out that was just sent, so setTimeout sends nothing until a
    // different value is asked for.
    m_serverTimeout = kQueryTimeoutSeconds;
    // Sends the actor kept from before, so a reconnection keeps naming the same person in the
    // change history.
    return setActor(m_actor);
}

// The actor is stored even while closed; open() applies it later through configurePostgres.
Status Database::setActor(const QString& actor)
{
    m_actor = actor;
    if (!isOpen() || engine() != Engine::PostgreSQL)
        return {}; // SQLite's velmora_kdo() reads m_actor itself
    // The third argument false makes the setting last for the whole session rather than only the
    // current transaction.
    return query(QStringLiteral("select set_config('velmora.kdo', :kdo, false)"), {{QStringLiteral(":kdo"), actor}})
        .status();
}

// The cached prepared queries are dropped before the connection is removed, since they still use
// it. The actor, station and params survive for the next open().
void Database::close()
{
    m_prepared.clear();
    m_preparedOrder.clear();
    if (!QSqlDatabase::contains(m_connectionName))
        return;
    {
        // The inner scope ends this handle's life before removeDatabase is called.
        QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(m_connectionName);
    m_depth = 0;
    m_serverTimeout = 0;
    m_namedTransaction.clear();
}

// On SQLite a date is bound as ISO text. A date-time at exactly 00:00 is bound as the date alone,
// and any other as text without milliseconds. PostgreSQL receives date-times as text with
// milliseconds, and dates unchanged. A bool becomes 1 or 0 on both engines.
QVariant Database::bindable(const QVariant& value) const
{
    if (value.isNull())
        return value;
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? 1 : 0;
    case QMetaType::QDate:
        if (engine() == Engine::SQLite)
            return value.toDate().toString(Qt::ISODate);
        return value;
    case QMetaType::QDateTime: {
        // Local wall-clock time as text: the PostgreSQL driver would otherwise send it shifted to UTC.
        const QDateTime dt = value.toDateTime();
        if (engine() == Engine::SQLite)
            return dt.time() == QTime(0, 0) ? dt.date().toString(Qt::ISODate)
                                            : dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    }
    default:
        return value;
    }
}

// The local deadline is always set; the SQLite progress handler interrupts a statement that passes
// it.
void Database::setTimeout(int seconds)
{
    statementDeadline = QDeadlineTimer(std::chrono::seconds(seconds));
    // Inside a transaction its own time-out holds (set as it began), so exec and query calls that
    // alternate send nothing more.
    if (engine() == Engine::PostgreSQL && m_depth == 0 && m_serverTimeout != seconds) {
        const QString sql = QStringLiteral("set statement_timeout = %1").arg(seconds * 1000);
        // The observer hears of the statement even if it then fails. m_serverTimeout is updated
        // only on success, so a failed attempt is repeated by the next call.
        roundTrip(sql);
        QSqlQuery q(connection());
        if (q.exec(sql))
            m_serverTimeout = seconds;
    }
}

// Has no effect unless an observer was set.
void Database::roundTrip(const QString& sql, const SqlParams& params) const
{
    if (m_observer)
        m_observer(sql, params);
}

// Tells the observer of one deallocation per cached statement, in the order they were prepared,
// before the queries are dropped.
void Database::forgetPrepared()
{
    for (const QString& sql : m_preparedOrder)
        roundTrip(QStringLiteral("deallocate: ") + sql);
    m_prepared.clear();
    m_preparedOrder.clear();
}

// Caches one QSqlQuery per SQL text. A failed prepare is not cached. Values are bound again on
// each call, with a missing leading ':' added to the name. Errors from another workstation's lock
// or time-out are reported with busyMessage().
Result<QSqlQuery> Database::runPrepared(const QString& sql, const SqlParams& params)
{
    auto it = m_prepared.find(sql);
    if (it == m_prepared.end()) {
        // Evicts in the order statements were first prepared, not by last use. With 200 cached, a
        // 201st distinct text drops the oldest even if it ran a moment ago.
        if (m_preparedOrder.size() >= size_t(kPreparedLimit)) {
            roundTrip(QStringLiteral("deallocate: ") + m_preparedOrder.front());
            m_prepared.remove(m_preparedOrder.front());
            m_preparedOrder.pop_front();
        }
        QSqlQuery q(connection());
        q.setForwardOnly(true);
        roundTrip(QStringLiteral("prepare: ") + sql);
        if (!q.prepare(sql)) {
            m_lastError = q.lastError();
            return Result<QSqlQuery>::failure(lastErrorWasBusy() ? busyMessage() : failureText(m_lastError));
        }
        it = m_prepared.insert(sql, q);
        m_preparedOrder.push_back(sql);
    }
    QSqlQuery& q = *it;
    for (auto p = params.cbegin(); p != params.cend(); ++p)
        q.bindValue(p.key().startsWith(QLatin1Char(':')) ? p.key() : QLatin1Char(':') + p.key(),
                    bindable(p.value()));
    roundTrip(sql, params);
    const bool ok = q.exec();
    if (!ok) {
        m_lastError = q.lastError();
        q.finish();
        return Result<QSqlQuery>::failure(lastErrorWasBusy() ? busyMessage() : failureText(m_lastError));
    }
    m_lastError = QSqlError();
    // The cached query is finished only after the RowSnapshot has been made from it, so the next
    // use of the same statement does not touch the rows returned here.
    QSqlQuery rows(new RowSnapshot(connection().driver(), q));
    q.finish();
    return rows;
}

// Refuses while closed. After every statement, successful or not, statementDeadline goes back to
// Forever, so the progress handler does not interrupt a later statement run without a time-out.
Result<QSqlQuery> Database::run(const QString& sql, const SqlParams& params, int timeoutSeconds, bool forwardOnly)
{
    if (!isOpen())
        return Result<QSqlQuery>::failure(QStringLiteral("Databáze není připojena."));
    if (timeoutSeconds > 0)
        setTimeout(timeoutSeconds);
    // On PostgreSQL every statement with values takes the cached prepared path; only statements
    // without values reach the check for table changes.
    if (engine() == Engine::PostgreSQL && !params.isEmpty()) {
        auto rows = runPrepared(sql, params);
        statementDeadline = QDeadlineTimer(QDeadlineTimer::Forever);
        return rows;
    }
    if (engine() == Engine::PostgreSQL && changesTables(sql))
        forgetPrepared();
    QSqlQuery q(connection());
    q.setForwardOnly(forwardOnly);
    bool ok;
    // SQLite, and PostgreSQL without values, prepare nothing ahead: a statement with values is
    // prepared and bound anew on each call.
    if (params.isEmpty()) {
        roundTrip(sql);
        ok = q.exec(sql);
    } else {
        ok = q.prepare(sql);
        if (ok) {
            for (auto it = params.cbegin(); it != params.cend(); ++it)
                q.bindValue(it.key().startsWith(QLatin1Char(':')) ? it.key() : QLatin1Char(':') + it.key(),
                            bindable(it.value()));
            roundTrip(sql, params);
            ok = q.exec();
        }
    }
    statementDeadline = QDeadlineTimer(QDeadlineTimer::Forever);
    if (!ok) {
        m_lastError = q.lastError();
        return Result<QSqlQuery>::failure(lastErrorWasBusy() ? busyMessage() : failureText(m_lastError));
    }
    m_lastError = QSqlError();
    return q;
}

Result<int> Database::exec(const QString& sql, const SqlParams& params)
{
    // Uses the longer command time-out; the result is the driver's count of touched rows.
    auto q = run(sql, params, kCommandTimeoutSeconds, true);
    if (!q)
        return q.status();
    return q->numRowsAffected();
}

Result<QSqlQuery> Database::query(const QString& sql, const SqlParams& params)
{
    return run(sql, params, kQueryTimeoutSeconds, true);
}

// A missing row and a row whose first value is NULL both give a null variant.
Result<QVariant> Database::scalar(const QString& sql, const SqlParams& params)
{
    auto q = run(sql, params, kQueryTimeoutSeconds, true);
    if (!q)
        return q.status();
    return q->next() ? q->value(0) : QVariant();
}

Status Database::execAll(const QStringList& statements)
{
    for (const QString& sql : statements)
        if (auto r = exec(sql); !r)
            return r.status();
    return {};
}

// The first level opens a real transaction; each deeper level sets a savepoint named after the
// current depth. At depth 1 that is "savepoint vm_level_1", and the depth becomes 2.
Status Database::begin()
{
    if (m_depth == 0) {
        // One round trip: the transaction and its time-out, the longer one of commands, since it writes.
        const QString sql = engine() == Engine::SQLite
                                ? QStringLiteral("begin immediate")
                                : QStringLiteral("begin; set local statement_timeout = %1")
                                      .arg(kCommandTimeoutSeconds * 1000);
        // Covers only the begin statement itself, because run() puts the deadline back to Forever
        // once it returns.
        statementDeadline = QDeadlineTimer(std::chrono::seconds(kCommandTimeoutSeconds));
        // "begin immediate" takes SQLite's write lock at once, so a busy database fails here
        // rather than halfway through the writes. On PostgreSQL, "set local" lasts until the
        // transaction ends and then the session time-out returns, so m_serverTimeout stays
        // correct.
        if (auto r = run(sql, {}, 0, true); !r)
            return r.status();
    } else if (auto r = exec(QStringLiteral("savepoint vm_level_%1").arg(m_depth)); !r) {
        return r.status();
    }
    ++m_depth;
    return {};
}

// Releases the savepoint that begin() set for this level: at depth 2 it is vm_level_1. The depth
// falls only when the statement succeeds, so after a failure the level is still open for
// rollback().
Status Database::commit()
{
    if (m_depth == 0)
        return Status::failure(QStringLiteral("Není otevřena žádná transakce."));
    const QString sql =
        m_depth == 1 ? QStringLiteral("commit") : QStringLiteral("release savepoint vm_level_%1").arg(m_depth - 1);
    if (auto r = exec(sql); !r)
        return r.status();
    --m_depth;
    return {};
}

// At depth 1 the depth becomes 0 even if the rollback statement fails.
Status Database::rollback()
{
    if (m_depth == 0)
        return Status::failure(QStringLiteral("Není otevřena žádná transakce."));
    if (m_depth == 1) {
        auto r = exec(QStringLiteral("rollback"));
        m_depth = 0;
        return r.status();
    }
    // A savepoint is rolled back to and then released, because rolling back to a savepoint keeps
    // it. The depth falls whether or not both statements succeed.
    const QString name = QStringLiteral("vm_level_%1").arg(m_depth - 1);
    auto r = exec(QStringLiteral("rollback to savepoint ") + name);
    if (r)
        r = exec(QStringLiteral("release savepoint ") + name);
    --m_depth;
    return r.status();
}

// Only one named transaction may run at a time. The journal row is written inside the new level,
// so a rollback removes it. If the insert fails, the level just begun is rolled back.
Status Database::beginNamed(const QString& name, const QString& mark)
{
    if (!m_namedTransaction.isEmpty())
        return Status::failure(QStringLiteral("Transakce %1 již probíhá.").arg(m_namedTransaction));
    if (auto s = begin(); !s)
        return s;
    auto r = exec(QStringLiteral("insert into TranZnacky (Nazev, Znacka, Zacatek) values (:name, :mark, :at)"),
                  {{QStringLiteral(":name"), name},
                   {QStringLiteral(":mark"), mark},
                   {QStringLiteral(":at"), QDateTime::currentDateTime()}});
    if (!r) {
        rollback();
        return r.status();
    }
    m_namedTransaction = name;
    return {};
}

// Names match ignoring case. Inner levels are committed without checking their results, and then
// the level left at depth 1 is committed, including any level opened before beginNamed.
Status Database::commitNamed(const QString& name)
{
    if (m_namedTransaction.compare(name, Qt::CaseInsensitive) != 0)
        return Status::failure(QStringLiteral("Transakce %1 neprobíhá.").arg(name));
    while (m_depth > 1)
        commit();
    m_namedTransaction.clear();
    return commit();
}

// Rolls back every open level, including any opened before beginNamed, and returns the result of
// the last rollback.
Status Database::rollbackNamed(const QString& name)
{
    if (m_namedTransaction.compare(name, Qt::CaseInsensitive) != 0)
        return Status::failure(QStringLiteral("Transakce %1 neprobíhá.").arg(name));
    m_namedTransaction.clear();
    Status last;
    while (m_depth > 0)
        last = rollback();
    return last;
}

// The dialect's query gives a non-null value for an existing table; a failed query counts as no
// table.
bool Database::tableExists(const QString& table)
{
    auto r = scalar(m_dialect->tableExistsQuery(), {{QStringLiteral(":name"), table}});
    return r && !r->isNull();
}

bool Database::columnExists(const QString& table, const QString& column)
{
    if (!isOpen() || !tableExists(table))
        return false;
    // On PostgreSQL the name is lowered to match how the catalog stores unquoted identifiers.
    const QSqlRecord record = connection().record(engine() == Engine::PostgreSQL ? table.toLower() : table);
    return record.indexOf(column) >= 0;
}

// Names come back in the schema's canonical spelling and sorted ignoring case; a failed query
// gives an empty list.
QStringList Database::userTables()
{
    QStringList names;
    auto q = query(m_dialect->userTablesQuery());
    if (!q)
        return names;
    while (q->next())
        names << Schema::canonicalName(q->value(0).toString());
    names.sort(Qt::CaseInsensitive);
    return names;
}

// If the version query fails, the product name alone is returned.
QString Database::serverIdentity()
{
    auto r = scalar(m_dialect->serverVersionQuery());
    if (!r)
        return m_dialect->serverProductName();
    return m_dialect->serverProductName() + QLatin1Char(' ') + r->toString();
}

Result<QString> Database::passwordVerifier(const QString& user, const QString& password)
{
    const auto refused = [] {
        return Result<QString>::failure(QStringLiteral("Heslo pro přihlášení k serveru nelze zašifrovat."));
    };
    if (engine() != Engine::PostgreSQL || !isOpen())
        return refused();
    // The type name is checked before the variant's data is read as a PGconn pointer.
    const QVariant handle = connection().driver()->handle();
    // The driver hands out its PGconn* (spelt "pg_conn*" by the type system).
    if (!handle.isValid() || (qstrcmp(handle.typeName(), "PGconn*") != 0 && qstrcmp(handle.typeName(), "pg_conn*") != 0))
        return refused();
    PGconn* pg = *static_cast<PGconn* const*>(handle.constData());
    // The algorithm is named, whatever password_encryption the server is set to.
    char* verifier = PQencryptPasswordConn(pg, password.toUtf8().constData(), user.toUtf8().constData(),
                                           "scram-sha-256");
    if (!verifier)
        return refused();
    // The library's buffer is copied into a QString and then freed with PQfreemem.
    const QString text = QString::fromUtf8(verifier);
    PQfreemem(verifier);
    return text;
}

SqlErrorKind Database::lastErrorKind() const
{
    return m_dialect->classify(m_lastError);
}

bool Database::lastErrorWasBusy() const
{
    // A lock held too long and a statement time-out both count as busy and get the same message.
    const SqlErrorKind kind = lastErrorKind();
    return kind == SqlErrorKind::Busy || kind == SqlErrorKind::Timeout;
}

QString Database::busyMessage()
{
    return QStringLiteral("Databázi právě používá jiná pracovní stanice a neuvolnila ji včas.\n"
                          "Zkuste to prosím znovu za chvíli.");
}

Transaction::Transaction(Database& db) : m_db(db)
{
    m_status = m_db.begin();
    // The destructor rolls back only a level that this object actually opened.
    m_open = m_status.ok();
}

Transaction::~Transaction()
{
    if (m_open)
        m_db.rollback();
}

Status Transaction::commit()
{
    // A second commit gets its own failure message. If begin had failed, its failure is returned
    // instead.
    if (!m_open)
        return m_status.ok() ? Status::failure(QStringLiteral("Transakce již skončila.")) : m_status;
    m_open = false;
    m_status = m_db.commit();
    // Database::commit keeps the level open when it fails, so it is rolled back here and the depth
    // does not stay raised.
    if (!m_status)
        m_db.rollback();
    return m_status;
}

} // namespace velmora
