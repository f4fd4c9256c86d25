#pragma once

#include "data/Database.h"
#include "data/Field.h"
#include "data/Messages.h"
#include "data/Result.h"
#include "data/SqlDialect.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QVariant>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class QSqlRecord;

namespace velmora {

class Dataset;

namespace detail {
struct Row
{
    QVector<QVariant> values;   // converted to the fields' types
    QVector<QVariant> original; // as the driver gave them; compared on writing
    QVector<QVariant> calc;     // calculated and look-up values, filled on first use
    QVector<quint8> calcState;  // 0 not computed, 1 computing, 2 done
    bool missing = false;       // the key no longer finds a row
};
using RowPtr = std::shared_ptr<Row>;
} // namespace detail

// A read-only view of one row, as calculated fields see it.
class Record
{
public:
    Record(const Dataset* dataset, detail::RowPtr row) : m_dataset(dataset), m_row(std::move(row)) {}
    bool isValid() const { return m_row != nullptr; }
    QVariant value(const QString& field) const;
    QString string(const QString& field) const { return value(field).toString(); }
    QString trimmed(const QString& field) const { return value(field).toString().trimmed(); }
    qint64 integer(const QString& field) const { return value(field).toLongLong(); }
    double number(const QString& field) const { return value(field).toDouble(); }
    QDate date(const QString& field) const { return value(field).toDateTime().date(); }
    bool isNull(const QString& field) const { return value(field).isNull(); }

private:
    const Dataset* m_dataset;
    detail::RowPtr m_row;
};

// A statement with bound parameters and a current row, the way every window shows and edits data.
//
// States: inactive -> open() -> browse; edit() and insert() start a change of the current row (or of a
// new row appended at the end), post() writes it, cancel() drops it. Nothing starts editing by itself,
// and assigning a field in browse state is refused. Moving away from an edited row posts it first; a
// refused post leaves the cursor where it was.
//
// Fetching. When the dataset knows its key (the update table's primary key or setKeyFields), open()
// reads only the keys in order: "select q.<key> from (<statement>) q" (about 60 ms for 200 000 rows
// on SQLite). Whole rows are read on demand a page at a time by
// "select * from (<statement>) q where q.<key> in (...)" and kept in a cache of recently used rows
// (bounded by setCacheLimit), so opening and jumping to the last row cost one key scan and one page.
// Without a usable key (tables such as PSC or TextKom, or statements that cannot be wrapped) all rows
// are read at open. Rows inserted here are appended at the end until the next refresh.
//
// Writing. A dataset that names its update table writes it with bound parameters: insert (the identity
// key read back), update by key, delete by key. An update or delete only succeeds while the row still
// holds what this workstation read: the key and the read values of the changed columns must match
// (NULL-safe; without a key, all read columns). No row touched means another workstation changed it;
// that is a post error with the conflict message and the row stays in editing. Fixed-width char
// columns are padded to their width (an empty code is n blanks).
//
// Events. Decisions are hooks (one per dataset, returning a Status that can refuse): beforeEdit,
// beforeInsert, beforePost, afterWrite, beforeDelete. Every post runs beforePost, the write and
// afterWrite in one transaction, so a check and the write it allows see the same data, and every way
// of leaving an edited row (moving, inserting, refreshing, a detail's master moving) posts through them. Everything that only informs is a Qt signal. A refused
// check or write shows its message through the message function and leaves the row as it was.
class Dataset : public QObject
{
    Q_OBJECT
public:
    enum class State
    {
        Inactive,
        Browse,
        Edit,
        Insert
    };
    Q_ENUM(State)

    struct WriteError
    {
        SqlErrorKind kind = SqlErrorKind::Other;
        bool conflict = false; // the row was changed or deleted by another workstation
        QString message;       // what the user was told
        QString serverText;    // the server's own words, never shown
    };

    using Check = std::function<Status(Dataset&)>;
    using ParamLink = std::pair<QString, QString>; // parameter name, master field

    explicit Dataset(Database& db, QObject* parent = nullptr);
    Dataset(Database& db, const QString& sql, QObject* parent = nullptr);
    ~Dataset() override;

    Database& database() const { return m_db; }

    // --- statement --------------------------------------------------------------------------------
    // Replaces the statement; an open dataset is closed (open it again to run the new statement).
    void setSql(const QString& sql, const SqlParams& params = {});
    const QString& sql() const { return m_sql; }
    void setParam(const QString& name, const QVariant& value);
    QVariant param(const QString& name) const;
    const SqlParams& params() const { return m_params; }
    // Closes, replaces the statement and opens again, staying on the same key where it can.
    Status requery(const QString& sql, const SqlParams& params = {});

