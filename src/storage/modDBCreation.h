#pragma once
#include "platform/Database.h"

#include <QString>

#include <functional>

// Makes new catalog files, their system tables and their categories.
namespace modDBCreation
{

// Adds a [Categories] row and the category's data table; returns the new category ID.
Result<int> CreateCategory(Database& db, const QString& name, const QString& titleColumn, int type);
// A complete new catalog at path: system tables, the Relational and People categories, compacted. It is built
// under a hidden name beside path and renamed into place only when whole, so path holds a whole catalog or
// nothing; refuses a path that exists, also one that appears meanwhile. beforeRename runs just before the
// rename (an error stops the creation there). fill runs inside the creation's transaction, after the system
// tables and built-in categories are made (categories from templates, say): an error there makes nothing.
DbError CreateCatalogFile(const QString& path, const std::function<DbError()>& beforeRename = {},
                          const std::function<DbError(Database&)>& fill = {});

DbError CreateCatalogTable(Database& db);
DbError CreateCategoriesTable(Database& db);
DbError CreateTreeTable(Database& db);
// Does nothing when [Columns] exists.
DbError CreateColumnsTable(Database& db);
DbError CreateRelationalCategory(Database& db);
DbError CreatePeopleCategory(Database& db);

} // namespace modDBCreation
