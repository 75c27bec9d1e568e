/*
 * Tests copying a category between catalog files, writing it as a one-category template file, and
 * making categories and whole catalogs from templates, each checked by reading the written
 * database. init() builds a fresh ModelFixture for every test, and cleanup() drops it after
 * clearing any template folders a test set. ShapeBooks() fills the fixture's Books category with
 * the hard cases: a quoted name, two subjects of the same name, a query subject, an icon, a
 * description and a column with a system field's name. BooksTemplate() exports that category and
 * reads the file back as its single entry. Tree() turns a category's subjects into a
 * name-to-parent map that the tests compare. The refusal tests alter a written template with
 * direct SQL before reading it.
 */
#include "../model/ModelFixture.h"

#include "app/General.h"
#include "exchange/CategoryTemplate.h"
#include "model/clsQuery.h"
#include "storage/CategoryCopy.h"

#include <QtTest>

// Contents of the icon file that ShapeBooks writes and copyRules compares with the icon the copy
// stores; the explicit length 8 keeps the leading zero bytes, where the const char* constructor
// alone would stop at the first one.
const QByteArray IconBytes("\x00\x00\x01\x00icon", 8);

// Copying a category between catalog files, writing it as a template and making categories and catalogs
// from templates, checked in the files themselves.
class TestCategoryTemplates : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void copyRules_data();
    void copyRules();
    void templateHoldsTheDefinitionAndNoItems();
    void listingOffersOrdinaryCategoriesOfEveryFolder();
    void newCatalogWithTwoTemplates();
    void failedImportLeavesTheCatalogAsItWas_data();
    void failedImportLeavesTheCatalogAsItWas();
    void shippedTemplatesMakeOneCatalog();
    void aTemplateWithObjectsAnotherProgramMadeIsRefused_data();
    void aTemplateWithObjectsAnotherProgramMadeIsRefused();

private:
    // Subjects of Books: "Tom's" at the top, and "Misc" under both "A" and "B", each with a child; a query
    // subject "Old" with two criteria. Also a column named like a system field.
    void ShapeBooks();
    // Books written as a template in the fixture's folder.
    CategoryTemplate::Entry BooksTemplate();
    // Subject name -> parent subject's name, for every subject of the category in the current file.
    QMap<QString, QString> Tree(int categoryId);

    // Recreated in init() for every test and reset in cleanup(), so no test sees another's catalog
    // or files.
    std::unique_ptr<ModelFixture> m_fx;
    // The Criteria text of the "Old" query subject as ShapeBooks wrote it in the source catalog;
    // copyRules expects the copy to hold exactly this text.
    QString m_criteria;
};

void TestCategoryTemplates::init()
{
    m_fx = std::make_unique<ModelFixture>();
    QVERIFY(m_fx->Setup());
}

void TestCategoryTemplates::cleanup()
{
    // The testing folders outlive a single test, so they are cleared before the fixture goes;
    // otherwise the next test's listing would look in folders that no longer exist.
    CategoryTemplate::SetFoldersForTesting({});
    m_fx.reset();
}