    // The one table this dataset writes; its primary key becomes the dataset's key.
    Status setUpdateTable(const QString& table);
    QString updateTable() const;
    // The key of a read-only dataset, or a different key; names must be columns of the schema.
    Status setKeyFields(const QStringList& fields);
    const QStringList& keyFields() const { return m_keyFields; }
    // Tables that give the columns of a read-only statement their types (joins).
    void setSourceTables(const QStringList& tables);
    // Columns that other programs change behind this dataset's back (the batch state of a procedure): an
    // update finds its row only while they still hold what was read, whether or not they were changed.
    Status setGuardedColumns(const QStringList& columns);
    void setPageSize(int rows);
    void setCacheLimit(int rows);
    // Small lists (the rows of one master row) are read whole at open, in one statement instead of the
    // keys and then a page; they keep their key for writing and find rows among those read.
    void setReadWhole(bool on) { m_readWhole = on; }
    // Calculated fields follow each assignment while editing (on by default); off, they are computed
    // only when a row is read.
    void setAutoCalc(bool on) { m_autoCalc = on; }

    // --- paging in the statement's order --------------------------------------------------------------
    // For results too large to list their keys at opening (an overview page of a million procedures).
    // The statement then has no "order by" of its own; the dataset orders it by these result columns,
    // which together must single out a row (end with the key). open() takes the row count given by
    // setKnownRowCount (or counts, unless the first page already shows the end) and reads the first page
    // ("order by ... limit"). Any other page is read when it is first shown: next to a page already read
    // by seeking past that page's last (or before its first) row's order values, elsewhere by its offset,
    // counted from the nearer end (the back half in reversed order, so the last row is as quick as the
    // first). NULLs are placed as each engine orders them. Such a dataset is read-only; after a refresh
    // it returns to the same key only when that row's page is still read, else to the same position.
    struct OrderColumn
    {
        QString column; // a column of the statement's result, a plain identifier
        bool descending = false;
    };
    Status setOrderedPaging(const std::vector<OrderColumn>& order);
    bool isOrderedPaging() const { return !m_order.empty(); }
    // The number of rows the next open() will find, counted already by the caller (used once).
    void setKnownRowCount(qint64 rows) { m_knownCount = rows; }

    // Master-detail: whenever the master's current row changes, this dataset re-opens with each
    // parameter set to the master's field.
    void setMaster(Dataset* master, const std::vector<ParamLink>& links);
    Dataset* master() const { return m_master; }

    // --- lifecycle ----------------------------------------------------------------------------------
    Status open();
    void close();
    // Reads the statement again and returns to the current key (or the same position).
    Status refresh();
    // Reads the current row again (another statement changed it), leaving the position and the details.
    Status refreshRow();
    bool isActive() const { return m_state != State::Inactive; }
    State state() const { return m_state; }
    bool isEditing() const { return m_state == State::Edit || m_state == State::Insert; }
    bool isFullyFetchedAtOpen() const { return !m_keyed && !m_paged; }

    // --- navigation ---------------------------------------------------------------------------------
    int recordCount() const;
    // The current row, 0-based; -1 when empty; recordCount() while a new row is being inserted.
    int recNo() const { return m_recNo; }
    bool isEmpty() const { return recordCount() == 0 && m_state != State::Insert; }
    bool first();
    bool prior();
    bool next();
    bool last();
    bool moveTo(int row);
    // First row, in the present order, whose field begins with `prefix`, ignoring the case of Czech
    // letters ("č" finds "Č", never "C").
    bool locate(const QString& field, const QString& prefix);
    // First row whose field equals `value` (fixed-width codes compared without their padding).
    bool locateValue(const QString& field, const QVariant& value);
    bool locateKey(const QVariantList& key);
    QVariantList currentKey() const;
    // Moves the current row to position `row`, keeping it current and the other rows in their order: a
    // row written here put where the statement's order places it, known to the caller, without reading
    // the list again. Only while browsing.
    bool placeCurrent(int row);

    // --- editing ------------------------------------------------------------------------------------
    bool canModify() const { return m_table != nullptr && m_order.empty(); }
    Status edit();
    Status insert();
    Status post();
    void cancel();
    Status remove();
    bool isModified() const;
    // Posts a pending change of this dataset and of its details (before the cursor leaves the row).
    Status settle();

