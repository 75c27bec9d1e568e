#include "search/SearchIndexCatchUp.h"

#include "app/clsCatalog.h"
#include "search/SearchIndex.h"

#include <limits>

SearchIndexCatchUp::SearchIndexCatchUp(clsCatalog& catalog, QObject* parent) : QObject(parent), m_catalog(catalog)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &SearchIndexCatchUp::Step);
    connect(&catalog, &clsCatalog::CatalogLoaded, this, &SearchIndexCatchUp::Schedule);
    connect(&catalog, &clsCatalog::ItemChanged, this, &SearchIndexCatchUp::Schedule);
    connect(&catalog, &clsCatalog::ItemRemoved, this, &SearchIndexCatchUp::Schedule);
    connect(&catalog, &clsCatalog::CategoryChanged, this, &SearchIndexCatchUp::Schedule);
    connect(&catalog, &clsCatalog::CatalogClosing, &m_timer, &QTimer::stop);
}

void SearchIndexCatchUp::Schedule()
{
    m_chunksLeft = -1;
    m_timer.start(m_delay);
}

qint64 SearchIndexCatchUp::ChunksPending()
{
    qint64 chunks = 0;
    Database* db = m_catalog.database();
    if (!db || !db->isOpen())
        return 0;
    for (const QString& table : db->TableNames())
        if (SearchIndex::IsDataTable(table)) {
            const Result<qint64> pending = SearchIndex::PendingCount(*db, table, std::numeric_limits<qint64>::max());
            // A count that cannot be read leaves the table one chunk, whose own error then says why.
            chunks += pending ? *pending / SearchIndex::CatchUpChunk + 1 : 1;
        }
    return chunks;
}

Result<bool> SearchIndexCatchUp::RunChunk()
{
    Database* db = m_catalog.database();
    if (!db || !db->isOpen() || db->readOnly())
        return false;
    for (const QString& table : db->TableNames()) {
        if (!SearchIndex::IsDataTable(table))
            continue;
        const Result<int> done = SearchIndex::CatchUp(*db, table, SearchIndex::CatchUpChunk);
        if (!done)
            return done.error();
        if (*done > 0)
            return true; // the next turn looks again, this table first
    }
    return false;
}

void SearchIndexCatchUp::Step()
{
    // A chunk never goes inside another change's transaction (an import showing its progress lets the event loop
    // run): it would slow that change and go back with it.
    if (Database* db = m_catalog.database(); db && db->transactionDepth() > 0) {
        Schedule();
        return;
    }
    if (m_chunksLeft < 0)
        m_chunksLeft = ChunksPending();
    const Result<bool> more = RunChunk();
    // A chunk that fails (a full disk), or chunks that go on past what was pending, are tried again at the next
    // change; searches read the pending items meanwhile.
    if (more && *more && --m_chunksLeft > 0)
        m_timer.start(0);
}
