#include "cli/CliCommand.h"

#include "app/clsCatalog.h"
#include "exchange/CategoryTemplate.h"
#include "model/Category.h"

#include <QFileInfo>

namespace
{

using Context = CliContext;

int ExportTemplate(Context& c)
{
    QString file = c.args.value(3);
    if (QFileInfo(file).suffix().compare(QLatin1String("kpf"), Qt::CaseInsensitive) != 0)
        file += QStringLiteral(".kpf");
    // As the save dialog does: a file with something in it is never written over.
    if (QFileInfo(file).exists() && QFileInfo(file).size() > 0)
        return c.Fail(QStringLiteral("The file '%1' already exists, please choose another name.").arg(file));
    // Writing a template only reads the catalog.
    if (!c.OpenCatalog(c.args.value(1), Database::OpenMode::ReadOnly))
        return 1;
    Category* category = FindCategory(c, c.args.value(2));
    if (!category)
        return 1;
    if (DbError error = category->Export(file); !error.ok())
        return c.Fail(QStringLiteral("The template '%1' could not be written: %2").arg(file, error.message));
    return 0;
}

// Tabs and line breaks would split a description over columns and lines of the listing.
QString OneLine(QString text)
{
    for (QChar& ch : text)
        if (ch == QLatin1Char('\t') || ch == QLatin1Char('\r') || ch == QLatin1Char('\n'))
            ch = QLatin1Char(' ');
    return text;
}

int Templates(Context& c)
{
    DbError error;
    const QList<CategoryTemplate::Entry> entries = CategoryTemplate::List(&error);
    c.out << "File\tCategory\tDescription\n";
    for (const CategoryTemplate::Entry& entry : entries)
        c.out << entry.filePath << '\t' << entry.name << '\t' << OneLine(entry.description) << '\n';
    c.out.flush();
    if (!error.ok())
        return c.Fail(error.message);
    return 0;
}

} // namespace

const std::vector<CliCommand>& TemplateCommands()
{
    static const std::vector<CliCommand> commands = {
        {"export-template", 4, ExportTemplate,
         "export-template PATH CATEGORY FILE.kpf\n"
         "                        write the category as a template file: pictures, description, subjects\n"
         "                        and columns, no items"},
        {"templates", 1, Templates,
         "templates               the category templates the program offers: file, category, description\n"
         "                        (tab-separated)"},
    };
    return commands;
}
