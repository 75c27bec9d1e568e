/*
 * Works out the row order of a database-backed grid source. It builds ORDER BY clauses and loads
 * keys either through SQL or by scanning every row's field values once and ranking the distinct
 * values in memory. When grouping is asked for, it builds a group tree from the same scan. Arrange
 * is the entry point: it resets every cached order, then either groups or loads the first 256 keys
 * into m_head, and LoadAll later replaces the head and tail windows with the full key list. When
 * an index serves the sort inside groups, leaves start in key order and are sorted on first use
 * through EnsureOrdered, OrderLeaf or OrderAllLeaves. Keys listed in m_appended are dropped from
 * every loaded order, since those rows are kept at the end.
 */
#include "controls/GridBoundSource.h"

#include "controls/GridMemoryOrder.h"
#include "platform/FieldValue.h"
#include "platform/JetSql.h"
#include "platform/SqlFunctions.h"
#include "platform/SqliteStatement.h"
#include "platform/SqliteValues.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace
{
using SqliteStatement::Prepare;
using SqliteStatement::Step;

// Every field and table name reaches the SQL text through this quoting.
QString Q(const QString& name)
{
    return JetSql::QuoteIdentifier(name);
}

// Storage class order of SQLite: Null, numbers, text, blobs.
int StorageClass(const QVariant& v)
{
    // Invalid and Null variants rank 0, and any type other than string or byte array ranks as a
    // number (1), so a bool or date variant sorts among the numbers.
    if (!v.isValid() || v.isNull())
        return 0;
    switch (v.typeId()) {
    case QMetaType::QString:
        return 2;
    case QMetaType::QByteArray:
        return 3;
    default:
        return 1;
    }
}

// Appends a value's exact stored form to a hash key.
void AppendRaw(std::string& key, sqlite3_stmt* stmt, int column)
{
    // The key starts with the storage type as a digit character, so integer 1, real 1.0 and text
    // '1' always become three distinct values.
    const int type = sqlite3_column_type(stmt, column);
    key.push_back(char('0' + type));
    switch (type) {
    case SQLITE_INTEGER: {
        const sqlite3_int64 v = sqlite3_column_int64(stmt, column);
        // The integer's bytes in host order; equal values give equal bytes, which is all a hash
        // key needs.
        key.append(reinterpret_cast<const char*>(&v), sizeof v);
        break;
    }
    case SQLITE_FLOAT: {
        const double v = sqlite3_column_double(stmt, column);
        key.append(reinterpret_cast<const char*>(&v), sizeof v);
        break;
    }
    case SQLITE_TEXT:
    case SQLITE_BLOB: {
        const void* data = type == SQLITE_TEXT ? static_cast<const void*>(sqlite3_column_text(stmt, column))
                                               : sqlite3_column_blob(stmt, column);
        const int size = sqlite3_column_bytes(stmt, column);
        // The length goes before the bytes, so the key stays unambiguous whatever bytes the text
        // or blob holds.
        key.append(reinterpret_cast<const char*>(&size), sizeof size);
        // A zero-length text or blob can come back as a null pointer; only its type digit and size
        // 0 then go into the key.
        if (data)
            key.append(static_cast<const char*>(data), size_t(size));
        break;
    }
    // Null adds only its type digit.
    default:
        break;
    }
}
} // namespace

// Builds the comma-joined ORDER BY list for the levels, with reverse flipping every direction so
// the same list can read rows from the end. For example, Name ascending then Age descending, with
// reverse false, gives quoted Name, quoted Age DESC, kst_key DESC.
QString GridBoundSource::OrderBy(const QList<OrderLevel>& levels, bool reverse) const
{
    QStringList terms;
    // Stays false when levels is empty, so the clause is then plain kst_key.
    bool lastDescending = false;
    for (const OrderLevel& level : levels) {
        const Field& field = m_fields[size_t(level.field)];
        QString term = Q(field.name);
        // A number kept as text sorts by its value when the column asks for it.
        if (level.kind == GridSortKind::Number && field.def && IsTextType(field.def->type))
            term = QStringLiteral("CAST(%1 AS REAL)").arg(term);
        // This is an exclusive or: a descending level read in reverse becomes ascending, and an
        // ascending one becomes descending.
        lastDescending = level.descending != reverse;
        terms << term + (lastDescending ? QStringLiteral(" DESC") : QString());
    }
    // Ties go by key, in the direction of the last level, so that an index on that field serves the order.
    terms << (lastDescending ? QStringLiteral("kst_key DESC") : QStringLiteral("kst_key"));
    return terms.join(QStringLiteral(", "));
}