void TestCategoryTemplates::ShapeBooks()
{
    Category* books = m_fx->books;
    // Older catalogs hold names with a quote, which the program no longer accepts when typed.
    QVERIFY(m_fx->db().Execute("INSERT INTO [Tree] ([CID],[ParentID],[Subject],[Type]) VALUES (" +
                               QString::number(books->ID()) + ",0,'Tom''s',0)"));
    // Each pass builds branch, then Misc under it, then "<branch> child" under that Misc, so two
    // subjects are named Misc and only their parents tell them apart.
    for (const QString& branch : {QString("A"), QString("B")}) {
        const QString top = m_fx->NewSubject(books, branch);
        const QString misc = m_fx->NewSubject(books, "Misc", top);
        // NewSubject gives the new subject's ID as text, as its use in the WHERE clause below
        // shows; an empty result would mean the subject was not made.
        QVERIFY(m_fx->NewSubject(books, branch + " child", misc) != QString());
    }
    const QString old = m_fx->NewSubject(books, "Old");
    // The query subject gets two criteria, one whose value holds a quote; SetDefinable and
    // WriteData then store them in the subject's Criteria field.
    clsQuery query{Subject(old)};
    query.Add("Year", 8, "1950");
    query.Add("Author", 3, "O'Brien");
    QVERIFY(query.SetDefinable(true).ok());
    QVERIFY(query.WriteData().ok());
    m_criteria = m_fx->Value("SELECT [Criteria] FROM [Tree] WHERE [ID] = " + old);
    QFile icon(m_fx->path("shelf.ico"));
    // Both the open and the full byte count are checked, so a short write fails here rather than
    // later as a wrong icon.
    QVERIFY(icon.open(QIODevice::WriteOnly) && icon.write(IconBytes) == IconBytes.size());
    icon.close();
    QVERIFY(books->SetIconFile(icon.fileName()).ok());
    QVERIFY(books->SetDescription("Shelf books").ok());
    QVERIFY(books->SetSingleDisplay("Book").ok());
    // A system field's name in an ordinary category: it never travels.
    QVERIFY(modDBOperations::AddField(m_fx->db(), books->DBName(), "RecordID", 10, false, false, true, 0, books));
    // Reloads the category's columns so that the new column is known to later copies and exports.
    QVERIFY(books->ResetColumns().ok());
    // One item, so that the checks that copies and templates carry no items have something to
    // leave out.
    QVERIFY(m_fx->AddItem(books, "[Title],[Author]", "'Dune','Herbert'") > 0);
}

QMap<QString, QString> TestCategoryTemplates::Tree(int categoryId)
{
    QMap<QString, QString> tree;
    // Each row comes back as "subject>parent"; the LEFT JOIN with IIf gives an empty parent for a
    // top-level subject, so Tom's becomes "Tom's>".
    for (const QString& row :
         m_fx->Column("SELECT t.[Subject] & '>' & IIf(p.[Subject] Is Null, '', p.[Subject]) "
                      "FROM [Tree] t LEFT JOIN [Tree] p ON t.[ParentID] = p.[ID] WHERE t.[CID] = " +
                      QString::number(categoryId)))
        tree.insert(row.section('>', 0, 0) + (tree.contains(row.section('>', 0, 0)) ? "#2" : ""), row.section('>', 1));
    return tree;
}

CategoryTemplate::Entry TestCategoryTemplates::BooksTemplate()
{
    const QString file = m_fx->path("Books.kpf");
    // A failed export is only warned about: ReadFile then fails or finds nothing, and the empty
    // Entry returned below makes the caller's checks fail.
    const DbError written = m_fx->books->Export(file);
    if (!written.ok())
        qWarning("%s", qPrintable(written.message));
    const Result<QList<CategoryTemplate::Entry>> entries = CategoryTemplate::ReadFile(file);
    // Only a file holding exactly one entry counts as the Books template.
    return entries && entries->size() == 1 ? entries->first() : CategoryTemplate::Entry{};
}

void TestCategoryTemplates::copyRules_data()
{
    QTest::addColumn<bool>("flag");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("title");
    // With the flag false the target keeps its own name and title column, both "New"; with it true
    // both are taken from Books, whose title column is Title.
    QTest::newRow("name and title kept") << false << "New"
                                         << "New";
    QTest::newRow("name and title taken") << true << "Books"
                                          << "Title";
}

