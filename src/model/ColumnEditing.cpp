#include "model/ColumnEditing.h"

#include "app/clsCatalog.h"
#include "model/Category.h"
#include "platform/Database.h"
#include "platform/SchemaSql.h"
#include "storage/modDBOperations.h"

#include <algorithm>

namespace ColumnEditing
{
namespace
{

const QString NotApplicable = QStringLiteral("NA");

bool IsTitle(const Category& category, const QString& name)
{
    return name.compare(category.TitleColumn(), Qt::CaseInsensitive) == 0;
}

bool HasField(const Category& category, const QString& name)
{
    const Result<TableDef> table = category.DataTable();
    return table && table->field(name);
}

bool HasSpecialty(int columnType)
{
    return columnType == clsColumn::PlainText || columnType == clsColumn::People ||
           columnType == clsColumn::AutoComplete || columnType == clsColumn::InternetFile ||
           columnType == clsColumn::DateSelection;
}

} // namespace

const QList<Specialty>& Specialties()
{
    static const QList<Specialty> list = {
        {QString(), QStringLiteral("None"), 1},
        {clsColumn::People, QStringLiteral("People Selection"), 3},
        {clsColumn::AutoComplete, QStringLiteral("Auto-Complete/Selection"), 6},
        {clsColumn::InternetFile, QStringLiteral("Internet"), 4},
        {clsColumn::DateSelection, QStringLiteral("Date Selection"), 2},
        {NotApplicable, QStringLiteral("Not Applicable"), 5},
    };
    return list;
}

QVariant SpecialtyOf(int columnType)
{
    if (columnType == clsColumn::PlainText)
        return QString();
    if (HasSpecialty(columnType))
        return columnType;
    return NotApplicable;
}

QList<Specialty> SpecialtiesOffered(int columnType)
{
    QList<Specialty> offered = Specialties();
    if (HasSpecialty(columnType))
        offered.removeLast();
    else
        offered = {offered.last()};
    return offered;
}

Verdict CheckRename(const Category& category, const QString& oldName, const QString& newName)
{
    if (clsColumn::IsRequiredName(oldName, category))
        return {false,
                QStringLiteral("This particular column is required by Kestrowan and cannot be edited or deleted.")};
    if (newName.compare(oldName, Qt::CaseInsensitive) == 0)
        return {false, QString()};
    if (newName.isEmpty())
        return {false, QStringLiteral("Please enter a value for the column's name.")};
    if (HasField(category, newName))
        return {false, QStringLiteral("A column with this name already exists, please choose a different name.")};
    // A fixed field's name would clash with the field every category gets later, or hide what it means.
    if (Catalog().IsIDField(newName))
        return {false, QStringLiteral("'%1' is the name of a field every category keeps for itself; please choose a "
                                      "different name.")
                           .arg(newName)};
    if (SchemaSql::IsRowIdName(newName))
        return {false, SchemaSql::RowIdNameRefusal(newName)};
    return {};
}

Verdict CheckHidden(const Category& category, const QString& columnName, bool hidden)
{
    if (hidden && IsTitle(category, columnName))
        return {false, QStringLiteral("The main title column must remain visible.")};
    return {};
}

Verdict CheckNewColumn(const Category& category, const QString& name)
{
    if (HasField(category, name))
        return {false, QStringLiteral("A column with this name already exists.")};
    if (name.isEmpty())
        return {false, QStringLiteral("Please type a name for the new column.")};
    if (Catalog().IsIDField(name))
        return {false, QStringLiteral("'%1' is the name of a field every category keeps for itself; please choose a "
                                      "different name.")
                           .arg(name)};
    if (SchemaSql::IsRowIdName(name))
        return {false, SchemaSql::RowIdNameRefusal(name)};
    return {};
}

clsColumns Ordered(Category& category)
{
    const clsColumns editable = category.EditableColumns();
    std::vector<clsColumns::Ptr> title, others;
    for (const clsColumns::Ptr& column : editable)
        (IsTitle(category, column->Name()) ? title : others).push_back(column);
    // A column never moved keeps its place in the table's field order among those after the title.
    std::vector<std::pair<int, clsColumns::Ptr>> keyed;
    for (size_t i = 0; i < others.size(); ++i)
        keyed.emplace_back(others[i]->Position() > 0 ? others[i]->Position() : int(i) + 1, others[i]);
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    clsColumns ordered;
    static_cast<void>(ordered.SetCategory(&category)); // the [Columns] table exists: the columns were read
    for (const clsColumns::Ptr& column : title)
        ordered.AddByCol(column);
    for (const auto& entry : keyed)
        ordered.AddByCol(entry.second);
    return ordered;
}

bool IsMovable(const Category& category, const QString& columnName)
{
    return !IsTitle(category, columnName) && !clsColumn::IsRequiredName(columnName, category);
}

DbError SaveRecord(Category& category, const QString& columnName, const QString& newName, const QString& defaultValue,
                   const QVariant& specialty, bool hidden)
{
    clsColumn* column = category.Columns().Item(columnName);
    if (!column || !category.database())
        return {DbErrorNumber::ItemNotFound, QStringLiteral("The column '%1' is gone.").arg(columnName)};
    const QString failed = QStringLiteral("The column '%1' could not be changed.").arg(columnName);
    DbError error;
    {
        Transaction transaction(*category.database());
        error = transaction.error();
        if (error.ok() && newName != column->Name()) {
            if (IsTitle(category, column->Name()))
                error = category.SetTitleColumn(newName);
            else if (!column->SetName(newName))
                error = {DbErrorNumber::ItemNotFound, failed};
        }
        if (error.ok() && defaultValue != column->DefaultValue() && !column->SetDefaultValue(defaultValue))
            error = {DbErrorNumber::DataTypeMismatch, failed};
        if (error.ok() && specialty.toString() != NotApplicable) {
            const int type = specialty.toString().isEmpty() ? int(clsColumn::PlainText) : specialty.toInt();
            if (type != column->ColumnType())
                error = column->SetColumnType(type);
        }
        if (error.ok() && hidden != column->Hidden())
            error = column->SetHidden(hidden);
        if (error.ok())
            error = transaction.Commit();
    }
    // A rollback leaves the column objects ahead of the file; they are read again either way.
    if (!error.ok()) {
        category.LoadValues();
        static_cast<void>(category.ResetColumns()); // the error above is the one to report
    }
    return error;
}

DbError Move(Category& category, const QString& columnName, int delta)
{
    const clsColumns ordered = Ordered(category);
    std::vector<clsColumn*> others;
    for (const clsColumns::Ptr& column : ordered)
        if (!IsTitle(category, column->Name()))
            others.push_back(column.get());
    const auto at = std::find_if(others.begin(), others.end(), [&](const clsColumn* column) {
        return column->Name().compare(columnName, Qt::CaseInsensitive) == 0;
    });
    if (at == others.end() || !IsMovable(category, columnName))
        return {DbErrorNumber::ItemNotFound, QStringLiteral("The column '%1' cannot be moved.").arg(columnName)};
    const auto to = at + delta;
    if (to < others.begin() || to >= others.end())
        return {}; // already first or last
    std::iter_swap(at, to);
    Transaction transaction(*category.database());
    if (!transaction.error().ok())
        return transaction.error();
    for (size_t i = 0; i < others.size(); ++i)
        if (DbError error = others[i]->SetPosition(int(i) + 1); !error.ok()) {
            static_cast<void>(category.ResetColumns()); // back to what the file holds; the error is reported
            return error;
        }
    return transaction.Commit();
}

DbError AddColumn(Category& category, const QString& name, int columnType)
{
    if (const Verdict verdict = CheckNewColumn(category, name); !verdict.accepted)
        return {DbErrorNumber::FieldExists, verdict.message};
    if (!category.database())
        return {DbErrorNumber::NotOpen, QStringLiteral("The category belongs to no open catalog.")};
    // Not quiet: a column that cannot be added says so itself.
    if (!modDBOperations::AddField(*category.database(), category.DBName(), name, columnType, false, false, false, 0,
                                   &category))
        return {DbErrorNumber::FieldExists, QString()};
    return category.ResetColumns();
}

TypeDescription Describe(int columnType)
{
    static const QString textRange = QStringLiteral("255 characters");
    static const QString numbers = QStringLiteral("Highly recommended for fields requiring numerical sorting.");
    switch (columnType) {
    case clsColumn::PlainText:
        return {QStringLiteral("Plain Text"), textRange,
                QStringLiteral("Stores simple, plain text. Directly editable from any Item View."),
                QStringLiteral("The most common type of column.")};
    case clsColumn::People:
        return {QStringLiteral("People"), textRange,
                QStringLiteral("Similar to the auto-complete column type, however this column draws values from the "
                               "'People' category. Values entered into this type of column will automatically be "
                               "added to the 'People' category."),
                QString()};
    case clsColumn::AutoComplete:
        return {QStringLiteral("Auto-complete"), textRange,
                QStringLiteral("Stores simple, plain text. Looks up values currently in the database and fills them "
                               "in as you type similar text."),
                QStringLiteral("Useful when a column will have certain values that are frequently used (e.g. a "
                               "'Ratings' column)")};
    case clsColumn::Date:
        return {QStringLiteral("Date"), QStringLiteral("Any valid date"),
                QStringLiteral("Stores valid date information and displays it according to your computer's locale "
                               "settings (internationally aware). Editable from any Item View by typing directly or "
                               "using the drop down calendar."),
                QStringLiteral("If you require a column that displays year information only, then it is recommended "
                               "that you use the 'Plain Text' column type.")};
    case clsColumn::Currency:
        return {QStringLiteral("Currency"), QStringLiteral("15 digits to the right of decimal, 4 digits to the left"),
                QStringLiteral("Useful for calculations involving money or fixed-point calculations in which "
                               "accuracy is extremely important."),
                QString()};
    case clsColumn::Media:
        return {QStringLiteral("Media/Image"), QStringLiteral("Types listed below"),
                QStringLiteral("Stores images directly into the catalog.\r\n\r\nSupports the following media "
                               "types:\r\n\r\nBitmaps (.bmp;.dib)\r\nJPEG Images (.jpg)\r\nGIF Images "
                               "(.gif)\r\nMetafiles (.wmf;.emf)\r\nIcons (.ico;.cur)"),
                QString()};
    case clsColumn::Memo:
        return {QStringLiteral("Memo/Rich Text"), QStringLiteral("Unlimited storage capacity"),
                QStringLiteral("Stores text of varying color, font, and style. In addition, this column can store "
                               "any type of OLE object via drag drop. OLE objects may be anything from a Microsoft "
                               "Excel spreadsheet, to a Microsoft Word document, Adobe Photoshop graphic, etc."),
                QStringLiteral("A very flexible column type.")};
    case clsColumn::InternetFile:
        return {QStringLiteral("Internet/File"), textRange,
                QStringLiteral("Stores internet URLs, email addresses, or file paths. Provides access to open the "
                               "URL, email address, or file in the appropriate web browser, email client, or "
                               "program."),
                QStringLiteral("This field is rather flexible and can be used to open text files, images, "
                               "spreadsheets, documents, or any other variety of file on harddrive or internet.")};
    case clsColumn::Integer:
        return {QStringLiteral("Integer"), QStringLiteral("Values from -32,768 to 32,767 (no fractions)"), numbers,
                QString()};
    case clsColumn::LongInteger:
        return {QStringLiteral("Long Integer"),
                QStringLiteral("Values from -2,147,483,648 to 2,147,483,647 (no fractions)"), numbers, QString()};
    case clsColumn::DoublePrecision:
        return {QStringLiteral("Double-Precision Floating-Point"),
                QStringLiteral("-1.79769313486232E308 to -4.94065645841247E-324 for negative values; "
                               "4.94065645841247E-324 to 1.79769313486232E308 for positive values"),
                QStringLiteral("Stores extremely large numbers. Unlike the other numeric types, this column CAN "
                               "store fractions."),
                QString()};
    case clsColumn::Checkbox:
        return {QStringLiteral("Boolean"), QStringLiteral("True/False"),
                QStringLiteral("Displayed as a checkbox. Stores true/false type values"), QString()};
    default:
        return {};
    }
}

} // namespace ColumnEditing
