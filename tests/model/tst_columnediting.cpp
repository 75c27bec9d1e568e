#include "ModelFixture.h"

#include "model/ColumnEditing.h"
#include "platform/SqliteStatement.h"

#include <QtTest>

// The column manager's rules and writes, checked in the catalog file.
class TestColumnEditing : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void specialtyOfferedPerType_data();
    void specialtyOfferedPerType();
    void renameChecks_data();
    void renameChecks();
    void savingARecordWritesEachSetting();
    void titleColumnIsRenamedWithTheCategoryAndStaysVisible();
    void failedSaveLeavesTheColumnAsItWas();
    void moveUpAndDown();
    void newColumnChecks();
    void rowNumberNamesAreRefused_data();
    void rowNumberNamesAreRefused();
    void typeDescriptions();

private:
    std::unique_ptr<ModelFixture> m_fx;
    QString Column(const QString& field, const QString& name)
    {
        return m_fx->Value("SELECT [" + field + "] FROM [Columns] WHERE [Name] = '" + name +
                           "' AND [CID] = " + QString::number(m_fx->books->ID()));
    }
    QStringList OrderedNames()
    {
        QStringList names;
        for (const auto& column : ColumnEditing::Ordered(*m_fx->books))
            names << column->Name();
        return names;
    }
};

void TestColumnEditing::init()
{
    m_fx = std::make_unique<ModelFixture>();
    QVERIFY(m_fx->Setup());
}

void TestColumnEditing::cleanup()
{
    m_fx.reset();
}

void TestColumnEditing::specialtyOfferedPerType_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QVariant>("cell");
    QTest::addColumn<QStringList>("offered");
    const QStringList text{"None", "People Selection", "Auto-Complete/Selection", "Internet", "Date Selection"};
    QTest::newRow("plain text") << 1 << QVariant(QString()) << text;
    QTest::newRow("people") << 2 << QVariant(2) << text;
    QTest::newRow("auto-complete") << 3 << QVariant(3) << text;
    QTest::newRow("internet") << 8 << QVariant(8) << text;
    QTest::newRow("date selection") << 13 << QVariant(13) << text;
    QTest::newRow("currency") << 5 << QVariant("NA") << QStringList{"Not Applicable"};
    QTest::newRow("memo") << 7 << QVariant("NA") << QStringList{"Not Applicable"};
    QTest::newRow("checkbox") << 12 << QVariant("NA") << QStringList{"Not Applicable"};
}

void TestColumnEditing::specialtyOfferedPerType()
{
    QFETCH(int, type);
    QFETCH(QVariant, cell);
    QFETCH(QStringList, offered);
    QCOMPARE(ColumnEditing::SpecialtyOf(type).toString(), cell.toString());
    QStringList captions;
    for (const ColumnEditing::Specialty& entry : ColumnEditing::SpecialtiesOffered(type))
        captions << entry.caption;
    QCOMPARE(captions, offered);
}

void TestColumnEditing::renameChecks_data()
{
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("oldName");
    QTest::addColumn<QString>("newName");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("message");
    QTest::newRow("new name") << "Books"
                              << "Author"
                              << "Writer" << true << "";
    QTest::newRow("letter case only") << "Books"
                                      << "Title"
                                      << "title" << false << "";
    QTest::newRow("empty") << "Books"
                           << "Author"
                           << "" << false << "Please enter a value for the column's name.";
    QTest::newRow("another column's") << "Books"
                                      << "Author"
                                      << "year" << false
                                      << "A column with this name already exists, please choose a different name.";
    QTest::newRow("a fixed field's") << "Books"
                                     << "Author"
                                     << "RecordID" << false
                                     << "'RecordID' is the name of a field every category keeps for itself; please "
                                        "choose a different name.";
    QTest::newRow("people's category")
        << "People"
        << "Category"
        << "Group" << false << "This particular column is required by Kestrowan and cannot be edited or deleted.";
    QTest::newRow("relational title") << "Relational"
                                      << "Title"
                                      << "Name" << false
                                      << "This particular column is required by Kestrowan and cannot be edited or "
                                         "deleted.";
}