void TestCategoryTemplates::copyRules()
{
    QFETCH(bool, flag);
    QFETCH(QString, name);
    QFETCH(QString, title);
    ShapeBooks();
    Category* target = m_fx->AddCategory("New", "New");
    QVERIFY(target);
    // Copies the definition of Books into the target category, whose name and title column are
    // taken or kept according to the flag.
    const DbError copied = modDBCreation::CopyCategory(*m_fx->books, *target, flag);
    QVERIFY2(copied.ok(), qPrintable(copied.message));

    // Shared tail of the queries below, picking the target's row in Categories.
    const QString where = " FROM [Categories] WHERE [ID] = " + QString::number(target->ID());
    QCOMPARE(m_fx->Value("SELECT [Name]" + where), name);
    QCOMPARE(m_fx->Value("SELECT [TitleColumn]" + where), title);
    // Both the stored row and the loaded Category object must report the same title column.
    QCOMPARE(target->TitleColumn(), title);
    QCOMPARE(m_fx->Value("SELECT [Description] & '|' & [SingleDisplay]" + where), QString("Shelf books|Book"));
    // The icon's bytes travel with the definition, not just the path of the icon file.
    QCOMPARE(target->StoredIcon().value(), IconBytes);

    // The data table: the title field under its name, every user column but the system-named one, no items.
    const Result<TableDef> table = m_fx->db().Table(target->DBName());
    // Read back from the database, so the field names are those actually created, in table order.
    QVERIFY(table);
    QStringList fields;
    for (const FieldDef& field : table->fields)
        fields << field.name;
    // The fixed fields come first, then the title field under the expected name, then every user
    // column; RecordID is absent.
    QCOMPARE(fields, QStringList({"ID", "TreeID", "ParentID", "Created", "Modified", "Flag", title, "Author", "Year",
                                  "Price", "Bought", "Read", "Ratio", "Pages", "Notes", "Genre", "Cover"}));
    // The item added by ShapeBooks is not copied.
    QCOMPARE(m_fx->Count("SELECT COUNT(*) FROM [" + target->DBName() + "]"), 0);
    // A column's type is copied as the source stores it.
    QCOMPARE(
        m_fx->Value("SELECT [Type] FROM [Columns] WHERE [Name] = 'Genre' AND [CID] = " + QString::number(target->ID())),
        QString("3"));

    // Subjects by their own parents, whatever their names; the query keeps its criteria.
    const QMap<QString, QString> expected{{"Tom's", ""},   {"A", ""},           {"B", ""},           {"Misc", "A"},
                                          {"Misc#2", "B"}, {"A child", "Misc"}, {"B child", "Misc"}, {"Old", ""}};
    // Compares the subject tree by parent names, whatever IDs the copy gave the subjects.
    QCOMPARE(Tree(target->ID()), expected);
    for (const QString& branch : {QString("A"), QString("B")}) {
        // The name map cannot show which Misc a child hangs under, so for each branch the child's
        // grandparent is looked up through its parent's ParentID.
        const QString grandparent =
            m_fx->Value("SELECT p.[ParentID] FROM [Tree] c INNER JOIN [Tree] p ON c.[ParentID] = p.[ID] WHERE "
                        "c.[Subject] = '" +
                        branch + " child' AND c.[CID] = " + QString::number(target->ID()));
        // "A child" must reach A and "B child" must reach B, so each child stays under the Misc of
        // its own branch.
        QCOMPARE(m_fx->Value("SELECT [Subject] FROM [Tree] WHERE [ID] = " + grandparent), branch);
    }
    // The query subject keeps both its criteria text and its type 1 (the type stored for "Old").
    QCOMPARE(m_fx->Value("SELECT [Criteria] & '|' & [Type] FROM [Tree] WHERE [Subject] = 'Old' AND [CID] = " +
                         QString::number(target->ID())),
             m_criteria + "|1");
}

