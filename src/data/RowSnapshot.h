#pragma once

#include <QSqlRecord>
#include <QSqlResult>
#include <QVariant>
#include <QVector>

class QSqlQuery;

namespace velmora {

// The rows of an executed statement, copied out of it, so that the statement itself is free to run
// again at once (a statement prepared once per connection) while its caller still reads these rows.
class RowSnapshot : public QSqlResult
{
public:
    // Reads every row of `executed` (positioned before its first row).
    RowSnapshot(const QSqlDriver* driver, QSqlQuery& executed);

protected:
    QVariant data(int column) override;
    bool isNull(int column) override;
    bool reset(const QString& query) override;
    bool fetch(int row) override;
    bool fetchFirst() override;
    bool fetchLast() override;
    int size() override;
    int numRowsAffected() override;
    QSqlRecord record() const override;

private:
    QSqlRecord m_record;
    QVector<QVector<QVariant>> m_rows;
    int m_affected = -1;
};

} // namespace velmora
