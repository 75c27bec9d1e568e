#pragma once
#include "platform/DbError.h"
#include "platform/Result.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class Category;
class Database;

// Category templates ("plugins"): small catalog-format files (".kpf") that carry one category's definition
// (pictures, singular display name, description, subjects and columns) but no items. A template file holds
// the tables [Columns], [Categories] and [Tree] and one data table "ktbl" + ID; each category of Type 0 in it
// is offered as one template.
namespace CategoryTemplate
{

// One offered template: a category of a template file.
struct Entry {
    QString name;
    int id = 0; // the category's ID inside the template file
    QString filePath;
    QString description;
    QString DBName() const { return QStringLiteral("ktbl") + QString::number(id); }
};

// The folders searched, in order: those installed with the program (read-only: beside the program, and the
// build tree's while it runs from there), then the user's own (UserFolder).
QStringList Folders();
// The user's own template folder in their data folder; made when missing. "Create Plugin" proposes it.
QString UserFolder();
// Tests list their own folders only; an empty list goes back to the usual ones.
void SetFoldersForTesting(const QStringList& folders);

// A template comes from anywhere, so reading one is bounded: past this many SQLite steps (many times what the
// largest template the program makes needs) the file is refused, whatever a view or query in it would do.
constexpr qint64 DefaultReadBudget = 20'000'000;
// Tests give a smaller budget, so that a file that never ends is refused sooner; 0 goes back to the default.
void SetReadBudgetForTesting(qint64 steps);

// The templates of one file, in the order of their IDs. A file that is password protected (a catalog used as a
// template) is read only after its password was given.
Result<QList<Entry>> ReadFile(const QString& path);
// Every template of every folder, by folder and file name. A file that cannot be read is left out; the
// first such failure is given in error (none when every file was read), with the file named.
QList<Entry> List(DbError* error = nullptr);

// Writes the category as a template file at path, replacing what is there only once the new file is whole.
// Only ordinary categories: the People and Relational categories are in every catalog already.
DbError Write(Category& category, const QString& path);

// Copies the template's category into the category to, in to's own catalog file: with useAll also its name
// and title column name. All or nothing.
DbError Import(const Entry& entry, Category& to, bool useAll);

// Creates a new ordinary category named name with the title column title and imports the template into it,
// in one transaction of db: nothing is left of it on failure. With useAll the template's name and title
// column replace the ones given. Returns the new category's ID; the caller adds it to its collection.
Result<int> CreateCategory(Database& db, const QString& name, const QString& title, const Entry& entry, bool useAll);

// A new catalog at path holding one category per template, IDs 3, 4, ... in the order given, each with the
// template's name and title column. The file appears whole or not at all. progress is told each template
// before it is imported.
DbError CreateCatalog(const QString& path, const QList<Entry>& templates,
                      const std::function<void(const Entry&)>& progress = {});

} // namespace CategoryTemplate