void TestCategoryTemplates::templateHoldsTheDefinitionAndNoItems()
{
    ShapeBooks();
    const CategoryTemplate::Entry entry = BooksTemplate();
    QCOMPARE(entry.name, QString("Books"));
    QCOMPARE(entry.description, QString("Shelf books"));
    // Writing the template leaves no other file with ".template-" in its name in the folder.
    QVERIFY(m_fx->Files().filter(".template-").isEmpty()); // nothing left beside it

    // The template is itself a database file and is opened on its own, apart from the catalog.
    Result<std::unique_ptr<Database>> file = Database::Open(entry.filePath);
    QVERIFY(file);
    QStringList tables = file.value()->TableNames();
    tables.sort(Qt::CaseInsensitive);
    // Sorted without regard to case so that the comparison does not depend on the order the file
    // lists its tables.
    QCOMPARE(tables, QStringList({"Categories", "Columns", entry.DBName(), "Tree"}));
    QCOMPARE(modDBOperations::QueryCount("SELECT COUNT(*) FROM [" + entry.DBName() + "]", file.value().get()), 0);
    // Eight subjects: Tom's, A, B, two Misc, two children and Old.
    QCOMPARE(modDBOperations::QueryCount("SELECT COUNT(*) FROM [Tree]", file.value().get()), 8);
    QCOMPARE(modDBOperations::QueryValue(file.value().get(), "SELECT [TitleColumn] & '|' & [Type] FROM [Categories]"),
             QString("Title|0"));
    // Closed before the file is written again below.
    file.value()->Close();

    // Writing again replaces the file whole.
    QVERIFY(m_fx->db().Execute("DELETE * FROM [Tree]"));
    QVERIFY(m_fx->books->Export(entry.filePath).ok());
    file = Database::Open(entry.filePath);
    QVERIFY(file);
    QCOMPARE(modDBOperations::QueryCount("SELECT COUNT(*) FROM [Tree]", file.value().get()), 0);
}

void TestCategoryTemplates::listingOffersOrdinaryCategoriesOfEveryFolder()
{
    QDir(m_fx->dir.path()).mkdir("own");
    QDir(m_fx->dir.path()).mkdir("installed");
    // One template goes in each folder, so the listing must gather both folders.
    QVERIFY(m_fx->books->Export(m_fx->path("installed/Books.kpf")).ok());
    Category* films = m_fx->AddCategory("Films");
    QVERIFY(films && films->Export(m_fx->path("own/Films.kpf")).ok());
    // A People category in a template file is not offered, nor is anything of a file that is no catalog.
    QVERIFY(!Catalog().categories().PeopleCategory()->Export(m_fx->path("own/People.kpf")).ok());
    QVERIFY(films->Export(m_fx->path("own/People.kpf")).ok());
    {
        Result<std::unique_ptr<Database>> people = Database::Open(m_fx->path("own/People.kpf"));
        QVERIFY(people && people.value()->Execute("UPDATE [Categories] SET [Type] = 1"));
    }
    QFile junk(m_fx->path("own/Junk.kpf"));
    // A file with the template extension that is not a database at all.
    QVERIFY(junk.open(QIODevice::WriteOnly) && junk.write("not a catalog") > 0);
    junk.close();

    // "installed" is given twice; the listing still offers Books once, and the folders' order sets
    // the entries' order.
    CategoryTemplate::SetFoldersForTesting({m_fx->path("installed"), m_fx->path("own"), m_fx->path("installed")});
    DbError error;
    const QList<CategoryTemplate::Entry> entries = CategoryTemplate::List(&error);
    QStringList names;
    for (const CategoryTemplate::Entry& entry : entries)
        names << entry.name + "@" + QFileInfo(entry.filePath).fileName();
    QCOMPARE(names, QStringList({"Books@Books.kpf", "Films@Films.kpf"}));
    // An unreadable file does not stop the listing: the good entries are still returned, and the
    // error names the file.
    QCOMPARE(error.number, DbErrorNumber::CannotOpenFile);
    QVERIFY2(error.message.contains("Junk.kpf"), qPrintable(error.message));
}

