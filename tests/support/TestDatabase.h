#pragma once

#include "data/ConnectionParams.h"
#include "data/Database.h"
#include "data/Schema.h"

#include <QTemporaryDir>

#include <memory>

namespace velmora::test {

// The engine a test binary runs on: VELMORA_TEST_ENGINE (SQLite by default); PostgreSQL needs the
// server in VELMORA_TEST_PG ("host:port", user "postgres" with trust authentication).
Engine testEngine();
bool postgresAvailable();

// A scratch program folder and a fresh, uniquely named database on the test engine, dropped afterwards.
class TestDatabase
{
public:
    // `version` 0 leaves the database empty; otherwise it is built at that data version with the
    // template rows.
    explicit TestDatabase(int version = Schema::kCurrentVersion);
    ~TestDatabase();

    Database& db() { return m_db; }
    QString programDir() const { return m_dir.path(); }
    const ConnectionParams& params() const { return m_params; }
    // A second connection to the same database, as another workstation would have.
    std::unique_ptr<Database> openAnother() const;
    // Writes a Velmora.INI into the program folder that points the program at this database.
    void writeSettings(const QString& extraConnectLines = {}) const;

    static ConnectionParams serverParams(); // administration connection to the test server

private:
    QTemporaryDir m_dir;
    ConnectionParams m_params;
    Database m_db;
};

// Skips the current test when the PostgreSQL variant runs without a server (exit code 77 for ctest).
#define VELMORA_REQUIRE_ENGINE()                                                                             \
    do {                                                                                                     \
        if (::velmora::test::testEngine() == ::velmora::Engine::PostgreSQL &&                                \
            !::velmora::test::postgresAvailable())                                                           \
            GTEST_SKIP() << "VELMORA_TEST_PG not set";                                                       \
    } while (0)

} // namespace velmora::test
