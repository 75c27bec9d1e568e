#include "search/ReplaceValues.h"

#include "model/Category.h"
#include "platform/Database.h"
#include "platform/JetSql.h"
#include "platform/SqliteStatement.h"
#include "search/QuickSearch.h"
#include "search/TextReplace.h"

#include <algorithm>

namespace SearchAndReplace
{

QStringList ReplaceableColumns(Category& category)
{
    QStringList names;
    for (const clsColumns::Ptr& column : category.EditableColumns())
        switch (column->ColumnType()) {
        case clsColumn::PlainText:
        case clsColumn::People:
        case clsColumn::AutoComplete:
        case clsColumn::Memo:
        case clsColumn::InternetFile:
            names << column->Name();
            break;
        default:
            break;
        }
    std::sort(names.begin(), names.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return names;
}

Result<int> ReplaceValues(const QString& Find, Category& InCategory, const QString& InColumn,
                          const QString& ReplaceWith, const Progress& progress)
{
    const QStringList offered = ReplaceableColumns(InCategory);
    const auto column = std::find_if(offered.begin(), offered.end(), [&](const QString& name) {
        return name.compare(InColumn, Qt::CaseInsensitive) == 0;
    });
    if (column == offered.end())
        return DbError{
            DbErrorNumber::Unexpected,
            QStringLiteral("The column '%1' of '%2' holds no text to replace.").arg(InColumn, InCategory.Name())};
    if (Find.isEmpty())
        return 0;
    Database& db = *InCategory.database();
    const bool memo = InCategory.Columns().Item(*column)->ColumnType() == clsColumn::Memo;
    const QString field = JetSql::QuoteIdentifier(*column);
    const QString table = JetSql::QuoteIdentifier(InCategory.DBName());
    const QString rowid = db.RowIdName(InCategory.DBName());

    // The items whose text contains Find (the quick search's match), then each one's new value; an item whose
    // value the replacement leaves as it was (Find only across a memo's formatting codes) is not changed.
    const QString pattern = QuickSearch::ContainsPattern(Find);
    StatementPtr select;
    if (DbError error = SqliteStatement::Prepare(
            db.handle(),
            QStringLiteral("SELECT %4, %1 FROM %2 WHERE kst_like(?1, %3) ORDER BY %4")
                .arg(field, table, memo ? QStringLiteral("kst_search_text(%1, 1)").arg(field) : field, rowid),
            &select);
        !error.ok())
        return error;
    QList<std::pair<qint64, QString>> changes;
    if (DbError error = SqliteStatement::Step(
            db.handle(), select.get(), {pattern},
            [&](sqlite3_stmt* stmt) {
                const QString value = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1)));
                const QString replaced =
                    memo ? TextReplace::InRtf(value, Find, ReplaceWith) : TextReplace::InText(value, Find, ReplaceWith);
                if (replaced != value)
                    changes.append({sqlite3_column_int64(stmt, 0), replaced});
            });
        !error.ok())
        return error;
    select.reset();

    // The new values go to a temporary table and into the category's table with one statement, which SQLite runs
    // faster than a statement per item.
    Transaction transaction(db);
    if (!transaction.error().ok())
        return transaction.error();
    const auto run = [&db](const QString& sql) {
        StatementPtr statement;
        if (DbError error = SqliteStatement::Prepare(db.handle(), sql, &statement); !error.ok())
            return error;
        return SqliteStatement::Step(db.handle(), statement.get(), {}, [](sqlite3_stmt*) {});
    };
    if (DbError error = run(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS kst_replacement (id INTEGER PRIMARY KEY, "
                                           "value)"));
        !error.ok())
        return error;
    if (DbError error = run(QStringLiteral("DELETE FROM temp.kst_replacement")); !error.ok())
        return error;
    StatementPtr insert;
    if (DbError error = SqliteStatement::Prepare(
            db.handle(), QStringLiteral("INSERT INTO temp.kst_replacement (id, value) VALUES (?1, ?2)"), &insert);
        !error.ok())
        return error;
    const int total = int(changes.size());
    for (int i = 0; i < total; ++i) {
        // A value replaced by nothing is empty, as a cleared cell is, rather than a zero-length text.
        const QVariant value = changes[i].second.isEmpty() ? QVariant() : QVariant(changes[i].second);
        if (DbError error =
                SqliteStatement::Step(db.handle(), insert.get(), {changes[i].first, value}, [](sqlite3_stmt*) {});
            !error.ok())
            return error; // the transaction rolls every change back
        if (progress && (i + 1 == total || (i + 1) % 256 == 0))
            progress(i + 1, total);
    }
    insert.reset();
    if (DbError error = run(QStringLiteral("UPDATE %1 SET %2 = (SELECT value FROM temp.kst_replacement WHERE id = "
                                           "%1.%3) WHERE %3 IN (SELECT id FROM temp.kst_replacement)")
                                .arg(table, field, rowid));
        !error.ok())
        return error;
    if (DbError error = run(QStringLiteral("DELETE FROM temp.kst_replacement")); !error.ok())
        return error;
    if (DbError error = transaction.Commit(); !error.ok())
        return error;
    return total;
}

} // namespace SearchAndReplace