void TestCategoryTemplates::newCatalogWithTwoTemplates()
{
    ShapeBooks();
    const CategoryTemplate::Entry books = BooksTemplate();
    Category* films = m_fx->AddCategory("Films", "Film Title");
    QVERIFY(films);
    // A column that only Films has, to check that each template keeps its own columns.
    QVERIFY(modDBOperations::AddField(m_fx->db(), films->DBName(), "Director", 2, false, false, true, 0, films));
    QVERIFY(films->Export(m_fx->path("Films.kpf")).ok());
    // first() relies on ReadFile succeeding with one entry, as the export just made sure.
    const CategoryTemplate::Entry filmsEntry = CategoryTemplate::ReadFile(m_fx->path("Films.kpf"))->first();

    QStringList told;
    const QString path = m_fx->path("new.kst");
    // Films is listed twice, and the callback is called once for each entry in the order given.
    const DbError created = CategoryTemplate::CreateCatalog(
        path, {filmsEntry, books, filmsEntry}, [&told](const CategoryTemplate::Entry& entry) { told << entry.name; });
    QVERIFY2(created.ok(), qPrintable(created.message));
    QCOMPARE(told, QStringList({"Films", "Books", "Films"}));

    // Opened as the current catalog, so the checks below read the new file.
    Catalog().OpenCatalog(clsFile(path));
    QVERIFY(Catalog().Loaded());
    // IDs 1 and 2 are the Relational and People categories the new catalog starts with; the
    // templates follow in the order given, and the second Films is renamed "Films 2".
    QCOMPARE(m_fx->Column("SELECT [ID] & ' ' & [Name] & ' ' & [TitleColumn] FROM [Categories] ORDER BY [ID]"),
             QStringList({"1 Relational Title", "2 People Name", "3 Films Film Title", "4 Books Title",
                          "5 Films 2 Film Title"}));
    // Category 3, the first Films, keeps Director with the type it was made with.
    QVERIFY(Catalog().categories().Item(3)->Columns().Item("Director"));
    QCOMPARE(Catalog().categories().Item(3)->Columns().Item("Director")->ColumnType(), 2);
    QVERIFY(Catalog().categories().Item(4)->Columns().Item("Cover"));
    // Books, category 4, brings its eight subjects along.
    QCOMPARE(m_fx->Count("SELECT COUNT(*) FROM [Tree] WHERE [CID] = 4"), 8);
}

void TestCategoryTemplates::failedImportLeavesTheCatalogAsItWas_data()
{
    QTest::addColumn<QString>("damage");
    // Each damage case makes CreateCategory fail at a different point, and all of them must leave
    // the catalog unchanged.
    QTest::newRow("no such category in the file") << "id";
    QTest::newRow("file gone") << "file";
    QTest::newRow("subject too long for the catalog") << "subject";
    QTest::newRow("a column named as the row number") << "rowid";
}

