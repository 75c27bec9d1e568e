#include "cli/CliCommand.h"

#include "app/clsCatalog.h"
#include "exchange/CategoryTemplate.h"
#include "model/Category.h"
#include "model/Subject.h"
#include "model/clsColumn.h"
#include "model/clsQuery.h"
#include "platform/JetDate.h"
#include "platform/JetSql.h"
#include "platform/SchemaSql.h"
#include "publish/clsHTMLOutput.h"
#include "storage/modDBCreation.h"
#include "storage/modDBOperations.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace
{

using Context = CliContext;

// The query builder's limit, which the command line keeps too.
constexpr int MaxCriteria = 35;

const QString InvalidQueryMessage = QStringLiteral(
    "The query defined for this view is invalid. Please redefine the query in the subject's properties.");

// Names typed for columns (and title columns) take letters a to z, digits and spaces, up to 50 of them.
bool IsColumnName(const QString& name)
{
    static const QRegularExpression allowed(QStringLiteral("^[A-Za-z0-9 ]{1,50}$"));
    return allowed.match(name).hasMatch();
}

const QString ColumnNameRule = QStringLiteral(
    "A column name may hold only the letters a to z, the digits 0 to 9 and spaces, and at most 50 of them.");

// A column type code, or its caption in the new-column dialog's type tree.
int ColumnTypeOf(const QString& text)
{
    bool numeric = false;
    const int code = text.trimmed().toInt(&numeric);
    if (numeric)
        return code >= clsColumn::PlainText && code <= clsColumn::DateSelection ? code : 0;
    static const std::pair<const char*, int> captions[] = {
        {"Text", 1},          {"Plain Text", 1},        {"Auto-complete", 3}, {"People", 2},
        {"Internet/File", 8}, {"Memo/Rich Text", 7},    {"Date", 4},          {"Currency", 5},
        {"Media", 6},         {"Checkbox", 12},         {"Number", 9},        {"Integer", 9},
        {"Long Integer", 10}, {"Double Precision", 11},
    };
    for (const auto& [caption, type] : captions)
        if (text.trimmed().compare(QLatin1String(caption), Qt::CaseInsensitive) == 0)
            return type;
    return 0;
}

bool TableHasField(const Category& category, const QString& name, QString* realName = nullptr)
{
    const Result<TableDef> table = Catalog().database()->Table(category.DBName());
    const FieldDef* field = table ? table->field(name) : nullptr;
    if (field && realName)
        *realName = field->name;
    return field != nullptr;
}

int AddCategory(Context& c)
{
    QStringList args = c.args;
    QString templateFile;
    if (const qsizetype option = args.indexOf(QStringLiteral("--template")); option >= 0) {
        templateFile = args.value(option + 1);
        args.remove(option, qMin<qsizetype>(2, args.size() - option));
        if (templateFile.isEmpty())
            return c.Fail(QStringLiteral("--template needs a template file."));
    }
    const QString name = args.value(2);
    const QString title = args.size() > 3 ? args.value(3) : QStringLiteral("Title");
    if (args.size() < 3)
        return c.Fail(QStringLiteral("Missing arguments for 'add-category'."));
    // The template is read first: a file that offers nothing changes nothing.
    CategoryTemplate::Entry entry;
    if (!templateFile.isEmpty()) {
        const Result<QList<CategoryTemplate::Entry>> offered = CategoryTemplate::ReadFile(templateFile);
        if (!offered)
            return c.Fail(
                QStringLiteral("The template '%1' could not be read: %2").arg(templateFile, offered.error().message));
        if (offered->isEmpty())
            return c.Fail(QStringLiteral("The file '%1' holds no category template.").arg(templateFile));
        entry = offered->first();
    }
    if (!c.OpenCatalog(args.value(1)))
        return 1;
    if (name.trimmed().isEmpty())
        return c.Fail(QStringLiteral("Please enter a value for the category's name."));
    if (name.size() > 50)
        return c.Fail(QStringLiteral("A category name may have at most 50 characters."));
    for (const auto& category : Catalog().categories())
        if (category->Name().compare(name, Qt::CaseInsensitive) == 0)
            return c.Fail(QStringLiteral("A category with this name already exists."));
    if (title.trimmed().isEmpty())
        return c.Fail(QStringLiteral("Please enter a value for the title column's name."));
    if (!IsColumnName(title))
        return c.Fail(ColumnNameRule);
    if (Catalog().IsIDField(title))
        return c.Fail(QStringLiteral("'%1' is the name of a field every category keeps for itself; please choose a "
                                     "different name for the title column.")
                          .arg(title));
    if (SchemaSql::IsRowIdName(title))
        return c.Fail(SchemaSql::RowIdNameRefusal(title));
    const Result<int> id = templateFile.isEmpty()
                               ? modDBCreation::CreateCategory(*Catalog().database(), name, title, Category::Ordinary)
                               : CategoryTemplate::CreateCategory(*Catalog().database(), name, title, entry, false);
    if (!id)
        return c.Fail(QStringLiteral("The category could not be created: %1").arg(id.error().message));
    Catalog().categories().Add(*id, Catalog().database());
    c.out << *id << Qt::endl;
    return 0;
}

int AddColumn(Context& c)
{
    if (!c.OpenCatalog(c.args.value(1)))
        return 1;
    Category* category = FindCategory(c, c.args.value(2));
    if (!category)
        return 1;
    const QString name = c.args.value(3);
    const int type = ColumnTypeOf(c.args.value(4));
    if (type == 0)
        return c.Fail(QStringLiteral("'%1' is not a column type: give a code from 1 to 13 or one of Text, Plain Text, "
                                     "Auto-complete, People, Internet/File, Memo/Rich Text, Date, Currency, Media, "
                                     "Checkbox, Number, Integer, Long Integer, Double Precision.")
                          .arg(c.args.value(4)));
    // The new-column dialog's checks, in its order.
    if (TableHasField(*category, name))
        return c.Fail(QStringLiteral("A column with this name already exists."));
    if (name.isEmpty())
        return c.Fail(QStringLiteral("Please type a name for the new column."));
    if (!IsColumnName(name))
        return c.Fail(ColumnNameRule);
    if (Catalog().IsIDField(name))
        return c.Fail(QStringLiteral("'%1' is the name of a field every category keeps for itself; please choose a "
                                     "different name.")
                          .arg(name));
    if (SchemaSql::IsRowIdName(name))
        return c.Fail(SchemaSql::RowIdNameRefusal(name));
    // AddField reports its own failure.
    if (!modDBOperations::AddField(*Catalog().database(), category->DBName(), name, type, false, false, false, 0,
                                   category))
        return 1;
    // The column is in the file already; the list is read again only for this run, which ends here.
    static_cast<void>(category->ResetColumns());
    return 0;
}

int Columns(Context& c)
{
    if (!c.OpenCatalog(c.args.value(1), Database::OpenMode::ReadOnly))
        return 1;
    Category* category = FindCategory(c, c.args.value(2));
    if (!category)
        return 1;
    for (const auto& column : category->Columns())
        c.out << column->Name() << '\t' << column->ColumnType() << '\t' << column->Width() << '\t' << column->Position()
              << '\t' << (column->Hidden() ? "hidden" : "visible") << '\t'
              << (column->IsIDField() ? "system" : "editable") << '\t' << column->DefaultValue() << '\n';
    c.out.flush();
    return 0;
}

int AddSubject(Context& c)
{
    if (!c.OpenCatalog(c.args.value(1)))
        return 1;
    Category* category = FindCategory(c, c.args.value(2));
    if (!category)
        return 1;
    const Result<qint64> id = Subject::Create(*category, c.args.value(3), c.args.value(4));
    if (!id)
        return c.Fail(id.error().message);
    c.out << *id << Qt::endl;
    return 0;
}

// A subject of the open catalog by its key, with its category loaded; otherwise says why not.
bool FindSubject(Context& c, const QString& key, bool treeOnly, Subject* subject)
{
    *subject = Subject(key.trimmed());
    const bool exists = subject->IsCategory()
                            ? !treeOnly && subject->category()
                            : modDBOperations::QueryCount(QStringLiteral("SELECT COUNT(*) FROM [Tree] WHERE [ID] = ") +
                                                              QString::number(subject->TreeID()),
                                                          Catalog().database()) == 1;
    if (!exists || !subject->category()) {
        c.Fail(treeOnly ? QStringLiteral("No subject has the ID '%1'.").arg(key)
                        : QStringLiteral("No subject has the key '%1'.").arg(key));
        return false;
    }
    return true;
}

// The catalog named by the first argument, opened read-only, and the subject named by the second.
bool OpenSubjectToRead(Context& c, Subject* subject)
{
    return c.OpenCatalog(c.args.value(1), Database::OpenMode::ReadOnly) &&
           FindSubject(c, c.args.value(2), false, subject);
}

int SetCriteria(Context& c)
{
    if (!c.OpenCatalog(c.args.value(1)))
        return 1;
    Subject subject;
    if (!FindSubject(c, c.args.value(2), true, &subject))
        return 1;
    const QStringList criteria = c.args.mid(3);
    if (criteria.size() % 3 != 0)
        return c.Fail(QStringLiteral("Criteria come in threes: COLUMN CONDITION VALUE."));
    if (criteria.size() / 3 > MaxCriteria)
        return c.Fail(QStringLiteral("A maximum of only %1 search criteria are possible.").arg(MaxCriteria));

    clsQuery query = subject.Query();
    query.Clear();
    const Category& category = *subject.category();
    for (int i = 0; i < criteria.size(); i += 3) {
        QString column;
        if (!TableHasField(category, criteria.at(i), &column))
            return c.Fail(QStringLiteral("The category '%1' has no column '%2'.").arg(category.Name(), criteria.at(i)));
        bool numeric = false;
        const int condition = criteria.at(i + 1).trimmed().toInt(&numeric);
        if (!numeric || clsQueryItem::ConditionCaption(condition).isEmpty())
            return c.Fail(QStringLiteral("'%1' is not a condition: give 1 Contains, 2 Does Not Contain, 3 Begins With, "
                                         "4 Equals, 5 Does Not Begin With, 6 Does Not Equal, 7 Is Greater Than or "
                                         "8 Is Less Than.")
                              .arg(criteria.at(i + 1)));
        const QString value = criteria.at(i + 2);
        if (value.contains(QLatin1Char('\r')) || value.contains(QLatin1Char('\n')) || value.contains(QLatin1Char('\t')))
            return c.Fail(QStringLiteral("A criterion's value cannot hold tabs or line breaks."));
        if (DbError error = clsQuery::CheckValue(value, Catalog().database()); !error.ok())
            return c.Fail(error);
        query.Add(column, condition, value);
    }
    if (query.Count() == 0) {
        if (DbError error = query.SetDefinable(false); !error.ok())
            return c.Fail(error);
        return 0;
    }
    if (DbError error = query.SetDefinable(true); !error.ok())
        return c.Fail(error);
    if (DbError error = query.WriteData(); !error.ok())
        return c.Fail(error);
    return 0;
}

// The item view's rows of a subject, in the order `list` prints them: by title, equal titles in the order
// they were added. Empty after saying why when the subject's query cannot run.
QString SubjectRowsSql(Context& c, Subject& subject, const QString& fields)
{
    Category& category = *subject.category();
    clsQuery query = subject.Query();
    if (!query.Valid()) {
        c.Fail(InvalidQueryMessage);
        return QString();
    }
    QString sql = QStringLiteral("SELECT ") + fields + QStringLiteral(" FROM ") + query.SQLString(false);
    QStringList order;
    if (TableHasField(category, category.TitleColumn()))
        order << JetSql::Bracket(category.TitleColumn());
    if (TableHasField(category, QStringLiteral("ID")))
        order << QStringLiteral("[ID]"); // equal titles keep the order they were added in
    if (!order.isEmpty())
        sql += QStringLiteral(" ORDER BY ") + order.join(QLatin1Char(','));
    return sql;
}

int List(Context& c)
{
    Subject subject;
    if (!OpenSubjectToRead(c, &subject))
        return 1;
    Category& category = *subject.category();

    // The item view's record source: every viewable column, system fields included, in column order.
    QStringList names, selected;
    for (const auto& column : category.Columns())
        if (column->IsViewable()) {
            names << column->Name();
            selected << JetSql::Bracket(column->Name());
        }
    if (names.isEmpty())
        return c.Fail(QStringLiteral("The category '%1' has no columns to show.").arg(category.Name()));
    const QString sql = SubjectRowsSql(c, subject, selected.join(QLatin1Char(',')));
    if (sql.isEmpty())
        return 1;
    Result<std::unique_ptr<Recordset>> rows =
        Catalog().database()->OpenRecordset(sql, RecordsetType::ForwardOnly, true);
    if (!rows)
        return c.Fail(InvalidQueryMessage);
    return c.PrintRows(*rows.value(), names);
}

int Publish(Context& c)
{
    int layout = -1;
    QString target;
    const QStringList options = c.args.mid(3);
    for (int i = 0; i < options.size(); ++i) {
        const QString& option = options.at(i);
        if (option == QLatin1String("--layout") && i + 1 < options.size()) {
            bool numeric = false;
            layout = options.at(++i).toInt(&numeric);
            if (!numeric || layout < clsHTMLOutput::StandardHorizontalList || layout > clsHTMLOutput::IndividualEntry)
                return c.Fail(QStringLiteral("'%1' is not a layout: give 0 (Standard Horizontal List), 1 (Title "
                                             "List) or 2 (Individual Entry).")
                                  .arg(options.at(i)));
        } else if (option == QLatin1String("-o") && i + 1 < options.size()) {
            target = options.at(++i);
        } else {
            return c.Fail(QStringLiteral("Unknown option '%1': publish takes --layout 0|1|2 and -o FILE.").arg(option));
        }
    }
    Subject subject;
    if (!OpenSubjectToRead(c, &subject))
        return 1;
    Category& category = *subject.category();
    const QString sql = SubjectRowsSql(c, subject, QStringLiteral("*"));
    if (sql.isEmpty())
        return 1;
    Result<std::unique_ptr<Recordset>> opened =
        Catalog().database()->OpenRecordset(sql, RecordsetType::ForwardOnly, true);
    if (!opened)
        return c.Fail(InvalidQueryMessage);
    Recordset& rows = **opened;
    if (rows.Eof())
        return c.Fail(QStringLiteral("The subject has no items: there is nothing to publish."));

    // Without -o the page goes to standard output, by way of a file of its own that is removed afterwards.
    QTemporaryDir scratch;
    const QString path = target.isEmpty() ? scratch.filePath(QStringLiteral("catalog.htm")) : target;
    if (target.isEmpty() && !scratch.isValid())
        return c.Fail(QStringLiteral("No temporary folder for the page: %1").arg(scratch.errorString()));
    clsHTMLOutput output;
    if (layout >= 0)
        output.SetBodyType(layout);
    output.SetOutputPath(path);
    if (DbError error = output.Begin(category); !error.ok())
        return c.Fail(error.message);
    // A row that cannot be read fails the run rather than give a shorter page; the old file stays.
    while (!rows.Eof()) {
        if (DbError error = output.AddRecord(rows); !error.ok())
            return c.Fail(error);
        if (DbError error = rows.MoveNext(); !error.ok())
            return c.Fail(error);
    }
    const Result<QString> page = output.Finish();
    if (!page)
        return c.Fail(page.error().message);
    if (target.isEmpty()) {
        QFile file(*page);
        if (!file.open(QIODevice::ReadOnly))
            return c.Fail(QStringLiteral("The page could not be read back: %1").arg(file.errorString()));
        c.out << QString::fromUtf8(file.readAll());
        c.out.flush();
    }
    return 0;
}

} // namespace

