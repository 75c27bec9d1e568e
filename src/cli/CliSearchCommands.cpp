#include "cli/CliCommand.h"

#include "app/clsCatalog.h"
#include "search/QuickSearch.h"
#include "search/ReplaceValues.h"
#include "search/SearchIndex.h"

namespace
{

// Opened for writing: a catalog without its quick-search index gets it here, as in the program.
int Search(CliContext& c)
{
    if (c.args.size() != 3)
        return c.Fail(QStringLiteral("Give the catalog and one search text (in quotes when it has spaces)."));
    if (!c.OpenCatalog(c.args.value(1)))
        return 1;
    const QString text = c.args.value(2);
    if (QuickSearch::SearchWord(text).isEmpty())
        return c.Fail(QStringLiteral("The search text is empty."));
    // The index catches up with the items changed since it last did, as the program does while idle.
    if (DbError error = SearchIndex::CatchUpAll(*Catalog().database()); !error.ok())
        return c.Fail(error);
    const Result<QList<QuickSearch::Hit>> hits = QuickSearch::Run(Catalog().categories(), text);
    if (!hits)
        return c.Fail(hits.error());
    for (const QuickSearch::Hit& hit : *hits) {
        Category* category = Catalog().categories().Item(hit.categoryId);
        c.out << category->Name() << '\t' << hit.itemId << '\t' << QuickSearch::Details(*category, hit.itemId).title
              << '\n';
    }
    c.out.flush();
    return 0;
}

int Replace(CliContext& c)
{
    if (c.args.size() != 6)
        return c.Fail(QStringLiteral("Give the catalog, the category, the column, the text to find and its "
                                     "replacement."));
    if (!c.OpenCatalog(c.args.value(1)))
        return 1;
    Category* category = FindCategory(c, c.args.value(2));
    if (!category)
        return 1;
    if (category->CType() == Category::Relational)
        return c.Fail(QStringLiteral("The Relational category holds no text to replace."));
    if (c.args.value(4).isEmpty())
        return c.Fail(QStringLiteral("The text to find is empty."));
    const Result<int> changed =
        SearchAndReplace::ReplaceValues(c.args.value(4), *category, c.args.value(3), c.args.value(5));
    if (!changed)
        return c.Fail(changed.error());
    c.out << *changed << '\n';
    c.out.flush();
    return 0;
}

} // namespace

const std::vector<CliCommand>& SearchCommands()
{
    static const std::vector<CliCommand> commands = {
        {"search", 3, Search,
         "search PATH TEXT        the items of every category holding TEXT in a searchable column, letter\n"
         "                        case ignored: category, item ID and title, tab-separated, by category"},
        {"replace", 6, Replace,
         "replace PATH CATEGORY COLUMN FIND REPLACE\n"
         "                        replace FIND (letter case ignored) by REPLACE in a text column of every\n"
         "                        item of the category, all or nothing; prints how many items changed"},
    };
    return commands;
}
