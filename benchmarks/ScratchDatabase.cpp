/*
 * Makes a database for one process and removes it afterwards. On SQLite the data folder is a
 * temporary directory that goes away with the object. On PostgreSQL an admin connection to
 * "master" creates a database named prefix plus process id, and the destructor drops it with
 * force. The outcome of creation is kept in m_created, so open reports it later.
 */
#include "ScratchDatabase.h"

#include "data/SchemaBuilder.h"

#include <QCoreApplication>

namespace velmora::bench {

ScratchDatabase::ScratchDatabase(const QString& prefix, const QString& server)
{
    const QString name = prefix + QString::number(QCoreApplication::applicationPid());
    if (server.isEmpty()) {
        m_params.engine = Engine::SQLite;
        m_params.dataDir = m_dir.path();
    } else {
        m_params.engine = Engine::PostgreSQL;
        m_params.host = server.section(QLatin1Char(':'), 0, 0);
        m_params.port = server.section(QLatin1Char(':'), 1, 1).toInt();
        m_params.user = QStringLiteral("postgres");
        m_params.database = QStringLiteral("master");
        m_created = m_admin.open(m_params);
        if (m_created)
            m_created = m_admin.exec(QStringLiteral("create database \"%1\"").arg(name)).status();
    }
    // The name is set only after the create statement, because the admin connection had to be
    // opened on "master".
    m_params.database = name;
}

ScratchDatabase::~ScratchDatabase()
{
    // The drop runs only while the admin connection is open; "if exists" covers a create that
    // failed.
    if (m_params.engine == Engine::PostgreSQL && m_admin.isOpen())
        m_admin.exec(QStringLiteral("drop database if exists \"%1\" with (force)").arg(m_params.database));
}

Status ScratchDatabase::open(Database& db)
{
    if (!m_created)
        return m_created;
    if (Status s = db.open(m_params, true); !s)
        return s;
    return SchemaBuilder::create(db, Schema::kCurrentVersion, true);
}

} // namespace velmora::bench