void TestCategoryTemplates::failedImportLeavesTheCatalogAsItWas()
{
    QFETCH(QString, damage);
    ShapeBooks();
    CategoryTemplate::Entry entry = BooksTemplate();
    if (damage == "id") {
        // An ID that no category in the file has.
        entry.id = 99;
    } else if (damage == "file") {
        QVERIFY(QFile::remove(entry.filePath));
    } else if (damage == "rowid") {
        // Made by some other program: a column that would hide each row's number from the program's statements.
        Result<std::unique_ptr<Database>> file = Database::Open(entry.filePath);
        QVERIFY(file);
        // Added through the raw SQLite handle, where the program's own checks on column names do
        // not run.
        const QByteArray add = "ALTER TABLE \"" + entry.DBName().toUtf8() + "\" ADD COLUMN \"RowID\" VARCHAR(255)";
        QCOMPARE(sqlite3_exec(file.value()->handle(), add.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
    } else {
        // A template written by some other program: its subject field is wider than the catalog's.
        Result<std::unique_ptr<Database>> file = Database::Open(entry.filePath);
        QVERIFY(file);
        // The Subject field cannot be widened in place, so a new Tree2 with a MEMO subject is
        // made, given a 300-character subject, and then put in place of Tree.
        QVERIFY(file.value()->Execute("CREATE TABLE [Tree2] ([ID] COUNTER, [CID] LONG, [ParentID] LONG, [Notes] "
                                      "MEMO, [Subject] MEMO, [Criteria] MEMO, [Type] LONG, [Groups] TEXT(255))"));
        QVERIFY(file.value()->Execute("INSERT INTO [Tree2] ([CID],[ParentID],[Subject],[Type]) VALUES (1,0,'" +
                                      QString(300, 'x') + "',0)"));
        QVERIFY(file.value()->DeleteTable("Tree").ok());
        QVERIFY(file.value()->RenameTable("Tree2", "Tree").ok());
    }
    // Snapshot taken before the import, compared afterwards to show that nothing was left half
    // made.
    const QStringList tablesBefore = m_fx->db().TableNames();
    const qint64 subjectsBefore = m_fx->Count("SELECT COUNT(*) FROM [Tree]");

    // Makes a category named Shelf with title column Name from the template entry.
    const Result<int> id = CategoryTemplate::CreateCategory(m_fx->db(), "Shelf", "Name", entry, false);
    QVERIFY(!id);
    QVERIFY(!id.error().message.isEmpty());
    if (damage == "rowid")
        QCOMPARE(id.error().message,
                 QString("'RowID' is the name the database gives the number of each row; please choose a different "
                         "name."));
    // Same tables, same number of subjects and no Shelf row, so every step of the failed import
    // was undone.
    QCOMPARE(m_fx->db().TableNames(), tablesBefore);
    QCOMPARE(m_fx->Count("SELECT COUNT(*) FROM [Tree]"), subjectsBefore);
    QCOMPARE(m_fx->Count("SELECT COUNT(*) FROM [Categories] WHERE [Name] = 'Shelf'"), 0);
}

void TestCategoryTemplates::aTemplateWithObjectsAnotherProgramMadeIsRefused_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("described");
    // Each row pairs the SQL that adds an object to the template with how the refusal is expected
    // to name it.
    QTest::newRow("trigger") << "CREATE TRIGGER \"kst:ktbl3:Title:insert\" AFTER INSERT ON \"Tree\" BEGIN DELETE FROM "
                                "\"Tree\"; END"
                             << "trigger 'kst:ktbl3:Title:insert'";
    QTest::newRow("view") << "CREATE VIEW \"Shelf\" AS SELECT * FROM \"Tree\""
                          << "view 'Shelf'";
}

// A template comes from anywhere; what it holds is only read, and never a trigger or view along with it.
void TestCategoryTemplates::aTemplateWithObjectsAnotherProgramMadeIsRefused()
{
    QFETCH(QString, sql);
    QFETCH(QString, described);
    ShapeBooks();
    const CategoryTemplate::Entry entry = BooksTemplate();
    // The template is read as valid before its file is altered below.
    QVERIFY(entry.id > 0);
    {
        sqlite3* raw = nullptr;
        // Opened with sqlite3 directly so the trigger or view is added the way another program
        // would add it.
        QCOMPARE(sqlite3_open(QFile::encodeName(entry.filePath).constData(), &raw), SQLITE_OK);
        QCOMPARE(sqlite3_exec(raw, sql.toUtf8().constData(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(raw);
    }
    // The expected start of the message names the object's kind and its name.
    const QString said = "The template holds a " + described + " that Kestrowan did not make.";
    // Reading the file alone already refuses it.
    const Result<QList<CategoryTemplate::Entry>> read = CategoryTemplate::ReadFile(entry.filePath);
    QVERIFY(!read);
    QVERIFY2(read.error().message.startsWith(said), qPrintable(read.error().message));
    CategoryTemplate::SetFoldersForTesting({m_fx->dir.path()});
    DbError error;
    // The listing offers nothing from the folder and passes the same message on in its error.
    QVERIFY(CategoryTemplate::List(&error).isEmpty());
    QVERIFY2(error.message.contains(said), qPrintable(error.message));

    const QStringList tablesBefore = m_fx->db().TableNames();
    const qint64 subjectsBefore = m_fx->Count("SELECT COUNT(*) FROM [Tree]");
    // The entry read before the damage is still refused when a category is made from it.
    const Result<int> id = CategoryTemplate::CreateCategory(m_fx->db(), "Shelf", "Name", entry, false);
    QVERIFY(!id);
    // Named with the file it came from, as other refusals of a template are.
    QVERIFY2(id.error().message.contains(entry.filePath) && id.error().message.contains(said),
             qPrintable(id.error().message));
    QCOMPARE(m_fx->db().TableNames(), tablesBefore);
    QCOMPARE(m_fx->Count("SELECT COUNT(*) FROM [Tree]"), subjectsBefore);
}

void TestCategoryTemplates::shippedTemplatesMakeOneCatalog()
{
    // The folder of templates that ship with the program, given by a build setting.
    CategoryTemplate::SetFoldersForTesting({KESTROWAN_SHIPPED_TEMPLATES});
    DbError error;
    const QList<CategoryTemplate::Entry> shipped = CategoryTemplate::List(&error);
    QVERIFY2(error.ok(), qPrintable(error.message));
    QStringList names;
    for (const CategoryTemplate::Entry& entry : shipped)
        names << entry.name;
    // Each of these names must be among the shipped templates; more may ship as well.
    for (const char* name : {"Books", "Films", "Music Albums", "Video Games", "Board Games", "Comics", "Coins",
                             "Stamps", "Wine", "Recipes", "Plants", "Tools"})
        QVERIFY2(names.contains(name), name);

    const QString path = m_fx->path("everything.kst");
    // Every shipped template goes into one catalog, called without a progress callback.
    const DbError created = CategoryTemplate::CreateCatalog(path, shipped);
    QVERIFY2(created.ok(), qPrintable(created.message));
    Catalog().OpenCatalog(clsFile(path));
    QVERIFY(Catalog().Loaded());
    // Two more than the shipped templates: the two categories every new catalog starts with.
    QCOMPARE(Catalog().categories().Count(), shipped.size() + 2);
    for (int i = 0; i < shipped.size(); ++i) {
        // Categories made from templates take IDs from 3 on in list order, so the i-th entry is
        // category i + 3.
        Category* category = Catalog().categories().Item(i + 3);
        QVERIFY(category);
        QCOMPARE(category->Name(), shipped.at(i).name);
        QVERIFY(!category->Description().isEmpty());
        QVERIFY(category->SingleDisplay() != QString());
        // Each shipped category must offer at least ten editable columns; the failure names the
        // category.
        QVERIFY2(category->EditableColumns().Count() >= 10, qPrintable(category->Name()));
        const QString where = " FROM [Tree] WHERE [CID] = " + QString::number(category->ID());
        // At least four subjects in each category.
        QVERIFY(m_fx->Count("SELECT COUNT(*)" + where) >= 4);
        // The query subject runs against the category's own columns.
        Subject query(m_fx->Value("SELECT [ID]" + where + " AND [Type] = 1"));
        QVERIFY2(query.Query().Count() == 1 && query.Query().Valid(), qPrintable(category->Name()));
    }
    // The column is looked for in both category 3 and category 4, whichever of the two Books is.
    QVERIFY(Catalog().categories().Item(3)->Columns().Item("Dewey Class") ||
            Catalog().categories().Item(4)->Columns().Item("Dewey Class"));
}

// Runs without widgets, since nothing here is shown.
QTEST_GUILESS_MAIN(TestCategoryTemplates)
#include "tst_categorytemplates.moc"