// Fills keys with the inner query's keys in orderBy order, where limit -1 means all rows. Step's
// error is returned only after the keys read so far have had appended keys dropped and been cut to
// limit.
DbError GridBoundSource::LoadKeys(std::vector<qint64>* keys, const QString& orderBy, qint64 limit) const
{
    // Records added since the arrangement are in the table too, but their rows are the ones at the end.
    QString sql = QStringLiteral("SELECT kst_key FROM (%1) ORDER BY %2").arg(m_inner, orderBy);
    if (limit >= 0)
        sql += QStringLiteral(" LIMIT %1").arg(limit + qint64(m_appended.size()));
    StatementPtr statement;
    if (DbError error = Prepare(m_db.handle(), sql, &statement); !error.ok())
        return error;
    keys->clear();
    if (limit >= 0)
        keys->reserve(size_t(limit));
    else
        keys->reserve(size_t(m_count));
    // Step runs the statement with m_params and hands each result row to the callback, which
    // appends its key.
    const DbError error = Step(m_db.handle(), statement.get(), m_params,
                               [keys](sqlite3_stmt* s) { keys->push_back(sqlite3_column_int64(s, 0)); });
    DropAppended(keys, nullptr);
    if (limit >= 0 && qint64(keys->size()) > limit)
        keys->resize(size_t(limit));
    return error;
}

// Removes keys listed in m_appended in place and keeps the order of the rest. When alongside is
// given, its entry at each index moves with its key so the two vectors stay parallel; it must be
// at least as long as keys.
void GridBoundSource::DropAppended(std::vector<qint64>* keys, std::vector<int>* alongside) const
{
    if (m_appended.empty())
        return;
    // A hash set makes each membership check constant time instead of a scan of m_appended per
    // key.
    const std::unordered_set<qint64> appended(m_appended.begin(), m_appended.end());
    size_t kept = 0;
    for (size_t i = 0; i < keys->size(); ++i) {
        if (appended.count((*keys)[i]))
            continue;
        (*keys)[kept] = (*keys)[i];
        if (alongside)
            (*alongside)[kept] = (*alongside)[i];
        ++kept;
    }
    keys->resize(kept);
    if (alongside)
        alongside->resize(kept);
}

// Counts the inner query's rows under m_params; the callback writes the single result into count.
DbError GridBoundSource::Count(qint64* count) const
{
    StatementPtr statement;
    if (DbError error = Prepare(m_db.handle(), QStringLiteral("SELECT count(*) FROM (%1)").arg(m_inner), &statement);
        !error.ok())
        return error;
    return Step(m_db.handle(), statement.get(), m_params,
                [count](sqlite3_stmt* s) { *count = sqlite3_column_int64(s, 0); });
}

// Loads every key in sort order, marks the source full and frees the head and tail windows.
DbError GridBoundSource::LoadAll()
{
    std::vector<qint64> keys;
    // An index on the first sort field lets the database produce the order directly.
    if (SortServedByIndex()) {
        if (DbError error = LoadKeys(&keys, m_orderBy, -1); !error.ok())
            return error;
    } else {
        // The database would sort every row through the catalog's collation; ranking the distinct values
        // once and placing the keys by rank gives the same order far sooner.
        Scan scan;
        if (DbError error = ScanFields(m_sort, &scan); !error.ok())
            return error;
        keys = std::move(scan.keys);
        std::vector<int> tupleOf = std::move(scan.tupleOf);
        DropAppended(&keys, &tupleOf);
        // Keys and tupleOf are reversed together, so each key stays paired with its tuple.
        if (m_sort.last().descending) {
            // Ties go by key in the last level's direction, as the database's order has them.
            std::reverse(keys.begin(), keys.end());
            std::reverse(tupleOf.begin(), tupleOf.end());
        }
        GridGroupTree::Build(keys, tupleOf, scan.tuples, TreeLevels(m_sort, scan), 0);
    }
    m_keys.swap(keys);
    m_count = qint64(m_keys.size());
    m_full = true;
    m_head.clear();
    m_tail.clear();
    // m_keys now holds every key, so the window memory is released, not only emptied.
    m_head.shrink_to_fit();
    m_tail.shrink_to_fit();
    return {};
}

