/*
 * Builds Jet SQL statements for item moves, relational-link changes, existence checks and
 * timestamps, and runs them on the given database. RunForEach wraps the bulk commands: it opens a
 * transaction, runs one statement per id in list order, and commits only after every statement
 * succeeds. The category and link table names come from the catalog. Each table name is bracketed
 * with JetSql::Bracket before it is spliced in. Ids and numbers are written as literals, and
 * titles are quoted with ItemStatements::Quoted.
 */
#include "items/ItemCommands.h"

#include "app/clsCatalog.h"
#include "items/ItemStatements.h"
#include "model/Categories.h"
#include "model/Category.h"
#include "platform/Database.h"
#include "platform/JetSql.h"
#include "storage/modDBOperations.h"

namespace
{
// Runs one statement per item inside a transaction: all of them or none.
template <class Statement> DbError RunForEach(Database& db, const QList<int>& ids, Statement statement)
{
    // When the transaction cannot begin, its error is returned before any statement runs, so
    // nothing is written.
    Transaction transaction(db);
    if (DbError error = transaction.error(); !error.ok())
        return error;
    // The statements run in list order and stop at the first one that fails, so no later id is
    // touched.
    for (int id : ids)
        if (const Result<int> done = db.Execute(statement(id)); !done)
            return done.error(); // the transaction rolls back as it goes out of scope
    // With an empty id list no statement runs, and the commit of the empty transaction gives the
    // result.
    return transaction.Commit();
}
} // namespace

namespace ItemCommands
{
QDateTime StampTime()
{
    const QDateTime now = QDateTime::currentDateTime();
    // Drops the milliseconds, so 10:15:07.842 becomes 10:15:07.000 and compares equal to the same
    // second read back from the table.
    return now.addMSecs(-now.time().msec());
}

bool ItemExists(const Category& category, int itemId)
{
    // Counts the rows with that ID in the category's own table on the category's database; any
    // count above zero means the item is still there.
    return modDBOperations::QueryCount(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE [ID] = %2")
                                           .arg(JetSql::Bracket(category.DBName()))
                                           .arg(itemId),
                                       category.database()) > 0;
}

QString ItemGoneMessage()
{
    return QStringLiteral("The item you've attempted to open does not exist, and may have been deleted in another "
                          "view.");
}

DbError DeleteRelationalLinks(Database& db, int categoryId, int itemId)
{
    Category* relational = Catalog().categories().RelationalCategory();
    // A catalog without a Relational category has no links to remove, so this counts as success.
    if (!relational)
        return {};
    // The category id is compared as quoted text, so category 3 is written as '3'. This matches
    // the way CreateRelationalLinks stores it.
    const Result<int> done =
        db.Execute(QStringLiteral("DELETE * FROM ") + JetSql::Bracket(relational->DBName()) +
                   QStringLiteral(" WHERE [RecordID] = ") + QString::number(itemId) +
                   QStringLiteral(" AND [Category] = '") + QString::number(categoryId) + QLatin1Char('\''));
    return done ? DbError{} : done.error();
}

DbError MoveToSubject(Database& db, const Category& category, const QList<int>& itemIds, int subjectId)
{
    const QString head = QStringLiteral("UPDATE ") + JetSql::Bracket(category.DBName()) +
                         QStringLiteral(" SET [TreeID] = ") + QString::number(subjectId) +
                         QStringLiteral(" WHERE [ID] = ");
    // The lambda captures head by reference, which is safe here because RunForEach calls it before
    // this function returns. Item 7 under subject 12 gives "UPDATE [T] SET [TreeID] = 12 WHERE
    // [ID] = 7".
    return RunForEach(db, itemIds, [&](int id) { return head + QString::number(id); });
}

DbError MoveUnderItem(Database& db, const Category& category, const QList<int>& itemIds, int parentId)
{
    const QString head = QStringLiteral("UPDATE ") + JetSql::Bracket(category.DBName()) +
                         QStringLiteral(" SET [ParentID] = ") + QString::number(parentId) +
                         QStringLiteral(" WHERE [ID] = ");
    return RunForEach(db, itemIds, [&](int id) { return head + QString::number(id); });
}

DbError CreateRelationalLinks(Database& db, const Category& category, const QList<LinkedItem>& items,
                              int relationalSubjectId)
{
    Category* relational = Catalog().categories().RelationalCategory();
    // Unlike the delete, creating links needs the Relational category, so its absence is reported
    // as an error.
    if (!relational)
        return {DbErrorNumber::ItemNotFound, QStringLiteral("The catalog has no category for relational links.")};
    const QString head = QStringLiteral("INSERT INTO ") + JetSql::Bracket(relational->DBName()) +
                         QStringLiteral(" ([TreeID],[Category],[RecordID],[Title]) VALUES (") +
                         QString::number(relationalSubjectId) + QStringLiteral(",'") + QString::number(category.ID()) +
                         QStringLiteral("',");
    // RunForEach walks ints, so the items are reached through their positions 0..n-1. Each
    // position picks both the id and the title of one item.
    QList<int> positions;
    for (int i = 0; i < items.size(); ++i)
        positions << i;
    // Each statement inserts the subject, the category as text, the item id and the quoted, cut
    // title. An item titled O'Neil becomes 'O''Neil'.
    return RunForEach(db, positions, [&](int i) {
        // Link titles are text fields of 255 characters: a longer title is cut rather than refused.
        return head + QString::number(items[i].id) + QStringLiteral(",'") +
               ItemStatements::Quoted(items[i].title.left(255)) + QStringLiteral("');");
    });
}
} // namespace ItemCommands
