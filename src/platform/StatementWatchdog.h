#pragma once
#include "platform/Database.h"

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

// Stops whatever a connection runs once its time is up, from a thread of its own. SQLite looks at its progress
// handler and at sqlite3_interrupt only between steps, so one long function call (a printf of two thousand
// million characters) runs on past both: the watchdog first interrupts, and when the statement has not ended
// after a grace period it calls stuck, which must end the work some other way (the command-line tool ends
// the process; nothing has been committed then).
class StatementWatchdog
{
public:
    // The clock is read on the watchdog's thread: it must be safe to call from there.
    StatementWatchdog(sqlite3* db, qint64 deadline, Database::Clock clock, std::function<void()> stuck,
                      qint64 graceMs = DefaultGraceMs);
    ~StatementWatchdog(); // stops watching; waits for the thread
    StatementWatchdog(const StatementWatchdog&) = delete;
    StatementWatchdog& operator=(const StatementWatchdog&) = delete;

    static constexpr qint64 DefaultGraceMs = 1000;
    // How often the clock is looked at, and how many looks the grace period lasts at least, so that a
    // statement that is interrupted between its steps always has the time to end by itself.
    static constexpr int PollMs = 50;
    static constexpr int GracePolls = 10;

    // Whether the time was up and the connection was interrupted.
    bool interrupted() const;

private:
    void Watch();

    sqlite3* m_db;
    qint64 m_deadline;
    Database::Clock m_clock;
    std::function<void()> m_stuck;
    qint64 m_graceMs;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_done = false;
    bool m_interrupted = false;
    std::thread m_thread; // last: started once everything it reads is set
};