// Sets new grouping and sort levels and rebuilds the order. Materialized rows are ordered in
// memory; otherwise the cached orders, the leaf fetch statement and the key windows are dropped,
// and then either Group builds the tree or the first page of keys is loaded.
DbError GridBoundSource::Arrange(const QList<OrderLevel>& groups, const QList<OrderLevel>& sort)
{
    m_groups = GridGroupTree();
    m_sort = sort;
    if (m_materialized) {
        // Keys here are 1-based positions into m_materializedRows, so key k reads row k-1.
        m_keys.resize(m_materializedRows.size());
        for (size_t i = 0; i < m_keys.size(); ++i)
            m_keys[i] = qint64(i) + 1;
        GridMemoryOrder::Arrange(
            m_keys,
            [this](qint64 key, int field) {
                return FieldValue::FromStorage(FieldInfo(field), m_materializedRows[size_t(key - 1)].value(field));
            },
            groups, sort, &m_groups);
        return {};
    }
    m_orderBy = OrderBy(sort, false);
    m_reverseOrderBy = OrderBy(sort, true);
    // The prepared leaf fetch names the old sort fields, so it has to be prepared again.
    m_sortFetch.reset();
    m_leavesPending = false;
    m_leafOrdered.clear();
    m_full = false;
    m_keys.clear();
    m_keys.shrink_to_fit();
    m_head.clear();
    m_tail.clear();
    // Added records are part of the table now; a new arrangement finds them where they belong.
    if (!m_appended.empty())
        m_countStale = true;
    m_appended.clear();
    if (!groups.isEmpty())
        return Group(groups);
    if (m_countStale) {
        if (DbError error = Count(&m_count); !error.ok())
            return error;
        m_countStale = false;
    }
    // The first screen at once; everything else when it is asked for.
    return LoadKeys(&m_head, m_orderBy, std::min<qint64>(m_count, 256));
}