    // --- fields -------------------------------------------------------------------------------------
    // Declares (or returns) the field of a statement column, so that labels, formats and rules can be
    // set before the first open; declarations survive re-queries.
    Field& declare(const QString& column);
    Field& addCalculated(const QString& name, Schema::Type type, int size, Field::CalcFn calc);
    // A value looked up by this dataset's `keyField`: from another dataset's rows (resolved through a
    // map built once and rebuilt when that dataset changes) ...
    Field& addLookup(const QString& name, const QString& keyField, Dataset* source, const QString& sourceKey,
                     const QString& sourceResult);
    // ... or by a function of the key (a cached map, a query of the caller's choice).
    Field& addLookup(const QString& name, Schema::Type type, int size, const QString& keyField,
                     Field::LookupFn lookup);
    Field* field(const QString& name) const; // nullptr when there is no such field
    // Bound fields in order: the statement's columns, then calculated and look-up fields.
    const QList<Field*>& fields() const { return m_ordered; }

    QVariant value(const QString& field) const;
    // The value as read for the row under the cursor, whatever the edit changed; null while inserting.
    QVariant storedValue(const QString& field) const;
    Status setValue(const QString& field, const QVariant& value);
    Record record(int row) const;
    Record current() const;
    QVariant valueAt(int row, const Field* field) const;
    QString displayText(int row, const Field* field) const;
    // Forgets every calculated value (when what they depend on changed outside the row).
    void invalidateCalculated();

    // --- events and messages ------------------------------------------------------------------------
    void setBeforeEdit(Check check) { m_beforeEdit = std::move(check); }
    void setBeforeInsert(Check check) { m_beforeInsert = std::move(check); }
    void setBeforePost(Check check) { m_beforePost = std::move(check); }
    // Runs right after the row is written, in the same transaction as beforePost and the write; a
    // refusal undoes the write and keeps the row in editing.
    void setAfterWrite(Check check) { m_afterWrite = std::move(check); }
    void setBeforeDelete(Check check) { m_beforeDelete = std::move(check); }
    void setMessageFn(MessageFn fn) { m_message = std::move(fn); }
    const MessageFn& messageFn() const { return m_message; }
    void tell(const QString& text, MessageKind kind = MessageKind::Warning) const;

    // Messages for the server's refusals. A message for one kind wins over the one for every kind,
    // which wins over the defaults; the conflict message covers rows changed elsewhere.
    void setPostErrorMessage(const QString& message) { m_postAll = message; }
    void setPostErrorMessage(SqlErrorKind kind, const QString& message) { m_postByKind[int(kind)] = message; }
    void setDeleteErrorMessage(const QString& message) { m_deleteAll = message; }
    void setDeleteErrorMessage(SqlErrorKind kind, const QString& message)
    {
        m_deleteByKind[int(kind)] = message;
    }
    static QString defaultPostMessage(SqlErrorKind kind);
    static QString defaultDeleteMessage(SqlErrorKind kind);
    static QString defaultConflictMessage();

    // Controls holding typed text that is not in the field yet; post() asks each to hand it over
    // first. Removed with the owner.
    void addPendingInput(QObject* owner, std::function<Status()> flush);

signals:
    void opened(); // after open and refresh
    void closed();
    void scrolled(); // the current row changed
    void stateChanged(velmora::Dataset::State state);
    void newRecord(); // a new row was started: set start values here
    void inserted();  // after insert(), start values set
    void edited();
    void posted();
    void cancelled();
    void removed();
    void fieldChanged(velmora::Field* field);
    void postFailed(const velmora::Dataset::WriteError& error);
    // For views: the set of rows changed as a whole, or one row's values did (-1: every row's).
    void rowsReset();
    void rowChanged(int row);

private:
    friend class Field;
    friend class Record;

    detail::RowPtr rowAt(int row) const;
    detail::RowPtr currentRow() const;
    Result<std::vector<detail::RowPtr>> fetchRows(const std::vector<QVariant>& keys);
    Status setupFields(const QSqlRecord& record);
    QString wrapped() const;
    QString keyColumns(const QString& alias) const;
    QString keyText(const QVariant& key) const;
    QVariant keyOf(const detail::Row& row) const;
    // The key of row `row` of a list held at opening (not paged), without reading it.
    QVariant heldKeyAt(int row) const;
    int positionOfKey(const QVariant& key) const;
    int firstPositionOf(const QVariantList& keys) const;
    void cacheRow(const QString& key, const detail::RowPtr& row) const;
    detail::RowPtr convertRow(const QSqlQuery& query) const;
    QVariant calculated(const detail::RowPtr& row, const Field* field) const;
    QVariant fieldValue(const detail::RowPtr& row, const Field* field) const;
    QVariant bindValue(const QVariant& value) const;
    QVariant writeValue(const Field* field, const QVariant& value) const;

