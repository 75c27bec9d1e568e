#include "platform/StatementWatchdog.h"

#include <chrono>

StatementWatchdog::StatementWatchdog(sqlite3* db, qint64 deadline, Database::Clock clock, std::function<void()> stuck,
                                     qint64 graceMs)
    : m_db(db), m_deadline(deadline), m_clock(std::move(clock)), m_stuck(std::move(stuck)), m_graceMs(graceMs),
      m_thread([this] { Watch(); })
{
}

StatementWatchdog::~StatementWatchdog()
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_done = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

bool StatementWatchdog::interrupted() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_interrupted;
}

void StatementWatchdog::Watch()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    qint64 stuckAt = 0;
    int pollsSinceInterrupt = 0;
    while (!m_done) {
        const qint64 now = m_clock();
        if (now >= m_deadline) {
            // Safe from another thread; a statement between its steps stops at the next one. Again at each look:
            // SQLite forgets an interrupt that comes before the statement has started.
            sqlite3_interrupt(m_db);
            if (!m_interrupted)
                stuckAt = now + m_graceMs;
            m_interrupted = true;
        }
        if (m_interrupted && ++pollsSinceInterrupt > GracePolls && now >= stuckAt) {
            lock.unlock();
            if (m_stuck)
                m_stuck();
            return;
        }
        m_wake.wait_for(lock, std::chrono::milliseconds(PollMs), [this] { return m_done; });
    }
}