// Three-way comparison of two stored values in SQLite's storage-class order: the class decides
// first, then the values within it; the result is always -1, 0 or 1.
int GridBoundSource::CompareStored(int field, const QVariant& a, const QVariant& b) const
{
    const int ca = StorageClass(a);
    const int cb = StorageClass(b);
    if (ca != cb)
        return ca < cb ? -1 : 1;
    switch (ca) {
    case 0:
        return 0;
    case 1: {
        const double x = a.toDouble();
        const double y = b.toDouble();
        // Two 64-bit integers compare exactly, because through double, values above 2^53 could
        // tie; mixed integer and real compare as doubles.
        if (a.typeId() == QMetaType::LongLong && b.typeId() == QMetaType::LongLong) {
            const qint64 i = a.toLongLong();
            const qint64 j = b.toLongLong();
            return i < j ? -1 : (i > j ? 1 : 0);
        }
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    case 2: {
        const FieldDef* def = FieldInfo(field);
        // Text fields compare as the catalog's KST_NOCASE collation does; dates and other text by code point.
        const int c = def && IsTextType(def->type) ? CompareNoCase(a.toString(), b.toString())
                                                   : a.toString().compare(b.toString());
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    default: {
        // Blobs compare byte by byte.
        const int c = a.toByteArray().compare(b.toByteArray());
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    }
}

// True when there is no sort, or when some index's first field names the first sort field,
// ignoring case; only the first sort level is checked. A numeric sort on a text field orders by
// CAST, which no plain index serves, and a field without a definition never counts as served.
bool GridBoundSource::SortServedByIndex() const
{
    if (m_sort.isEmpty())
        return true; // key order
    const Field& field = m_fields[size_t(m_sort.first().field)];
    if (!field.def || (m_sort.first().kind == GridSortKind::Number && IsTextType(field.def->type)))
        return false;
    for (const IndexDef& index : m_indexes)
        if (!index.fields.isEmpty() && index.fields.first().compare(field.def->name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Reads kst_key and each level's field for every row in one pass. Each distinct value on a level
// gets a small number in first-seen order, with its stored value in scan->values, and each row
// gets the number of its combination in tupleOf. keys and tupleOf come out in ascending key order.
DbError GridBoundSource::ScanFields(const QList<OrderLevel>& levels, Scan* scan) const
{
    QStringList fields;
    for (const OrderLevel& level : levels)
        fields << Q(m_fields[size_t(level.field)].name);
    StatementPtr statement;
    if (DbError error = Prepare(
            m_db.handle(), QStringLiteral("SELECT kst_key, %1 FROM (%2)").arg(fields.join(QLatin1Char(',')), m_inner),
            &statement);
        !error.ok())
        return error;
    const size_t count = size_t(levels.size());
    // The reserve sizes are only estimates from m_count, clamped at 0.
    const size_t expected = size_t(std::max<qint64>(m_count, 0));
    std::vector<std::unordered_map<std::string, int>> valueIds(count);
    scan->values.assign(count, {});
    scan->keys.reserve(expected);
    std::vector<int> rowIds; // each row's value number on each level
    rowIds.reserve(expected * count);
    std::string raw;
    bool inKeyOrder = true;
    const DbError error = Step(m_db.handle(), statement.get(), m_params, [&](sqlite3_stmt* s) {
        for (size_t l = 0; l < count; ++l) {
            raw.clear();
            // Result column 0 is the key, so level l reads column l + 1.
            AppendRaw(raw, s, int(l) + 1);
            auto found = valueIds[l].find(raw);
            if (found == valueIds[l].end()) {
                scan->values[l].push_back(SqliteValues::Column(s, int(l) + 1));
                found = valueIds[l].emplace(raw, int(scan->values[l].size()) - 1).first;
            }
            rowIds.push_back(found->second);
        }
        const qint64 key = sqlite3_column_int64(s, 0);
        // Records whether keys arrived ascending, so the sort at the end is paid only when needed.
        if (!scan->keys.empty() && key < scan->keys.back())
            inKeyOrder = false;
        scan->keys.push_back(key);
    });
    if (!error.ok())
        return error;

    // Rows with the same value on every level share a tuple. The value numbers are small, so a table
    // addressed by them finds a row's tuple without hashing (a hash of a million rows waits on memory).
    const size_t rows = scan->keys.size();
    scan->tupleOf.resize(rows);
    // The product of the level sizes counts the possible combinations. The loop stops multiplying
    // once it passes 2^24, which also keeps it from overflowing, and an empty level counts as 1.
    quint64 combinations = 1;
    for (size_t l = 0; l < count && combinations <= (quint64(1) << 24); ++l)
        combinations *= quint64(std::max<size_t>(scan->values[l].size(), 1));
    const auto tupleIds = [&](size_t row) {
        return std::vector<int>(rowIds.begin() + ptrdiff_t(row * count), rowIds.begin() + ptrdiff_t((row + 1) * count));
    };
    // Each row's numbers form a mixed-radix index: with 3 and 5 distinct values, numbers (2, 4)
    // give slot 2*5+4 = 14 of 15.
    if (combinations <= (quint64(1) << 24)) {
        std::vector<int> slot(size_t(combinations), -1);
        for (size_t row = 0; row < rows; ++row) {
            quint64 at = 0;
            for (size_t l = 0; l < count; ++l)
                at = at * quint64(scan->values[l].size()) + quint64(rowIds[row * count + l]);
            int& tuple = slot[size_t(at)];
            if (tuple < 0) {
                tuple = int(scan->tuples.size());
                scan->tuples.push_back(tupleIds(row));
            }
            scan->tupleOf[row] = tuple;
        }
    } else {
        // With too many combinations for a table, a row's numbers packed as bytes serve as a hash
        // key instead.
        std::unordered_map<std::string, int> byIds;
        for (size_t row = 0; row < rows; ++row) {
            const std::string packed(reinterpret_cast<const char*>(&rowIds[row * count]), count * sizeof(int));
            auto found = byIds.find(packed);
            if (found == byIds.end()) {
                scan->tuples.push_back(tupleIds(row));
                found = byIds.emplace(packed, int(scan->tuples.size()) - 1).first;
            }
            scan->tupleOf[row] = found->second;
        }
    }
    // An index permutation sorted by key reorders keys and tupleOf in the same way.
    if (!inKeyOrder) {
        std::vector<size_t> order(rows);
        for (size_t i = 0; i < rows; ++i)
            order[i] = i;
        std::sort(order.begin(), order.end(), [scan](size_t a, size_t b) { return scan->keys[a] < scan->keys[b]; });
        std::vector<qint64> keys(rows);
        std::vector<int> tupleOf(rows);
        for (size_t i = 0; i < rows; ++i) {
            keys[i] = scan->keys[order[i]];
            tupleOf[i] = scan->tupleOf[order[i]];
        }
        scan->keys.swap(keys);
        scan->tupleOf.swap(tupleOf);
    }
    return {};
}

// Returns the comparison a level's values need: for a numeric sort on a text field, one that
// mimics CAST; otherwise CompareStored bound to the field. The second form captures this, so it
// must not outlive the source.
std::function<int(const QVariant&, const QVariant&)> GridBoundSource::Comparer(const OrderLevel& level) const
{
    const int field = level.field;
    const FieldDef* def = FieldInfo(field);
    if (level.kind == GridSortKind::Number && def && IsTextType(def->type)) {
        // As CAST(text AS REAL): the number the text begins with, 0 when none; Null first.
        return [](const QVariant& a, const QVariant& b) {
            const bool nullA = !a.isValid() || a.isNull();
            const bool nullB = !b.isValid() || b.isNull();
            if (nullA || nullB)
                return nullA == nullB ? 0 : (nullA ? -1 : 1);
            // strtod reads the leading number, so "12abc" gives 12 and "abc" gives 0, as CAST
            // does.
            const double x = std::strtod(a.toString().toUtf8().constData(), nullptr);
            const double y = std::strtod(b.toString().toUtf8().constData(), nullptr);
            return x < y ? -1 : (x > y ? 1 : 0);
        };
    }
    return [this, field](const QVariant& a, const QVariant& b) { return CompareStored(field, a, b); };
}

// Moves each level's distinct values out of scan, so scan.values must not be read afterwards; this
// is why scan is taken by non-const reference.
QList<GridGroupTree::Level> GridBoundSource::TreeLevels(const QList<OrderLevel>& levels, Scan& scan) const
{
    QList<GridGroupTree::Level> made;
    for (int l = 0; l < levels.size(); ++l) {
        GridGroupTree::Level level;
        level.descending = levels[l].descending;
        level.values = std::move(scan.values[size_t(l)]);
        level.compare = Comparer(levels[l]);
        made.append(std::move(level));
    }
    return made;
}

// Sorts the leaf holding a position on first use. LeafOf returning -1, or an empty m_leafOrdered
// when no leaves are pending, makes this a no-op.
void GridBoundSource::EnsureOrdered(qint64 position)
{
    const int leaf = m_groups.LeafOf(position);
    // A leaf that cannot be ordered shows its rows in key order; the source's last error says why.
    if (leaf >= 0 && leaf < int(m_leafOrdered.size()) && !m_leafOrdered[size_t(leaf)])
        static_cast<void>(OrderLeaf(leaf));
}

// Sorts one leaf's span of m_keys in place, fetching its sort values from the base table FetchSize
// keys at a time.
DbError GridBoundSource::OrderLeaf(int node)
{
    const GridGroupTree::Node& leaf = m_groups.node(node);
    QStringList fields;
    for (const OrderLevel& level : m_sort) {
        const FieldDef* def = FieldInfo(level.field);
        // A sort field without a definition cannot be named in the fetch, so the whole order comes
        // from the database instead.
        if (!def)
            return OrderAllLeaves();
        fields << Q(def->name);
    }
    // A large group is ordered with all the others by the index at once.
    if (leaf.count > 4096)
        return OrderAllLeaves();
    // Prepared once with FetchSize placeholders and reused for every batch and leaf until the next
    // Arrange; %4 is m_rowId.
    if (!m_sortFetch) {
        QStringList marks;
        for (int i = 0; i < FetchSize; ++i)
            marks << QStringLiteral("?");
        if (DbError error =
                Prepare(m_db.handle(),
                        QStringLiteral("SELECT %4, %1 FROM %2 WHERE %4 IN (%3)")
                            .arg(fields.join(QLatin1Char(',')), Q(m_base), marks.join(QLatin1Char(',')), m_rowId),
                        &m_sortFetch);
            !error.ok())
            return error;
    }
    QHash<qint64, QVariantList> values;
    values.reserve(int(leaf.count));
    for (qint64 start = 0; start < leaf.count; start += FetchSize) {
        QVariantList params;
        for (qint64 i = start; i < std::min(leaf.count, start + FetchSize); ++i)
            params.append(m_keys[size_t(leaf.first + i)]);
        // The last batch is padded with Null parameters; an IN test never matches Null, so the
        // padding adds no rows.
        while (params.size() < FetchSize)
            params.append(QVariant());
        const DbError error = Step(m_db.handle(), m_sortFetch.get(), params, [&](sqlite3_stmt* s) {
            QVariantList row;
            for (int l = 0; l < m_sort.size(); ++l)
                row.append(SqliteValues::Column(s, l + 1));
            values.insert(sqlite3_column_int64(s, 0), row);
        });
        if (!error.ok())
            return error;
    }
    std::vector<std::function<int(const QVariant&, const QVariant&)>> compare;
    for (const OrderLevel& level : m_sort)
        compare.push_back(Comparer(level));
    const bool lastDescending = m_sort.last().descending;
    const auto begin = m_keys.begin() + ptrdiff_t(leaf.first);
    std::sort(begin, begin + ptrdiff_t(leaf.count), [&](qint64 a, qint64 b) {
        const QVariantList& x = values[a];
        const QVariantList& y = values[b];
        for (int l = 0; l < m_sort.size(); ++l) {
            const int c = compare[size_t(l)](x.value(l), y.value(l));
            if (c != 0)
                return m_sort[l].descending ? c > 0 : c < 0;
        }
        return lastDescending ? a > b : a < b; // ties by key, as the database orders them
    });
    // Marks the leaf so EnsureOrdered never sorts it again.
    m_leafOrdered[size_t(node)] = 1;
    return {};
}

// Orders every leaf at once. It loads all keys in sort order from the database, then writes each
// one into the next free place of the leaf that holds it now, so each leaf keeps its span but is
// filled in database order.
DbError GridBoundSource::OrderAllLeaves()
{
    std::vector<qint64> sorted;
    if (DbError error = LoadKeys(&sorted, m_orderBy, -1); !error.ok())
        return error;
    const size_t count = size_t(m_count);
    // Where each key stands now and which innermost group that place belongs to.
    std::vector<int> leafAt(count, -1);
    for (size_t n = 0; n < m_groups.Nodes().size(); ++n)
        if (m_groups.IsLeaf(int(n))) {
            const GridGroupTree::Node& leaf = m_groups.node(int(n));
            for (qint64 p = leaf.first; p < leaf.first + leaf.count; ++p)
                leafAt[size_t(p)] = int(n);
        }
    // The smallest and largest keys decide how key lookups are done.
    qint64 low = 0;
    qint64 high = -1;
    for (size_t p = 0; p < count; ++p) {
        low = p == 0 ? m_keys[p] : std::min(low, m_keys[p]);
        high = p == 0 ? m_keys[p] : std::max(high, m_keys[p]);
    }
    std::unordered_map<qint64, size_t> sparse;
    std::vector<qint64> dense;
    // A direct array indexed by key minus low is used when the key span is at most four times the
    // count plus 1024; 1000 keys from 5 to 2004 span 2000, at most 5024, so a 2000-entry array.
    const bool useDense = high - low + 1 <= 4 * qint64(count) + 1024;
    if (useDense) {
        dense.assign(size_t(high - low + 1), -1);
        for (size_t p = 0; p < count; ++p)
            dense[size_t(m_keys[p] - low)] = qint64(p);
    } else {
        for (size_t p = 0; p < count; ++p)
            sparse.emplace(m_keys[p], p);
    }
    const auto placeOf = [&](qint64 key) -> qint64 {
        if (useDense)
            return key >= low && key <= high ? dense[size_t(key - low)] : -1;
        const auto it = sparse.find(key);
        return it == sparse.end() ? -1 : qint64(it->second);
    };
    // next[n] is the next position to fill in node n, starting at its first position.
    std::vector<qint64> next(m_groups.Nodes().size(), 0);
    for (size_t n = 0; n < next.size(); ++n)
        next[n] = m_groups.node(int(n)).first;
    // Starts as a copy, so positions that no leaf covers keep their key.
    std::vector<qint64> placed(m_keys);
    std::vector<char> done(count, 0);
    for (const qint64 key : sorted) {
        const qint64 at = placeOf(key);
        if (at < 0 || leafAt[size_t(at)] < 0)
            continue; // added since the groups were made
        placed[size_t(next[size_t(leafAt[size_t(at)])]++)] = key;
        done[size_t(at)] = 1;
    }
    // Keys the order no longer has (deleted meanwhile) stay at their group's end.
    for (size_t p = 0; p < count; ++p)
        if (!done[p] && leafAt[p] >= 0)
            placed[size_t(next[size_t(leafAt[p])]++)] = m_keys[p];
    m_keys.swap(placed);
    // Every leaf is now in order, so no sorting on demand remains.
    std::fill(m_leafOrdered.begin(), m_leafOrdered.end(), 1);
    m_leavesPending = false;
    return {};
}

DbError GridBoundSource::Group(const QList<OrderLevel>& groups)
{
    // One pass over the rows in table order reads every record's group values (and sort values, when no
    // index gives the order); the distinct values are ranked in memory, which is far quicker than letting
    // the database sort a million rows by them.
    const bool sortInMemory = !SortServedByIndex();
    // Group levels come first in the scanned list and sort levels after them; the count of group
    // levels goes to Build as its last argument.
    QList<OrderLevel> scanned = groups;
    if (sortInMemory)
        scanned += m_sort;
    Scan scan;
    if (DbError error = ScanFields(scanned, &scan); !error.ok())
        return error;
    std::vector<qint64> keys;
    std::vector<int> tupleOf;
    if (m_sort.isEmpty() || sortInMemory) {
        keys = std::move(scan.keys);
        tupleOf = std::move(scan.tupleOf);
        // Keys and tupleOf are reversed together for a descending last sort level, as in LoadAll.
        if (sortInMemory && m_sort.last().descending) {
            std::reverse(keys.begin(), keys.end());
            std::reverse(tupleOf.begin(), tupleOf.end());
        }
    } else {
        // The index gives the order inside each group, read when the group is first opened.
        keys = std::move(scan.keys);
        tupleOf = std::move(scan.tupleOf);
    }
    m_groups = GridGroupTree::Build(keys, tupleOf, scan.tuples, TreeLevels(scanned, scan), int(groups.size()));
    // Leaves are pending only when an index serves the sort: they start in key order and are
    // sorted on demand by EnsureOrdered.
    m_leavesPending = !m_sort.isEmpty() && !sortInMemory;
    if (m_leavesPending)
        m_leafOrdered.assign(m_groups.Nodes().size(), 0);
    // The tree was built by comparing stored values, and only then are the group values turned
    // into field values for display.
    m_groups.ConvertValues([this, &groups](int level, const QVariant& stored) {
        return FieldValue::FromStorage(FieldInfo(groups[level].field), stored);
    });
    m_keys.swap(keys);
    m_count = qint64(m_keys.size());
    // The count just came from the scan, so it is current.
    m_countStale = false;
    m_full = true;
    return {};
}
