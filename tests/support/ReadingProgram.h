#pragma once
#include "platform/Database.h"
#include "platform/SqliteHandles.h"

#include <QFile>

#include <sqlite3.h>

// Another program (the stock sqlite3 tool, a read-only view) holding a read transaction on a catalog that the
// program has open: the program's next commit cannot write the file until the reader ends. The program's
// connection keeps its file lock once it has written, so it lets go of it here first, as a connection that has only
// read so far would have; and it stops waiting for the reader at once, which gives the same answer as the default
// wait without the seconds.
class ReadingProgram
{
public:
    explicit ReadingProgram(Database& db)
    {
        sqlite3* program = db.handle();
        sqlite3_busy_timeout(program, 0);
        sqlite3_exec(program, "PRAGMA locking_mode = NORMAL; SELECT count(*) FROM sqlite_schema;", nullptr, nullptr,
                     nullptr);
        sqlite3* raw = nullptr;
        sqlite3_open_v2(QFile::encodeName(db.path()).constData(), &raw, SQLITE_OPEN_READONLY, nullptr);
        m_reader.reset(raw);
        m_reading =
            sqlite3_exec(raw, "BEGIN; SELECT count(*) FROM sqlite_schema;", nullptr, nullptr, nullptr) == SQLITE_OK;
        sqlite3_exec(program, "PRAGMA locking_mode = EXCLUSIVE;", nullptr, nullptr, nullptr);
    }
    ReadingProgram(const ReadingProgram&) = delete;
    ReadingProgram& operator=(const ReadingProgram&) = delete;

    // Whether the reader holds its read transaction (the test checks it before relying on it).
    bool reading() const { return m_reading; }
    void Stop()
    {
        if (m_reading)
            sqlite3_exec(m_reader.get(), "COMMIT", nullptr, nullptr, nullptr);
        m_reading = false;
        m_reader.reset();
    }

private:
    SqlitePtr m_reader;
    bool m_reading = false;
};