    Status openNow(const QVariantList& returnTo, int fallbackRow);
    bool moveNow(int row);
    Status assign(Field* field, const QVariant& value);
    Status flushPending();
    Status checkRequired();
    Status writeInsert(QVariant& newKey);
    Status writeUpdate();
    Status write(bool inserting, QVariant& newKey, bool& written);
    Status writeInTransaction(bool inserting, QVariant& newKey, bool& written);
    QString rowCondition(const detail::Row& row, const QList<const Field*>& compared, SqlParams& params,
                         int& counter) const;
    Status refuse(bool deleting, bool conflict);
    void setState(State state);
    void masterChanged();
    bool locateBy(const Field* f, const std::function<bool(const QVariant&)>& match,
                  const QStringList& sqlConditions, const SqlParams& sqlParams);
    void resetStorage();
    // Ordered paging.
    Status openPaged();
    detail::RowPtr pagedRow(int row) const;
    Result<std::vector<detail::RowPtr>> readPage(int page);
    Result<std::vector<detail::RowPtr>> selectOrdered(const QString& condition, SqlParams params, bool reversed,
                                                      int rows, int offset);
    QString orderText(bool reversed) const;
    QString beyond(const detail::Row& row, bool forward, SqlParams& params) const;
    int pagedPositionOf(const detail::RowPtr& row);
    bool locatePaged(const QStringList& sqlConditions, const SqlParams& sqlParams);
    detail::RowPtr missingRow() const;

    Database& m_db;
    QString m_sql;
    SqlParams m_params;
    const Schema::Table* m_table = nullptr;
    QStringList m_keyFields;
    bool m_keysFromTable = false;
    QStringList m_sourceTables;
    QStringList m_guarded;
    int m_pageSize = 100;
    int m_cacheLimit = 3000;
    bool m_readWhole = false;
    bool m_autoCalc = true;

    State m_state = State::Inactive;
    bool m_keyed = false;
    QVector<int> m_keyColumns; // statement columns of the key
    int m_columnCount = 0;
    std::vector<QVariant> m_keys;       // keyed: every row's key, in order
    std::vector<detail::RowPtr> m_rows; // otherwise: every row
    mutable QHash<QString, detail::RowPtr> m_cache;
    std::vector<OrderColumn> m_order; // ordered paging, when not empty
    QVector<int> m_orderColumns;      // their statement columns
    qint64 m_knownCount = -1;
    bool m_paged = false; // open in ordered paging
    int m_pagedCount = 0;
    mutable std::map<int, std::vector<detail::RowPtr>> m_pagesRead; // page number -> its rows
    mutable std::deque<int> m_pagesReadOrder;
    mutable std::deque<QString> m_cacheOrder;
    int m_recNo = -1;
    detail::RowPtr m_current; // the row under the cursor, kept while it is there
    detail::RowPtr m_buffer;  // edit / insert copy
    QVector<bool> m_changed;
    int m_recNoBeforeInsert = -1;

    std::vector<std::unique_ptr<Field>> m_declared; // every field ever declared, in declaration order
    QList<Field*> m_ordered;
    int m_calcCount = 0;

    QPointer<Dataset> m_master;
    std::vector<ParamLink> m_links;
    QList<QPointer<Dataset>> m_details;
    QList<QPointer<Dataset>> m_lookupSources;
    mutable QHash<QString, QHash<QString, QVariant>> m_lookupMaps;
    QVector<Field*> m_columnFields; // statement column -> field

    Check m_beforeEdit;
    Check m_beforeInsert;
    Check m_beforePost;
    Check m_afterWrite;
    Check m_beforeDelete;
    MessageFn m_message;
    QString m_postAll;
    QString m_deleteAll;
    QHash<int, QString> m_postByKind;
    QHash<int, QString> m_deleteByKind;
    std::vector<std::pair<QPointer<QObject>, std::function<Status()>>> m_pending;
    bool m_posting = false;
    mutable bool m_holdMessages = false;
    mutable QList<std::pair<MessageKind, QString>> m_heldMessages;
};

} // namespace velmora
