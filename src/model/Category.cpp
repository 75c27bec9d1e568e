#include "model/Category.h"

#include "app/clsCatalog.h"
#include "exchange/CategoryTemplate.h"
#include "model/Categories.h"
#include "model/Subject.h"
#include "platform/Database.h"
#include "platform/JetSql.h"
#include "storage/modBinaryField.h"
#include "storage/modDBOperations.h"

namespace
{

QString Quoted(QString text)
{
    text.replace(QLatin1Char('\''), QLatin1String("''"));
    return text;
}

// Yes/No values come back from lookups as True/False; older rows may hold numbers.
bool ToBool(const QString& text)
{
    if (text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    bool ok = false;
    const double number = text.toDouble(&ok);
    return ok && number != 0;
}

// Text written into a 255-character field is cut to its first 255 characters.
QString Text255(const QString& text)
{
    return text.left(255);
}

} // namespace

Category::Category(int id, Database* db) : m_id(id), m_db(db) {}

QString Category::Lookup(const QString& field, const QString& defaultValue, bool emptyIsDefault) const
{
    return modDBOperations::QueryValue(m_db,
                                       QStringLiteral("SELECT ") + JetSql::Bracket(field) +
                                           QStringLiteral(" FROM [Categories] WHERE [ID] = ") + QString::number(m_id),
                                       defaultValue, emptyIsDefault);
}

DbError Category::Update(const QString& assignment) const
{
    if (!m_db)
        return {DbErrorNumber::NotOpen, QStringLiteral("The category belongs to no open catalog.")};
    const Result<int> done = m_db->Execute(QStringLiteral("UPDATE [Categories] SET ") + assignment +
                                           QStringLiteral(" WHERE [ID] = ") + QString::number(m_id));
    return done ? DbError{} : done.error();
}

DbError Category::UpdateText(const QString& field, const QString& text) const
{
    return Update(JetSql::Bracket(field) + QStringLiteral(" = '") + Quoted(Text255(text)) + QLatin1Char('\''));
}

DbError Category::SetName(const QString& name)
{
    if (DbError error = UpdateText(QStringLiteral("Name"), name); !error.ok())
        return error;
    m_name = Text255(name);
    return {};
}

DbError Category::SetTitleColumn(const QString& name)
{
    // The column carries the category's record of its title along with the field's new name.
    if (clsColumn* column = Columns().Item(m_titleColumn)) {
        if (!column->SetName(name))
            return {DbErrorNumber::ItemNotFound, QStringLiteral("The title column could not be renamed.")};
        return {};
    }
    if (DbError error = UpdateText(QStringLiteral("TitleColumn"), name); !error.ok())
        return error;
    m_titleColumn = Text255(name);
    return {};
}

QString Category::Description() const
{
    return Lookup(QStringLiteral("Description"));
}
DbError Category::SetDescription(const QString& text)
{
    return UpdateText(QStringLiteral("Description"), text);
}

QString Category::SingleDisplay() const
{
    return Lookup(QStringLiteral("SingleDisplay"), m_name, true);
}
DbError Category::SetSingleDisplay(const QString& text)
{
    return UpdateText(QStringLiteral("SingleDisplay"), text);
}

int Category::Parent() const
{
    return Lookup(QStringLiteral("Parent"), QStringLiteral("0"), true).toInt();
}

DbError Category::SetParent(int parentId)
{
    // Walk up from the new parent: meeting this category means the parent is one of its descendants.
    QSet<int> seen;
    for (int ancestor = parentId; ancestor != 0 && !seen.contains(ancestor);) {
        if (ancestor == m_id)
            return {DbErrorNumber::DataTypeMismatch,
                    QStringLiteral("A category cannot behave as a sub category of itself or of one of its own sub "
                                   "categories.")};
        seen.insert(ancestor);
        ancestor = modDBOperations::QueryValue(m_db,
                                               QStringLiteral("SELECT [Parent] FROM [Categories] WHERE [ID] = ") +
                                                   QString::number(ancestor),
                                               QStringLiteral("0"), true)
                       .toInt();
    }
    if (DbError error = StoreParent(parentId); !error.ok())
        return error;
    Q_EMIT Catalog().CategoryChanged(m_id);
    return {};
}

DbError Category::StoreParent(int parentId)
{
    if (!m_db)
        return {DbErrorNumber::NotOpen, QStringLiteral("The category belongs to no open catalog.")};
    Transaction transaction(*m_db);
    if (!transaction.error().ok())
        return transaction.error();
    if (DbError error = Update(QStringLiteral("[Parent] = ") + QString::number(parentId)); !error.ok())
        return error;
    const Result<int> items =
        m_db->Execute(QStringLiteral("UPDATE ") + JetSql::Bracket(DBName()) + QStringLiteral(" SET [ParentID] = 0"));
    if (!items)
        return items.error();
    return transaction.Commit();
}

bool Category::DrawFromParent() const
{
    return ToBool(Lookup(QStringLiteral("DrawFromParent"), QStringLiteral("0"), true));
}

DbError Category::SetDrawFromParent(bool on)
{
    return Update(QStringLiteral("[DrawFromParent] = ") + (on ? QStringLiteral("True") : QStringLiteral("False")));
}

bool Category::TreeHidden() const
{
    return ToBool(Lookup(QStringLiteral("Hidden"), QStringLiteral("0"), true));
}

DbError Category::SetTreeHidden(bool hidden)
{
    if (DbError error =
            Update(QStringLiteral("[Hidden] = ") + (hidden ? QStringLiteral("True") : QStringLiteral("False")));
        !error.ok())
        return error;
    Q_EMIT Catalog().CategoryChanged(m_id);
    return {};
}

QString Category::DefaultMedia() const
{
    return Lookup(QStringLiteral("DefaultMedia"));
}
DbError Category::SetDefaultMedia(const QString& columnName)
{
    return UpdateText(QStringLiteral("DefaultMedia"), columnName);
}
QString Category::DefaultMemo() const
{
    return Lookup(QStringLiteral("DefaultMemo"));
}
DbError Category::SetDefaultMemo(const QString& columnName)
{
    return UpdateText(QStringLiteral("DefaultMemo"), columnName);
}

Category* Category::DrawCategory()
{
    if (DrawFromParent() && IsChild())
        if (Category* parent = Catalog().categories().Item(Parent()))
            return parent;
    return this;
}

QString Category::ImageMain() const
{
    switch (m_type) {
    case People:
        return QStringLiteral("Person Color");
    case Relational:
        return QStringLiteral("Relational");
    default:
        return QStringLiteral("Folder 256");
    }
}

QString Category::ImageMainSelected() const
{
    switch (m_type) {
    case People:
        return QStringLiteral("Person Color");
    case Relational:
        return QStringLiteral("Relational");
    default:
        return QStringLiteral("Open Folder");
    }
}

Subject Category::RootSubject() const
{
    return Subject(DBName());
}

clsColumns& Category::Columns()
{
    if (!m_columns.category())
        static_cast<void>(m_columns.SetCategory(this)); // Reset below meets the same failure and says so
    // Columns that cannot be read leave the collection empty: the lists show no columns rather than stop.
    if (m_columns.Count() == 0)
        static_cast<void>(m_columns.Reset());
    return m_columns;
}

clsColumns Category::EditableColumns()
{
    clsColumns editable;
    // Columns() below has made the [Columns] table already, or met and passed over the same failure.
    static_cast<void>(editable.SetCategory(this));
    for (const clsColumns::Ptr& column : Columns())
        if (!column->IsIDField())
            editable.AddByCol(column);
    return editable;
}

Categories Category::ChildList() const
{
    Categories children;
    for (const auto& category : Catalog().categories()) {
        if (category->ID() == m_id || category->CType() == Relational)
            continue;
        if (IsParentOf(category->ID()))
            children.Add(category->ID(), m_db);
    }
    return children;
}

void Category::LoadValues()
{
    // A [Columns] table that cannot be made shows again, and is reported, when the columns are read.
    static_cast<void>(m_columns.SetCategory(this));
    m_name = Lookup(QStringLiteral("Name"));
    m_type = Lookup(QStringLiteral("Type"), QStringLiteral("0")).toInt();
    m_titleColumn = Lookup(QStringLiteral("TitleColumn"));
}

Result<QByteArray> Category::StoredIcon() const
{
    if (!m_db)
        return DbError{DbErrorNumber::NotOpen, QStringLiteral("The category belongs to no open catalog.")};
    Result<std::unique_ptr<Recordset>> opened = m_db->OpenRecordset(
        QStringLiteral("SELECT [BinImageMain] FROM [Categories] WHERE [ID] = ") + QString::number(m_id),
        RecordsetType::Snapshot, true);
    if (!opened)
        return opened.error();
    const Recordset& rs = *opened.value();
    if (rs.Eof())
        return DbError{DbErrorNumber::NoCurrentRecord, QStringLiteral("The category %1 has no row.").arg(m_id)};
    return modBinaryField::ReadStoredFile(rs, 0);
}

DbError Category::SetIconFile(const QString& filePath)
{
    if (!m_db)
        return {DbErrorNumber::NotOpen, QStringLiteral("The category belongs to no open catalog.")};
    Result<std::unique_ptr<Recordset>> opened = m_db->OpenRecordset(
        QStringLiteral("SELECT [BinImageMain] FROM [Categories] WHERE [ID] = ") + QString::number(m_id),
        RecordsetType::Dynaset);
    if (!opened)
        return opened.error();
    Recordset& rs = *opened.value();
    if (rs.Eof())
        return {DbErrorNumber::NoCurrentRecord, QStringLiteral("The category %1 has no row.").arg(m_id)};
    // The stored icon replaces the one before: appending to a field that holds a file would join them.
    if (DbError error = rs.Edit(); !error.ok())
        return error;
    DbError error = rs.SetValue(0, QVariant());
    if (error.ok())
        error = modBinaryField::StoreFileInField(rs, 0, filePath);
    if (!error.ok()) {
        rs.CancelUpdate();
        return error;
    }
    if (error = rs.Update(); !error.ok())
        return error;
    Q_EMIT Catalog().CategoryPictureChanged(m_id);
    return {};
}

bool Category::IsParentOf(int categoryId) const
{
    return modDBOperations::QueryValue(
               m_db, QStringLiteral("SELECT [Parent] FROM [Categories] WHERE [ID] = ") + QString::number(categoryId),
               QStringLiteral("0"), true)
               .toInt() == m_id;
}

DbError Category::ResetColumns()
{
    if (!m_columns.category())
        if (DbError error = m_columns.SetCategory(this); !error.ok())
            return error;
    return m_columns.Reset();
}

DbError Category::Export(const QString& path)
{
    return CategoryTemplate::Write(*this, path);
}

Result<TableDef> Category::DataTable() const
{
    if (!m_db)
        return DbError{DbErrorNumber::NotOpen, QStringLiteral("No catalog is open.")};
    return m_db->Table(DBName());
}

QList<QPair<int, QString>> Category::FillListSubjects() const
{
    QList<QPair<int, QString>> list{{0, QString()}};
    AppendSubjects(QStringLiteral("([Type] = 0 OR [Type] IS NULL)"), &list);
    return list;
}

QList<QPair<int, QString>> Category::QuerySubjectNames() const
{
    QList<QPair<int, QString>> list;
    AppendSubjects(QStringLiteral("[Type] <> 0"), &list);
    return list;
}

void Category::AppendSubjects(const QString& typeCondition, QList<QPair<int, QString>>* list) const
{
    if (!m_db)
        return;
    Result<std::unique_ptr<Recordset>> rows =
        m_db->OpenRecordset(QStringLiteral("SELECT [ID],[Subject] FROM [Tree] WHERE [CID] = ") + QString::number(m_id) +
                                QStringLiteral(" AND ") + typeCondition + QStringLiteral(" ORDER BY [Subject]"),
                            RecordsetType::ForwardOnly, true);
    if (!rows)
        return;
    // A read that stops part way gives the subjects read so far.
    DbError moved;
    for (Recordset& rs = *rows.value(); moved.ok() && !rs.Eof(); moved = rs.MoveNext())
        list->append({rs.Value(0).toInt(), rs.Value(1).toString()});
}
