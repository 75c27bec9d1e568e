#include "exchange/ImportRowFeed.h"

#include "platform/JetSql.h"
#include "platform/SqliteStatement.h"
#include "platform/SqliteValues.h"

namespace
{
// The table's name in SQL. A virtual table without a create method exists by its module's name alone
// ("eponymous"), so it needs no CREATE statement; the module is registered only while one feed lives.
constexpr const char* ModuleName = "kst_import_rows";

using Feed = ImportRowFeed::Feed;

struct FeedTable {
    sqlite3_vtab base{};
    Feed* feed = nullptr;
};

struct FeedCursor {
    sqlite3_vtab_cursor base{};
    Feed* feed = nullptr;
    const ImportRow* row = nullptr;
    sqlite3_int64 rowid = 0;
};

int Connect(sqlite3* db, void* aux, int, const char* const*, sqlite3_vtab** table, char**)
{
    auto* feed = static_cast<Feed*>(aux);
    QByteArray columns;
    for (qsizetype t = 0; t < feed->targets.size(); ++t)
        columns += (t > 0 ? ", c" : "c") + QByteArray::number(t);
    if (columns.isEmpty())
        columns = "unused";
    if (const int rc = sqlite3_declare_vtab(db, "CREATE TABLE x(" + columns + ")"); rc != SQLITE_OK)
        return rc;
    auto* created = new FeedTable;
    created->feed = feed;
    *table = &created->base;
    return SQLITE_OK;
}

int Disconnect(sqlite3_vtab* table)
{
    delete reinterpret_cast<FeedTable*>(table);
    return SQLITE_OK;
}

int BestIndex(sqlite3_vtab*, sqlite3_index_info* info)
{
    info->estimatedCost = 1e6; // one pass over all the rows, in their order, whatever is asked
    return SQLITE_OK;
}

int Open(sqlite3_vtab* table, sqlite3_vtab_cursor** cursor)
{
    auto* opened = new FeedCursor;
    opened->feed = reinterpret_cast<FeedTable*>(table)->feed;
    *cursor = &opened->base;
    return SQLITE_OK;
}

int Close(sqlite3_vtab_cursor* cursor)
{
    delete reinterpret_cast<FeedCursor*>(cursor);
    return SQLITE_OK;
}

int Next(sqlite3_vtab_cursor* base)
{
    auto* cursor = reinterpret_cast<FeedCursor*>(base);
    cursor->row = cursor->feed->source();
    if (cursor->row) {
        ++cursor->rowid;
        cursor->feed->line = cursor->row->line;
    }
    return SQLITE_OK;
}

int Filter(sqlite3_vtab_cursor* cursor, int, const char*, int, sqlite3_value**)
{
    return Next(cursor);
}

int Eof(sqlite3_vtab_cursor* cursor)
{
    return reinterpret_cast<FeedCursor*>(cursor)->row == nullptr;
}

int Column(sqlite3_vtab_cursor* base, sqlite3_context* context, int column)
{
    const auto* cursor = reinterpret_cast<FeedCursor*>(base);
    if (column < 0 || column >= cursor->row->cells.size()) {
        sqlite3_result_null(context);
        return SQLITE_OK;
    }
    const ImportCell& cell = cursor->row->cells.at(column);
    switch (cell.kind) {
    case ImportCell::Kind::Text:
        // No copy: SQLite has stored the row before it asks for the next one, and the row stays until then.
        sqlite3_result_text64(context, cell.text.constData(), sqlite3_uint64(cell.text.size()), SQLITE_STATIC,
                              SQLITE_UTF8);
        break;
    case ImportCell::Kind::Value:
        SqliteValues::Result(context, cell.value);
        break;
    case ImportCell::Kind::Default:
        SqliteValues::Result(context, cursor->feed->targets.at(column).defaultValue);
        break;
    }
    return SQLITE_OK;
}

int Rowid(sqlite3_vtab_cursor* cursor, sqlite3_int64* rowid)
{
    *rowid = reinterpret_cast<FeedCursor*>(cursor)->rowid;
    return SQLITE_OK;
}

const sqlite3_module Module = [] {
    sqlite3_module module{};
    module.iVersion = 1;
    module.xConnect = Connect;
    module.xBestIndex = BestIndex;
    module.xDisconnect = Disconnect;
    module.xDestroy = Disconnect;
    module.xOpen = Open;
    module.xClose = Close;
    module.xFilter = Filter;
    module.xNext = Next;
    module.xEof = Eof;
    module.xColumn = Column;
    module.xRowid = Rowid;
    return module;
}();

} // namespace

ImportRowFeed::ImportRowFeed(sqlite3* db, const QString& table, const QString& rowid, const QStringList& stampNames,
                             const QVariantList& stampValues, const QList<ImportTarget>& targets, Source source)
    : m_db(db), m_feed{targets, std::move(source), 0}
{
    if (const int rc = sqlite3_create_module_v2(db, ModuleName, &Module, &m_feed, nullptr); rc != SQLITE_OK) {
        m_error = SqliteError(db, rc);
        return;
    }
    QStringList names = stampNames;
    QStringList values;
    for (qsizetype i = 0; i < stampNames.size(); ++i)
        values << QStringLiteral("?%1").arg(i + 1);
    for (qsizetype t = 0; t < targets.size(); ++t) {
        names << JetSql::QuoteIdentifier(targets.at(t).name);
        values << QStringLiteral("c%1").arg(t);
    }
    if (names.isEmpty()) { // a row of defaults per record
        names << rowid;
        values << QStringLiteral("NULL");
    }
    const QString sql = QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM %4")
                            .arg(JetSql::QuoteIdentifier(table), names.join(QLatin1Char(',')),
                                 values.join(QLatin1Char(',')), QLatin1String(ModuleName));
    if (m_error = SqliteStatement::Prepare(db, sql, &m_insert); !m_error.ok())
        return;
    // The stamps stay bound from run to run.
    if (const int rc = SqliteValues::BindAll(m_insert.get(), stampValues); rc != SQLITE_OK)
        m_error = SqliteError(db, rc);
}

ImportRowFeed::~ImportRowFeed()
{
    m_insert.reset();
    // Dropping the module drops its table; it cannot fail for a name registered.
    static_cast<void>(sqlite3_create_module_v2(m_db, ModuleName, nullptr, nullptr, nullptr));
}

DbError ImportRowFeed::StoreRun(qint64* failedLine)
{
    if (!m_error.ok())
        return m_error;
    const int rc = sqlite3_step(m_insert.get());
    if (rc == SQLITE_DONE) {
        sqlite3_reset(m_insert.get());
        return {};
    }
    const DbError error = SqliteError(m_db, rc);
    sqlite3_reset(m_insert.get());
    *failedLine = m_feed.line;
    return error;
}
