#pragma once
#include "model/clsColumns.h"
#include "platform/DbError.h"
#include "platform/FieldDef.h"
#include "platform/Result.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>

class Categories;
class Database;
class Subject;

// One category of a catalog: a kind of record with its own data table ("ktbl" + ID), its own columns and
// its own subject tree. Only the name, the type and the title column are kept in memory; every other
// property is read from and written to its [Categories] row on each access, so the database is always the
// truth. Setters return the database's error of their statement.
class Category
{
public:
    enum Type { Ordinary = 0, People = 1, Relational = 2 };

    Category(int id, Database* db);
    Category(const Category&) = delete;
    Category& operator=(const Category&) = delete;

    int ID() const { return m_id; }
    Database* database() const { return m_db; }
    QString DBName() const { return QStringLiteral("ktbl") + QString::number(m_id); }
    // The definition of the category's data table; an error when the category has no open database.
    Result<TableDef> DataTable() const;

    QString Name() const { return m_name; }
    DbError SetName(const QString& name);
    int CType() const { return m_type; }
    QString TitleColumn() const { return m_titleColumn; }
    // Renames the title column's field (keeping its column settings) and records the new name. When the
    // field cannot be renamed the column reports it and the category keeps the old name.
    DbError SetTitleColumn(const QString& name);

    QString Description() const;
    DbError SetDescription(const QString& text);
    // The word for one item; the category's name when none is stored.
    QString SingleDisplay() const;
    DbError SetSingleDisplay(const QString& text);
    // The parent category's ID, 0 for none.
    int Parent() const;
    // Records the parent and makes every item of the category a top-level item, then announces the
    // change. A parent that is the category itself or one of its sub categories is refused: the tree could
    // not show the loop.
    DbError SetParent(int parentId);
    bool DrawFromParent() const;
    DbError SetDrawFromParent(bool on);
    // Whether the main subject view leaves the category out ("Visible in Subject View" inverted).
    bool TreeHidden() const;
    DbError SetTreeHidden(bool hidden);
    QString DefaultMedia() const;
    DbError SetDefaultMedia(const QString& columnName);
    QString DefaultMemo() const;
    DbError SetDefaultMemo(const QString& columnName);

    bool IsChild() const { return Parent() != 0; }
    // The category whose people and auto-complete values this one uses: its parent when it draws from
    // its parent, otherwise itself.
    Category* DrawCategory();
    // Icon names of the category's plain subjects, normal and selected.
    QString ImageMain() const;
    QString ImageMainSelected() const;
    // The category's root subject.
    Subject RootSubject() const;
    // The category's columns; filled on first use.
    clsColumns& Columns();
    // A new collection with the same column objects, leaving out the fixed fields.
    clsColumns EditableColumns();
    // Fresh categories for every category of the catalog that behaves as a sub category of this one,
    // the Relational category excepted.
    Categories ChildList() const;

    // Binds the columns and reads the cached values.
    void LoadValues();
    // The icon file stored as the category's picture, as its bytes; empty when none is stored.
    Result<QByteArray> StoredIcon() const;
    // Stores the file as the category's icon, replacing any stored before, and announces the new picture.
    DbError SetIconFile(const QString& filePath);
    bool IsParentOf(int categoryId) const;
    // Records the parent and makes every item of the category a top-level item, in one transaction,
    // without the loop check and without announcing it: for a caller that announces after its own
    // transaction.
    DbError StoreParent(int parentId);
    DbError ResetColumns();
    // Empties the column collection so that it is read again on next use.
    void ForgetColumns() { m_columns.Clear(); }
    // Writes the category as a category template file (its definition, subjects and columns, no items).
    DbError Export(const QString& path);
    // The category's plain subjects by name, after an entry for no subject: (0, "").
    QList<QPair<int, QString>> FillListSubjects() const;
    // The category's query subjects by name: items may still be filed under a subject made a query since.
    QList<QPair<int, QString>> QuerySubjectNames() const;

private:
    // Appends the ID and name of each subject of the category the condition on [Type] selects, by name.
    void AppendSubjects(const QString& typeCondition, QList<QPair<int, QString>>* list) const;

    friend class clsColumn; // a renamed title column updates the cache

    QString Lookup(const QString& field, const QString& defaultValue = QString(), bool emptyIsDefault = false) const;
    DbError Update(const QString& assignment) const;
    DbError UpdateText(const QString& field, const QString& text) const;

    int m_id;
    Database* m_db;
    QString m_name;
    int m_type = Ordinary;
    QString m_titleColumn;
    clsColumns m_columns;
};
