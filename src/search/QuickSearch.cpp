#include "search/QuickSearch.h"

#include "platform/SchemaSql.h"

#include "model/Categories.h"
#include "platform/Database.h"
#include "platform/JetSql.h"
#include "platform/SchemaSql.h"
#include "platform/SqlFunctions.h"
#include "platform/SqliteStatement.h"
#include "search/SearchIndex.h"

namespace QuickSearch
{
namespace
{

constexpr int MaxSearchedColumns = 39;
// Trigrams: shorter words have none to look up.
constexpr int ShortestIndexedWord = 3;

QString Q(const QString& name)
{
    return JetSql::QuoteIdentifier(name);
}

Result<QList<int>> Ids(Database& db, const QString& sql, const QVariantList& params)
{
    StatementPtr statement;
    if (DbError error = SqliteStatement::Prepare(db.handle(), sql, &statement); !error.ok())
        return error;
    QList<int> ids;
    if (DbError error = SqliteStatement::Step(db.handle(), statement.get(), params,
                                              [&](sqlite3_stmt* stmt) { ids << sqlite3_column_int(stmt, 0); });
        !error.ok())
        return error;
    return ids;
}

// The condition that a row holds the word (the LIKE pattern in the given parameter) in one of the columns.
QString ScanCondition(const TableDef& def, const QStringList& columns, const QString& parameter,
                      const QString& row = QString())
{
    QStringList conditions;
    for (const QString& column : columns) {
        bool memo = false;
        for (const FieldDef& field : def.fields)
            if (field.name.compare(column, Qt::CaseInsensitive) == 0)
                memo = field.type == FieldType::Memo;
        const QString value = row.isEmpty() ? Q(column) : row + QLatin1Char('.') + Q(column);
        // A memo is matched on its text, never on its formatting codes.
        conditions << (memo ? QStringLiteral("kst_like(%1, kst_search_text(%2, 1))")
                            : QStringLiteral("kst_like(%1, %2)"))
                          .arg(parameter, value);
    }
    return conditions.join(QStringLiteral(" OR "));
}

Result<QList<int>> Scan(Category& category, const TableDef& def, const QStringList& columns, const QString& word)
{
    return Ids(*category.database(),
               QStringLiteral("SELECT %3 FROM %1 WHERE %2 ORDER BY %3")
                   .arg(Q(category.DBName()), ScanCondition(def, columns, QStringLiteral("?1")),
                        SchemaSql::RowIdName(def.fields)),
               {ContainsPattern(word)});
}

// A word of up to this many trigrams is looked up as a phrase, which the index answers exactly. For a longer one a
// phrase would make the index read the list of every trigram, common ones ("an ", "the") included; instead three
// trigrams spread over the word (its first, middle and last) find the candidates, and the index's own copy of the
// folded text confirms each.
constexpr int MostPhraseTrigrams = 4;
constexpr int LookedUpTrigrams = 3;

QString Quoted(QString text)
{
    text.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + text + QLatin1Char('"');
}

struct IndexLookup {
    QString match;
    QString confirm; // a condition on the index's columns, with the folded word as ?3; empty when none is needed
};

IndexLookup Lookup(const QString& folded, const QStringList& indexColumns)
{
    const QString filter = QStringLiteral("{%1} : ").arg(indexColumns.join(QLatin1Char(' ')));
    const QList<uint> characters = folded.toUcs4();
    const int trigrams = int(characters.size()) - 2;
    if (trigrams <= MostPhraseTrigrams)
        return {filter + Quoted(folded), {}};
    QStringList terms;
    for (int i = 0; i < LookedUpTrigrams; ++i) {
        const int start = i * (trigrams - 1) / (LookedUpTrigrams - 1);
        terms << Quoted(QString::fromUcs4(reinterpret_cast<const char32_t*>(characters.constData()) + start, 3));
    }
    QStringList confirm;
    for (const QString& column : indexColumns)
        confirm << QStringLiteral("instr(%1, ?3) > 0").arg(column);
    return {filter + QLatin1Char('(') + terms.join(QStringLiteral(" AND ")) + QLatin1Char(')'),
            QStringLiteral("AND (%1) ").arg(confirm.join(QStringLiteral(" OR ")))};
}

// The index's answer; an empty optional when it cannot answer this question exactly.
std::optional<Result<QList<int>>> FromIndex(Category& category, const TableDef& def, const QStringList& columns,
                                            const QString& word)
{
    Database& db = *category.database();
    const QString folded = FoldForSearch(word);
    if (folded.toUcs4().size() < ShortestIndexedWord || !SearchIndex::IsCurrent(db, def.name))
        return std::nullopt;
    const QList<SearchIndex::IndexedField> indexed = SearchIndex::IndexedFields(def.fields);
    QStringList indexColumns;
    for (const QString& column : columns) {
        const QString indexColumn = SearchIndex::IndexColumn(indexed, column);
        if (indexColumn.isEmpty())
            return std::nullopt;
        indexColumns << indexColumn;
    }
    const IndexLookup lookup = Lookup(folded, indexColumns);
    const QString index = Q(SearchIndex::IndexTableName(def.name));
    const QString pending = Q(SearchIndex::PendingTableName(def.name));
    // The index answers for the items it is up to date with; the items changed since are read themselves (those
    // deleted since are in neither): the ones noted, then the ones above the index's highest ID not noted. CROSS
    // JOIN keeps SQLite reading the noted items first, and each item by its ID, where it would otherwise read the
    // whole table.
    QVariantList params{lookup.match, ContainsPattern(word)};
    if (!lookup.confirm.isEmpty())
        params << folded;
    const QString condition = ScanCondition(def, columns, QStringLiteral("?2"), QStringLiteral("item"));
    return Ids(db,
               QStringLiteral("SELECT rowid FROM %1 WHERE %1 MATCH ?1 %5AND NOT EXISTS (SELECT 1 FROM %2 WHERE id = "
                              "%1.rowid) UNION ALL SELECT item.%7 FROM %2 CROSS JOIN %3 AS item ON item.%7 = "
                              "%2.id WHERE %4 UNION ALL SELECT item.%7 FROM %3 AS item WHERE item.%7 > %6 AND "
                              "NOT EXISTS (SELECT 1 FROM %2 WHERE id = item.%7) AND (%4) ORDER BY 1")
                   .arg(index, pending, Q(def.name), condition, lookup.confirm,
                        SearchIndex::HighestIndexedIdSql(def.name), SchemaSql::RowIdName(def.fields)),
               params);
}

} // namespace

QString ContainsPattern(const QString& word)
{
    QString pattern = QStringLiteral("*");
    for (const QChar c : word) {
        if (c == QLatin1Char('*') || c == QLatin1Char('?') || c == QLatin1Char('#') || c == QLatin1Char('['))
            pattern += QLatin1Char('[') + c + QLatin1Char(']');
        else
            pattern += c;
    }
    return pattern + QLatin1Char('*');
}

QString SearchWord(const QString& text)
{
    return text.trimmed();
}

QStringList SearchableColumns(Category& category)
{
    QStringList names;
    for (const clsColumns::Ptr& column : category.EditableColumns()) {
        if (column->ColumnType() == clsColumn::Media || column->ColumnType() == clsColumn::Checkbox)
            continue;
        names << column->Name();
        if (names.size() == MaxSearchedColumns)
            break;
    }
    return names;
}

Result<QList<int>> RunCategory(Category& category, const QString& word, Method method)
{
    const QStringList columns = SearchableColumns(category);
    if (columns.isEmpty() || word.isEmpty())
        return QList<int>(); // nothing in it can hold the word
    const Result<TableDef> def = category.DataTable();
    if (!def)
        return def.error();
    if (method == Method::Best)
        if (std::optional<Result<QList<int>>> hits = FromIndex(category, *def, columns, word))
            return *hits;
    return Scan(category, *def, columns, word);
}

Result<QList<Hit>> Run(Categories& categories, const QString& text, Method method)
{
    const QString word = SearchWord(text);
    QList<Hit> hits;
    if (word.isEmpty())
        return hits;
    for (const auto& category : categories) {
        if (category->CType() == Category::Relational)
            continue;
        const Result<QList<int>> ids = RunCategory(*category, word, method);
        if (!ids)
            return ids.error();
        hits.reserve(hits.size() + ids->size());
        for (int id : *ids)
            hits.append({category->ID(), id});
    }
    return hits;
}

HitDetails Details(Category& category, int itemId)
{
    HitDetails details;
    Database& db = *category.database();
    const Result<TableDef> def = db.Table(category.DBName());
    if (!def)
        return details;
    const bool hasParent = std::any_of(def->fields.begin(), def->fields.end(), [](const FieldDef& field) {
        return field.name.compare(QLatin1String("ParentID"), Qt::CaseInsensitive) == 0;
    });
    StatementPtr statement;
    const QString sql =
        QStringLiteral("SELECT %1, %2 FROM %3 WHERE %4 = ?1")
            .arg(Q(category.TitleColumn()), hasParent ? Q(QStringLiteral("ParentID")) : QStringLiteral("0"),
                 Q(def->name), SchemaSql::RowIdName(def->fields));
    if (!SqliteStatement::Prepare(db.handle(), sql, &statement).ok())
        return details;
    // A hit whose fields cannot be read is still listed, with what could be read.
    static_cast<void>(SqliteStatement::Step(db.handle(), statement.get(), {itemId}, [&](sqlite3_stmt* stmt) {
        details.title = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
        details.parentId = sqlite3_column_int(stmt, 1);
    }));
    return details;
}

} // namespace QuickSearch
