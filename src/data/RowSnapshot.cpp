/*
 * Copies every row of an executed QSqlQuery into memory and serves them through the QSqlResult
 * interface. A query built on the snapshot can then step through the rows while the original
 * statement runs again.
 */
#include "data/RowSnapshot.h"

#include <QSqlQuery>

namespace velmora {

RowSnapshot::RowSnapshot(const QSqlDriver* driver, QSqlQuery& executed) : QSqlResult(driver)
{
    m_record = executed.record();
    // The record and the affected-row count are taken before the loop moves the query.
    m_affected = executed.numRowsAffected();
    const int columns = m_record.count();
    while (executed.next()) {
        QVector<QVariant> row(columns);
        for (int c = 0; c < columns; ++c)
            row[c] = executed.value(c);
        m_rows.push_back(std::move(row));
    }
    setSelect(executed.isSelect());
    // Forward-only, active and positioned before the first row, like a freshly executed query.
    setForwardOnly(true);
    setActive(true);
    setAt(QSql::BeforeFirstRow);
}

QVariant RowSnapshot::data(int column)
{
    if (at() < 0 || at() >= m_rows.size() || column < 0 || column >= m_rows[at()].size())
        return {};
    return m_rows[at()][column];
}

bool RowSnapshot::isNull(int column)
{
    return data(column).isNull();
}

bool RowSnapshot::reset(const QString&)
{
    // The snapshot cannot run a new statement, so reset always reports failure.
    return false;
}

bool RowSnapshot::fetch(int row)
{
    // A row out of range, such as -1 from fetchLast on an empty snapshot, moves past the end and
    // reports no row.
    if (row < 0 || row >= m_rows.size()) {
        setAt(QSql::AfterLastRow);
        return false;
    }
    setAt(row);
    return true;
}

bool RowSnapshot::fetchFirst()
{
    return fetch(0);
}

bool RowSnapshot::fetchLast()
{
    return fetch(int(m_rows.size()) - 1);
}

int RowSnapshot::size()
{
    // Non-select statements report -1, the QSqlResult convention for an unknown size.
    return isSelect() ? int(m_rows.size()) : -1;
}

int RowSnapshot::numRowsAffected()
{
    return m_affected;
}

QSqlRecord RowSnapshot::record() const
{
    return m_record;
}

} // namespace velmora
