#include "storage/CategoryCopy.h"

#include "app/clsCatalog.h"
#include "model/Category.h"
#include "platform/Database.h"
#include "platform/SchemaSql.h"
#include "storage/modDBOperations.h"

#include <QHash>
#include <QList>

namespace modDBCreation
{
namespace
{

const char* const ImageFields[] = {"BinImageMain", "BinImageSelected", "BinImageRoot"};

DbError CopyImages(const Category& source, const Category& target)
{
    Result<std::unique_ptr<Recordset>> from = source.database()->OpenRecordset(
        QStringLiteral("SELECT [BinImageMain],[BinImageSelected],[BinImageRoot] FROM [Categories] WHERE [ID] = ") +
            QString::number(source.ID()),
        RecordsetType::Snapshot, true);
    if (!from)
        return from.error();
    if (from.value()->Eof())
        return {DbErrorNumber::NoCurrentRecord, QStringLiteral("The category %1 has no row.").arg(source.ID())};
    Result<std::unique_ptr<Recordset>> to = target.database()->OpenRecordset(
        QStringLiteral("SELECT [BinImageMain],[BinImageSelected],[BinImageRoot] FROM [Categories] WHERE [ID] = ") +
            QString::number(target.ID()),
        RecordsetType::Dynaset);
    if (!to)
        return to.error();
    Recordset& row = *to.value();
    if (row.Eof())
        return {DbErrorNumber::NoCurrentRecord, QStringLiteral("The category %1 has no row.").arg(target.ID())};
    if (DbError error = row.Edit(); !error.ok())
        return error;
    for (const char* field : ImageFields)
        if (DbError error = row.SetValue(QLatin1String(field), from.value()->Value(QLatin1String(field)));
            !error.ok()) {
            row.CancelUpdate();
            return error;
        }
    return row.Update();
}

// Every subject becomes a new subject of the target; parents are found again through the source IDs, so two
// subjects of the same name under different parents keep their own children.
DbError CopySubjects(const Category& source, const Category& target)
{
    Result<std::unique_ptr<Recordset>> rows = source.database()->OpenRecordset(
        QStringLiteral("SELECT [ID],[ParentID],[Notes],[Subject],[Criteria],[Groups],[Type] FROM [Tree] WHERE "
                       "[CID] = ") +
            QString::number(source.ID()) + QStringLiteral(" ORDER BY [ID]"),
        RecordsetType::Snapshot, true);
    if (!rows)
        return rows.error();
    Result<std::unique_ptr<Recordset>> tree =
        target.database()->OpenRecordset(QStringLiteral("Tree"), RecordsetType::Table);
    if (!tree)
        return tree.error();
    Recordset& added = *tree.value();
    QHash<qint64, qint64> newIds;
    QList<QPair<qint64, qint64>> parents; // (new ID, source parent ID)
    DbError moved;
    for (Recordset& rs = *rows.value(); moved.ok() && !rs.Eof(); moved = rs.MoveNext()) {
        if (DbError error = added.AddNew(); !error.ok())
            return error;
        const qint64 newId = added.Value(QStringLiteral("ID")).toLongLong();
        for (const char* field : {"Notes", "Subject", "Criteria", "Groups", "Type"})
            if (DbError error = added.SetValue(QLatin1String(field), rs.Value(QLatin1String(field))); !error.ok()) {
                added.CancelUpdate();
                return error;
            }
        DbError error = added.SetValue(QStringLiteral("CID"), target.ID());
        if (error.ok())
            error = added.SetValue(QStringLiteral("ParentID"), 0);
        if (!error.ok()) {
            added.CancelUpdate();
            return error;
        }
        if (error = added.Update(); !error.ok())
            return error;
        newIds.insert(rs.Value(QStringLiteral("ID")).toLongLong(), newId);
        parents.append({newId, rs.Value(QStringLiteral("ParentID")).toLongLong()});
    }
    if (!moved.ok())
        return moved;
    for (const auto& [newId, sourceParent] : parents) {
        // A parent outside the category (a damaged row) leaves the subject at the top.
        const qint64 newParent = newIds.value(sourceParent, 0);
        if (newParent == 0)
            continue;
        const Result<int> done = target.database()->Execute(
            QStringLiteral("UPDATE [Tree] SET [ParentID] = %1 WHERE [ID] = %2").arg(newParent).arg(newId));
        if (!done)
            return done.error();
    }
    return {};
}

DbError CopyColumns(Category& source, Category& target)
{
    const Result<TableDef> table = target.database()->Table(target.DBName());
    if (!table)
        return table.error();
    for (const auto& column : source.Columns()) {
        const QString name = column->Name();
        if (Catalog().IsIDField(name) || name.compare(source.TitleColumn(), Qt::CaseInsensitive) == 0 ||
            table->field(name))
            continue;
        if (SchemaSql::IsRowIdName(name)) // a template made elsewhere
            return {3125, SchemaSql::RowIdNameRefusal(name)};
        if (!modDBOperations::AddField(*target.database(), target.DBName(), name, column->ColumnType(), false, false,
                                       true, 0, &target))
            return {DbErrorNumber::FieldExists, QStringLiteral("The column '%1' could not be added.").arg(name)};
    }
    return {};
}

DbError CopyInto(Category& source, Category& target, bool copyNameAndTitle)
{
    Transaction transaction(*target.database());
    DbError error = transaction.error();
    if (error.ok() && copyNameAndTitle)
        error = target.SetName(source.Name());
    if (error.ok() && copyNameAndTitle && target.TitleColumn() != source.TitleColumn())
        error = target.SetTitleColumn(source.TitleColumn());
    if (error.ok())
        error = CopyImages(source, target);
    if (error.ok()) {
        // The stored text, not the property: an empty singular display stands for the source's name, which
        // the target need not share.
        error = target.SetSingleDisplay(modDBOperations::QueryValue(
            source.database(),
            QStringLiteral("SELECT [SingleDisplay] FROM [Categories] WHERE [ID] = ") + QString::number(source.ID())));
    }
    if (error.ok())
        error = target.SetDescription(source.Description());
    if (error.ok())
        error = CopySubjects(source, target);
    if (error.ok())
        error = CopyColumns(source, target);
    if (error.ok())
        error = transaction.Commit();
    return error;
}

} // namespace

DbError CopyCategory(Category& source, Category& target, bool copyNameAndTitle)
{
    if (!source.database() || !target.database())
        return {DbErrorNumber::NotOpen, QStringLiteral("The category belongs to no open catalog.")};
    const DbError error = CopyInto(source, target, copyNameAndTitle);
    // The columns changed, or the rollback undid a rename that the cached name and title took over already.
    if (!error.ok())
        target.LoadValues();
    target.ForgetColumns();
    return error;
}

} // namespace modDBCreation
