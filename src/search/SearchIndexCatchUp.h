#pragma once
#include "platform/Result.h"

#include <QObject>
#include <QTimer>

class clsCatalog;

// Catches the open catalog's quick-search index up while the program is idle: a chunk of pending items per turn
// of the event loop, on the catalog's own thread (SQLite has one writer), from a moment after the catalog opens
// or an item changes until nothing is pending. Searches are exact meanwhile; this only spares them reading the
// pending items one by one.
class SearchIndexCatchUp : public QObject
{
    Q_OBJECT

public:
    explicit SearchIndexCatchUp(clsCatalog& catalog, QObject* parent = nullptr);

    // How long after a change the catch-up starts, so that a run of edits is caught up together.
    void SetDelay(int milliseconds) { m_delay = milliseconds; }
    bool IsScheduled() const { return m_timer.isActive(); }
    // One chunk of one table; whether anything is left to catch up.
    Result<bool> RunChunk();

private:
    void Schedule();
    void Step();
    // How many chunks the items pending now take, a table's last chunk counted whole.
    qint64 ChunksPending();

    clsCatalog& m_catalog;
    QTimer m_timer;
    int m_delay = 1000;
    // Chunks this catch-up may still run before it waits for the next change: in a damaged file a chunk may not take
    // its items off the pending list, and the catch-up would go round for ever. -1 until its first chunk.
    qint64 m_chunksLeft = -1;
};