Category* FindCategory(CliContext& c, const QString& text)
{
    Categories& categories = Catalog().categories();
    bool numeric = false;
    const int id = text.trimmed().toInt(&numeric);
    if (numeric)
        if (Category* category = categories.Item(id))
            return category;
    for (const auto& category : categories)
        if (category->Name().compare(text, Qt::CaseInsensitive) == 0)
            return category.get();
    c.Fail(QStringLiteral("No category has the ID or name '%1'.").arg(text));
    return nullptr;
}

const std::vector<CliCommand>& ModelCommands()
{
    static const std::vector<CliCommand> commands = {
        {"add-category", 3, AddCategory,
         "add-category PATH NAME [TITLE-COLUMN] [--template FILE.kpf]\n"
         "                        add a category (title column \"Title\" unless given), with the pictures,\n"
         "                        description, subjects and columns of the template; prints its ID"},
        {"add-column", 5, AddColumn,
         "add-column PATH CATEGORY NAME TYPE\n"
         "                        add a column; TYPE is a code 1-13 or a type name (Plain Text, People,\n"
         "                        Auto-complete, Internet/File, Memo/Rich Text, Date, Currency, Media,\n"
         "                        Checkbox, Integer, Long Integer, Double Precision)"},
        {"columns", 3, Columns,
         "columns PATH CATEGORY   the category's columns: name, type code, width, position, hidden,\n"
         "                        editable or system, default value (tab-separated)"},
        {"add-subject", 4, AddSubject,
         "add-subject PATH CATEGORY NAME [PARENT-SUBJECT-ID]\n"
         "                        add a subject to the category (under the parent subject); prints its ID"},
        {"set-criteria", 3, SetCriteria,
         "set-criteria PATH SUBJECT-ID [COLUMN CONDITION VALUE]...\n"
         "                        make the subject a query subject with these criteria (conditions 1-8:\n"
         "                        Contains, Does Not Contain, Begins With, Equals, Does Not Begin With,\n"
         "                        Does Not Equal, Is Greater Than, Is Less Than); none makes it plain again"},
        {"list", 3, List,
         "list PATH SUBJECT-KEY   the items the item view shows for the subject (a subject ID, or \"ktbl\"\n"
         "                        and a category ID for the whole category), by title (tab-separated)"},
        {"publish", 3, Publish,
         "publish PATH SUBJECT-KEY [--layout 0|1|2] [-o FILE]\n"
         "                        the HTML page of the subject's items, in the order of list: layout 0\n"
         "                        Standard Horizontal List, 1 Title List, 2 Individual Entry (the publishing\n"
         "                        setting unless given); to FILE, or to standard output"},
    };
    return commands;
}
