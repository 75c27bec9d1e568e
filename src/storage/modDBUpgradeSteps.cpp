#include "storage/modDBUpgradeSteps.h"

#include "platform/JetDate.h"
#include "platform/JetSql.h"
#include "storage/modBinaryField.h"
#include "storage/modDBCreation.h"
#include "storage/modDBOperations.h"

#include <QDateTime>
#include <QFileInfo>

namespace modDBUpgrade
{

namespace
{

QString Quoted(QString text)
{
    text.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

DbError Run(Database& db, const QString& sql)
{
    const Result<int> run = db.Execute(sql);
    return run ? DbError{} : run.error();
}

// A value that cannot be read, or Null, reads as the empty text.
QString TextOf(const Recordset& rs, const QString& field)
{
    const QVariant value = rs.Value(field);
    return value.isValid() && !value.isNull() ? value.toString() : QString();
}

// The number of the last path level of the version 5 [TreeOld]: the name of its last field.
int LevelCount(Database& db)
{
    const Result<TableDef> table = db.Table(QStringLiteral("TreeOld"));
    return table && !table->fields.isEmpty() ? table->fields.last().name.toInt() : 0;
}

QString Level(int level)
{
    return QStringLiteral("[%1]").arg(level);
}

// The ID of the row whose path is the row's first depth − 1 levels: the first row with those levels and
// level depth empty; 0 when there is none.
Result<qint64> FindParentRow(Database& db, const Recordset& row, int depth)
{
    QStringList terms;
    for (int level = 1; level < depth; ++level)
        terms << Level(level) + QStringLiteral(" = ") + Quoted(TextOf(row, QString::number(level)));
    const QString condition = terms.join(QStringLiteral(" AND "));
    if (modDBOperations::QueryCount(QStringLiteral("SELECT COUNT(*) FROM [TreeOld] WHERE ") + condition, &db) == 0)
        return qint64(0);
    Result<std::unique_ptr<Recordset>> rows =
        db.OpenRecordset(QStringLiteral("SELECT * FROM [TreeOld] WHERE ") + condition, RecordsetType::Dynaset, true);
    if (!rows)
        return rows.error();
    DbError moved;
    for (Recordset& rs = *rows.value(); moved.ok() && !rs.Eof(); moved = rs.MoveNext())
        if (TextOf(rs, QString::number(depth)).isEmpty())
            return rs.Value(QStringLiteral("ID")).toLongLong();
    if (!moved.ok())
        return moved;
    return qint64(0);
}

// Adds a field with AddField; a failure has shown its own message, and the step goes on without it.
void AddFieldOrSay(Database& db, const QString& table, const QString& field, int code, bool indexed)
{
    static_cast<void>(modDBOperations::AddField(db, table, field, code, indexed, false, false, 0));
}

} // namespace

QStringList LegacyCategoryTables(Database& db)
{
    QStringList tables;
    for (const QString& table : db.TableNames())
        if (modDBOperations::ReadProperty(&db, {table, {}}, modDBOperations::KindBoolean, QStringLiteral("Category"))
                .toBool())
            tables << table;
    return tables;
}

DbError RebuildTree(Database& db)
{
    if (DbError error = db.RenameTable(QStringLiteral("Tree"), QStringLiteral("TreeOld")); !error.ok())
        return error;
    // The version 6 layout; later steps add what the current [Tree] has beyond it.
    TableDef tree;
    tree.name = QStringLiteral("Tree");
    const bool built = modDBOperations::AddField(tree, QStringLiteral("ID"), 0, false, true, false, 0) &&
                       modDBOperations::AddField(tree, QStringLiteral("Category"), 1, false, false, false, 0) &&
                       modDBOperations::AddField(tree, QStringLiteral("ParentID"), 10, false, false, false, 0) &&
                       modDBOperations::AddField(tree, QStringLiteral("Notes"), 7, false, false, false, 0) &&
                       modDBOperations::AddField(tree, QStringLiteral("Subject"), 1, false, false, false, 0);
    if (!built)
        return {DbErrorNumber::FieldExists, QStringLiteral("The new subject table could not be laid out.")};
    if (DbError error = db.CreateTable(tree); !error.ok())
        return error;

    const int levels = LevelCount(db);
    if (levels < 1)
        return {DbErrorNumber::ItemNotFound, QStringLiteral("The old subject table has no path levels.")};
    QStringList order;
    for (int level = 1; level <= levels; ++level)
        order << Level(level);
    Result<std::unique_ptr<Recordset>> old = db.OpenRecordset(QStringLiteral("SELECT * FROM [TreeOld] ORDER BY ") +
                                                                  order.join(QLatin1Char(',')) + QLatin1Char(';'),
                                                              RecordsetType::ForwardOnly, true);
    if (!old)
        return old.error();
    DbError moved;
    for (Recordset& rs = *old.value(); moved.ok() && !rs.Eof(); moved = rs.MoveNext()) {
        int depth = 0;
        while (depth < levels && !TextOf(rs, QString::number(depth + 1)).isEmpty())
            ++depth;
        // A row of the category alone (depth 1) names no subject: under the current layout it would show as a
        // subject named after its own category. Subjects at the top hang under parent 0, not under it.
        if (depth < 2)
            continue;
        qint64 parent = 0;
        if (depth > 2) {
            const Result<qint64> found = FindParentRow(db, rs, depth);
            if (!found)
                return found.error();
            parent = found.value();
        }
        const QVariant notes = rs.Value(QStringLiteral("Notes"));
        const QString sql =
            QStringLiteral("INSERT INTO [Tree] ([ID],[Category],[ParentID],[Notes],[Subject]) VALUES (%1,%2,%3,%4,%5)")
                .arg(rs.Value(QStringLiteral("ID")).toLongLong())
                .arg(Quoted(TextOf(rs, QStringLiteral("1"))))
                .arg(parent)
                .arg(notes.isNull() ? QStringLiteral("Null") : Quoted(notes.toString()))
                .arg(Quoted(TextOf(rs, QString::number(depth))));
        if (DbError error = Run(db, sql); !error.ok())
            return error;
    }
    if (!moved.ok())
        return moved;
    old.value()->Close();
    return db.DeleteTable(QStringLiteral("TreeOld"));
}

DbError ConvertQueries(Database& db)
{
    // Both fields may be there already from an earlier, interrupted release; then they are used as they are.
    static_cast<void>(
        modDBOperations::AddField(db, QStringLiteral("Tree"), QStringLiteral("Criteria"), 7, false, false, true, 0));
    FieldDef type;
    type.name = QStringLiteral("Type");
    type.type = FieldType::Long;
    type.attributes = FieldAttribute::FixedSize;
    type.defaultValue = QStringLiteral("0");
    static_cast<void>(db.AppendField(QStringLiteral("Tree"), type));

    if (DbError error = Run(db, QStringLiteral("UPDATE [Tree] SET [Type] = 0")); !error.ok())
        return error;
    Result<std::unique_ptr<Recordset>> queries = db.OpenRecordset(QStringLiteral("Query"), RecordsetType::Table, true);
    if (!queries)
        return queries.error();
    const QStringList tables = db.TableNames();
    DbError moved;
    for (Recordset& rs = *queries.value(); moved.ok() && !rs.Eof(); moved = rs.MoveNext()) {
        const QString category = TextOf(rs, QStringLiteral("Category"));
        if (!modDBOperations::ItemExists(tables, category))
            continue;
        // A query subject at the top of its category: its parent is 0, as for every top subject, so the tree
        // shows it.
        const Result<int> added = db.Execute(
            QStringLiteral(
                "INSERT INTO [Tree] ([Category],[ParentID],[Criteria],[Subject],[Type]) VALUES (%1,0,%2,%3,1)")
                .arg(Quoted(category), Quoted(TextOf(rs, QStringLiteral("Criteria"))),
                     Quoted(TextOf(rs, QStringLiteral("Title")))));
        // A query that cannot be carried over is left behind; the others still are.
        static_cast<void>(added);
    }
    if (!moved.ok())
        return moved;
    queries.value()->Close();
    if (DbError error = db.DeleteTable(QStringLiteral("Query")); !error.ok())
        return error;
    for (const QString& sql : {QStringLiteral("DELETE * FROM [Tree] WHERE [Category] = 'Query'"),
                               QStringLiteral("DELETE * FROM [Relational] WHERE [Category] = 'Query'"),
                               QStringLiteral("DELETE * FROM [Options] WHERE [Type] = 'Flag' AND [Value1] = 'Query';")})
        if (DbError error = Run(db, sql); !error.ok())
            return error;
    return {};
}

DbError AddDateColumns(Database& db)
{
    // Stored in the engine's own date form, which reads as the same moment whatever the user's locale.
    const QString now = JetDate::ToStorage(QDateTime::currentDateTime());
    for (const QString& table : LegacyCategoryTables(db)) {
        const Result<TableDef> before = db.Table(table);
        if (!before)
            return before.error();
        AddFieldOrSay(db, table, QStringLiteral("Created"), 4, false);
        AddFieldOrSay(db, table, QStringLiteral("Modified"), 4, false);
        // Created and Modified take positions 3 and 4; the fields from the fourth on move two places back.
        QHash<QString, int> positions;
        for (int i = 0; i < before->fields.size(); ++i)
            positions.insert(before->fields[i].name, i < 3 ? i : i + 2);
        positions.insert(QStringLiteral("Created"), 3);
        positions.insert(QStringLiteral("Modified"), 4);
        if (DbError error = db.SetFieldOrdinals(table, positions); !error.ok())
            return error;
        if (DbError error = Run(
                db,
                QStringLiteral("UPDATE %1 SET [Created] = #%2#, [Modified] = #%2#;").arg(JetSql::Bracket(table), now));
            !error.ok())
            return error;
    }
    return {};
}

DbError ConvertMediaColumns(Database& db)
{
    for (const QString& table : LegacyCategoryTables(db)) {
        const Result<TableDef> def = db.Table(table);
        if (!def)
            return def.error();
        for (const FieldDef& field : def->fields) {
            if (field.type != FieldType::Memo ||
                modDBOperations::ReadProperty(&db, {table, field.name}, modDBOperations::KindInteger,
                                              QStringLiteral("ColumnType"))
                        .toInt() != 6)
                continue;
            const QString old = field.name + QStringLiteral("_o");
            if (DbError error = db.RenameField(table, field.name, old); !error.ok())
                return error;
            AddFieldOrSay(db, table, field.name, 6, false);
            Result<std::unique_ptr<Recordset>> rows = db.OpenRecordset(
                QStringLiteral("SELECT * FROM %1").arg(JetSql::Bracket(table)), RecordsetType::Dynaset);
            if (!rows)
                return rows.error();
            DbError moved;
            for (Recordset& rs = *rows.value(); moved.ok() && !rs.Eof(); moved = rs.MoveNext()) {
                const QString path = TextOf(rs, old);
                // A path to a missing or empty file leaves the new field empty; the path stays in the old one.
                if (path.isEmpty() || QFileInfo(path).size() <= 0 || !QFileInfo(path).isFile())
                    continue;
                DbError error = rs.Edit();
                if (error.ok())
                    error = modBinaryField::StoreFileInField(rs, field.name, path);
                if (error.ok())
                    error = rs.Update();
                if (!error.ok()) {
                    rs.CancelUpdate();
                    return error;
                }
            }
            if (!moved.ok())
                return moved;
        }
    }
    return {};
}

DbError AddTreeGroups(Database& db)
{
    AddFieldOrSay(db, QStringLiteral("Tree"), QStringLiteral("Groups"), 1, false);
    return {};
}

DbError BuildCategoriesTable(Database& db)
{
    AddFieldOrSay(db, QStringLiteral("Tree"), QStringLiteral("CID"), 10, true);
    if (DbError error = modDBCreation::CreateCategoriesTable(db); !error.ok())
        return error;
    const QStringList tables = LegacyCategoryTables(db);
    auto property = [&db](const QString& table, int kind, const char* name) {
        return modDBOperations::ReadProperty(&db, {table, {}}, kind, QString::fromLatin1(name));
    };
    QList<QPair<QString, int>> made; // table name and category ID
    for (const QString& table : tables) {
        Result<std::unique_ptr<Recordset>> categories =
            db.OpenRecordset(QStringLiteral("Categories"), RecordsetType::Table);
        if (!categories)
            return categories.error();
        Recordset& rs = *categories.value();
        const bool people = table == QLatin1String("People"), relational = table == QLatin1String("Relational");
        const Result<TableDef> def = db.Table(table);
        if (!def)
            return def.error();
        DbError error = rs.AddNew();
        const int id = rs.Value(QStringLiteral("ID")).toInt();
        auto set = [&](const char* field, const QVariant& value) {
            if (error.ok())
                error = rs.SetValue(QString::fromLatin1(field), value);
        };
        set("Name", table);
        set("Hidden", property(table, modDBOperations::KindBoolean, "Hidden"));
        set("SingleDisplay", property(table, modDBOperations::KindText, "SingleDisplay"));
        set("DrawFromParent", property(table, modDBOperations::KindBoolean, "DrawFromParent"));
        if (relational || people) {
            set("Type", relational ? 2 : 1);
            set("TitleColumn", relational ? QStringLiteral("Title") : QStringLiteral("Name"));
        } else {
            set("TitleColumn", def->fields.size() > 6 ? def->fields[6].name : QString());
        }
        for (const QString& sql : {QStringLiteral("UPDATE [Relational] SET [Category] = '%1' WHERE [Category] = %2"),
                                   QStringLiteral("UPDATE [People] SET [Category] = '%1' WHERE [Category] = %2"),
                                   QStringLiteral("UPDATE [Tree] SET [CID] = %1 WHERE [Category] = %2")})
            if (error.ok())
                error = Run(db, sql.arg(id).arg(Quoted(table)));
        if (error.ok())
            error = rs.Update();
        if (!error.ok()) {
            rs.CancelUpdate();
            return error;
        }
        made.append({table, id});
    }
    for (const QString& table : tables) {
        const QString parent = property(table, modDBOperations::KindText, "Parent").toString();
        if (parent.isEmpty())
            continue;
        const QString parentId = modDBOperations::QueryValue(
            &db, QStringLiteral("SELECT [ID] FROM [Categories] WHERE [Name] = ") + Quoted(parent), QStringLiteral("0"));
        if (DbError error = Run(
                db,
                QStringLiteral("UPDATE [Categories] SET [Parent] = %1 WHERE [Name] = %2").arg(parentId, Quoted(table)));
            !error.ok())
            return error;
    }
    for (const auto& [table, id] : made)
        if (DbError error = db.RenameTable(table, QStringLiteral("ktbl") + QString::number(id)); !error.ok())
            return error;
    return {};
}

DbError AddColumnsTable(Database& db)
{
    return modDBCreation::CreateColumnsTable(db);
}

} // namespace modDBUpgrade