void TestColumnEditing::renameChecks()
{
    QFETCH(QString, category);
    QFETCH(QString, oldName);
    QFETCH(QString, newName);
    const Category* owner = nullptr;
    for (const auto& each : Catalog().categories())
        if (each->Name() == category)
            owner = each.get();
    QVERIFY(owner);
    const ColumnEditing::Verdict verdict = ColumnEditing::CheckRename(*owner, oldName, newName);
    QTEST(verdict.accepted, "accepted");
    QTEST(verdict.message, "message");
}

void TestColumnEditing::savingARecordWritesEachSetting()
{
    Category& books = *m_fx->books;
    QVERIFY(m_fx->AddItem(&books, "[Title],[Author]", "'Dune','Herbert'") > 0);
    DbError saved = ColumnEditing::SaveRecord(books, "Author", "Writer", "Anon", 2, true);
    QVERIFY2(saved.ok(), qPrintable(saved.message));
    QCOMPARE(m_fx->Value("SELECT [Writer] FROM [" + books.DBName() + "]"), QString("Herbert"));
    QCOMPARE(Column("Type", "Writer"), QString("2"));
    QCOMPARE(Column("Hidden", "Writer"), QString("True"));
    QCOMPARE(m_fx->db().Table(books.DBName())->field("Writer")->defaultValue, QString("Anon"));
    // Back to no specialty: plain text again. "Not Applicable" changes nothing.
    saved = ColumnEditing::SaveRecord(books, "Writer", "Writer", "Anon", QString(), false);
    QVERIFY(saved.ok());
    QCOMPARE(Column("Type", "Writer"), QString("1"));
    QCOMPARE(Column("Hidden", "Writer"), QString("False"));
    QVERIFY(ColumnEditing::SaveRecord(books, "Price", "Price", "", "NA", false).ok());
    QCOMPARE(books.Columns().Item("Price")->ColumnType(), 5);
}

void TestColumnEditing::titleColumnIsRenamedWithTheCategoryAndStaysVisible()
{
    Category& books = *m_fx->books;
    QVERIFY(!ColumnEditing::CheckHidden(books, "title", true).accepted);
    QCOMPARE(ColumnEditing::CheckHidden(books, "Title", true).message,
             QString("The main title column must remain visible."));
    QVERIFY(ColumnEditing::CheckHidden(books, "Author", true).accepted);
    QVERIFY(ColumnEditing::SaveRecord(books, "Title", "Book Title", "", QString(), false).ok());
    QCOMPARE(m_fx->Value("SELECT [TitleColumn] FROM [Categories] WHERE [ID] = " + QString::number(books.ID())),
             QString("Book Title"));
    QCOMPARE(books.TitleColumn(), QString("Book Title"));
    QVERIFY(m_fx->db().Table(books.DBName())->field("Book Title"));
    QCOMPARE(OrderedNames().first(), QString("Book Title"));
}

void TestColumnEditing::failedSaveLeavesTheColumnAsItWas()
{
    Category& books = *m_fx->books;
    // The name is taken by a column the file holds but the collection does not know yet.
    QVERIFY(modDBOperations::AddField(m_fx->db(), books.DBName(), "Writer", 1, false, false, true, 0));
    const DbError saved = ColumnEditing::SaveRecord(books, "Author", "Writer", "", 2, false);
    QVERIFY(!saved.ok());
    QVERIFY(m_fx->db().Table(books.DBName())->field("Author"));
    QVERIFY(Column("Type", "Author") != "2");
    QCOMPARE(books.Columns().Item("Author")->ColumnType(), 1);
}

void TestColumnEditing::moveUpAndDown()
{
    Category& books = *m_fx->books;
    const QStringList start{"Title", "Author", "Year",  "Price", "Bought", "Read",
                            "Ratio", "Pages",  "Notes", "Genre", "Cover"};
    QCOMPARE(OrderedNames(), start);
    QVERIFY(!ColumnEditing::IsMovable(books, "Title"));
    QVERIFY(!ColumnEditing::Move(books, "Title", 1).ok());
    QVERIFY(ColumnEditing::Move(books, "Year", -1).ok());
    QVERIFY(ColumnEditing::Move(books, "Author", 1).ok());
    QVERIFY(ColumnEditing::Move(books, "Author", 1).ok());
    QVERIFY(ColumnEditing::Move(books, "Cover", 1).ok()); // already last: nothing
    QVERIFY(ColumnEditing::Move(books, "Year", -1).ok()); // already first after the title: nothing
    const QStringList moved{"Title", "Year",  "Price", "Bought", "Author", "Read",
                            "Ratio", "Pages", "Notes", "Genre",  "Cover"};
    QCOMPARE(OrderedNames(), moved);
    // The order is in the file: read afresh, the columns come out the same.
    QVERIFY(books.ResetColumns().ok());
    QCOMPARE(OrderedNames(), moved);
    QCOMPARE(Column("Position", "Author"), QString("4"));
}

