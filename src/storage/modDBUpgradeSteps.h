#pragma once
#include "platform/Database.h"

#include <QStringList>

// The steps that bring an older catalog layout one data version further, each on an open database, named by
// the version it leaves. Each expects exactly the layout of the version before it.
namespace modDBUpgrade
{

// Every table whose property "Category" reads true, in the order of the table list: the category tables of
// the layouts before version 11, named after their categories.
QStringList LegacyCategoryTables(Database& db);

DbError RebuildTree(Database& db);          // 5 to 6: [Tree] from one column per path level to one parent ID
DbError ConvertQueries(Database& db);       // 6 to 7: saved queries become query subjects
DbError AddDateColumns(Database& db);       // 7 to 8: Created and Modified in every category table
DbError ConvertMediaColumns(Database& db);  // 8 to 9: file paths of Media columns become the stored files
DbError AddTreeGroups(Database& db);        // 9 to 10
DbError BuildCategoriesTable(Database& db); // 10 to 11: [Categories], and data tables named "ktbl" + ID
DbError AddColumnsTable(Database& db);      // 11 to 12

} // namespace modDBUpgrade