// SQLite's names for the row number: a column of that name would hide the row number from every statement of the
// program that reads a row by it. Refused by the dialogs' check, and below them by every way a field is made.
void TestColumnEditing::rowNumberNamesAreRefused_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("rowid") << "rowid";
    QTest::newRow("OID") << "OID";
    QTest::newRow("_rowid_") << "_rowid_";
    QTest::newRow("other letter case") << "RowId";
}

void TestColumnEditing::rowNumberNamesAreRefused()
{
    QFETCH(QString, name);
    Category& books = *m_fx->books;
    const QString message =
        "'" + name + "' is the name the database gives the number of each row; please choose a different name.";
    QCOMPARE(ColumnEditing::CheckNewColumn(books, name).message, message);
    QVERIFY(!ColumnEditing::CheckNewColumn(books, name).accepted);
    QCOMPARE(ColumnEditing::CheckRename(books, "Author", name).message, message);

    TableDef building;
    building.name = "Draft";
    QVERIFY(!modDBOperations::AddField(building, name, 1, false, false, true, 0));
    QVERIFY(building.fields.isEmpty());
    QVERIFY(!modDBOperations::AddField(m_fx->db(), books.DBName(), name, 1, false, false, true, 0, &books));
    QVERIFY(!ColumnEditing::AddColumn(books, name, 1).ok());
    const DbError renamed = m_fx->db().RenameField(books.DBName(), "Author", name);
    QCOMPARE(renamed.message, message);
    TableDef table;
    table.name = "Elsewhere";
    table.fields = {modDBOperations::FieldForColumnType(name, 1, false, 0)};
    QCOMPARE(m_fx->db().CreateTable(table).message, message);

    // The file: no such column anywhere, Author as it was.
    StatementPtr columns;
    QVERIFY(SqliteStatement::Prepare(m_fx->db().handle(),
                                     "SELECT group_concat(name, ',') FROM pragma_table_info(?1) WHERE name = 'Author' "
                                     "OR name = ?2 COLLATE NOCASE",
                                     &columns)
                .ok());
    QString found;
    QVERIFY(SqliteStatement::Step(m_fx->db().handle(), columns.get(), {books.DBName(), name}, [&](sqlite3_stmt* row) {
                found = SqliteValues::Column(row, 0).toString();
            }).ok());
    QCOMPARE(found, QString("Author"));
    QVERIFY(!m_fx->db().TableExists("Elsewhere"));
}

void TestColumnEditing::newColumnChecks()
{
    Category& books = *m_fx->books;
    QCOMPARE(ColumnEditing::CheckNewColumn(books, "AUTHOR").message,
             QString("A column with this name already exists."));
    QCOMPARE(ColumnEditing::CheckNewColumn(books, "").message, QString("Please type a name for the new column."));
    QVERIFY(ColumnEditing::AddColumn(books, "Shelf", 3).ok());
    QCOMPARE(books.Columns().Item("Shelf")->ColumnType(), 3);
    QVERIFY(!ColumnEditing::AddColumn(books, "shelf", 1).ok());
    QCOMPARE(Column("Type", "Shelf"), QString("3"));
}

void TestColumnEditing::typeDescriptions()
{
    const ColumnEditing::TypeDescription checkbox = ColumnEditing::Describe(12);
    QCOMPARE(checkbox.name, QString("Boolean"));
    QCOMPARE(checkbox.range, QString("True/False"));
    QVERIFY(checkbox.notes.isEmpty());
    QCOMPARE(ColumnEditing::Describe(11).name, QString("Double-Precision Floating-Point"));
    QVERIFY(ColumnEditing::Describe(6).description.endsWith("Icons (.ico;.cur)"));
    QCOMPARE(ColumnEditing::Describe(1).notes, QString("The most common type of column."));
}

QTEST_GUILESS_MAIN(TestColumnEditing)
#include "tst_columnediting.moc"
