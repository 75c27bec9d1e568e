#include "../model/ModelFixture.h"

#include "search/ReplaceValues.h"

#include <QtTest>

class TestReplaceValues : public QObject
{
    Q_OBJECT

    ModelFixture f;

    QStringList Column(const QString& column)
    {
        QStringList values;
        auto rows =
            f.db().OpenRecordset(QStringLiteral("SELECT [%1] FROM [%2] ORDER BY [ID]").arg(column, f.books->DBName()),
                                 RecordsetType::Snapshot);
        if (!rows)
            return values;
        for (; !(*rows)->Eof(); static_cast<void>((*rows)->MoveNext()))
            values << (*rows)->Value(0).toString();
        return values;
    }

private Q_SLOTS:
    void init() { QVERIFY(f.Setup()); }

    void replaces_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QString>("find");
        QTest::addColumn<QString>("replaceWith");
        QTest::addColumn<int>("changed");
        QTest::addColumn<QStringList>("after");
        QTest::newRow("letter case ignored") << "Author" << QStringList{"Cat", "CAT", "cow"} << "cat"
                                             << "dog" << 2 << QStringList{"dog", "dog", "cow"};
        QTest::newRow("accents in either case") << "Author" << QStringList{"ÉMILE Zola", "emile"} << "émile"
                                                << "Émile" << 1 << QStringList{"Émile Zola", "emile"};
        QTest::newRow("apostrophe") << "Author" << QStringList{"O'Brien", "Obrien"} << "o'b"
                                    << "McB" << 1 << QStringList{"McBrien", "Obrien"};
        QTest::newRow("wildcards stand for themselves") << "Author" << QStringList{"C# book", "C1 book"} << "c#"
                                                        << "C++" << 1 << QStringList{"C++ book", "C1 book"};
        QTest::newRow("empty find changes nothing") << "Author" << QStringList{"cat", ""} << ""
                                                    << "dog" << 0 << QStringList{"cat", ""};
        QTest::newRow("replaced by nothing") << "Author" << QStringList{"cat", "a cat"} << "cat"
                                             << "" << 2 << QStringList{"", "a "};
        QTest::newRow("memo keeps its codes")
            << "Notes" << QStringList{"{\\rtf1\\ansi {\\b bold b}\\par text}", "plain b"} << "b"
            << "X" << 2 << QStringList{"{\\rtf1\\ansi {\\b Xold X}\\par text}", "plain X"};
        QTest::newRow("memo: fonts and codes are no text")
            << "Notes" << QStringList{"{\\rtf1{\\fonttbl{\\f0 Arial;}}\\f0 Arial text}"} << "arial"
            << "Serif" << 1 << QStringList{"{\\rtf1{\\fonttbl{\\f0 Arial;}}\\f0 Serif text}"};
        QTest::newRow("memo: accent written as a code")
            << "Notes" << QStringList{"{\\rtf1 caf\\'e9 \\u233?t\\'e9}"} << "É"
            << "e" << 1 << QStringList{"{\\rtf1 cafe ete}"};
        QTest::newRow("memo: a word split by a code stays") << "Notes" << QStringList{"{\\rtf1 bo{\\i ld}}"} << "bold"
                                                            << "x" << 0 << QStringList{"{\\rtf1 bo{\\i ld}}"};
    }
    void replaces()
    {
        QFETCH(QString, column);
        QFETCH(QStringList, values);
        QFETCH(QString, find);
        QFETCH(QString, replaceWith);
        QFETCH(int, changed);
        QFETCH(QStringList, after);
        for (const QString& value : values)
            QVERIFY(
                f.AddItem(f.books, QStringLiteral("[Title], [%1], [Modified]").arg(column),
                          QStringLiteral("'t', %1, #2020-01-02#")
                              .arg(value.isEmpty() ? QStringLiteral("Null")
                                                   : QLatin1Char('\'') + QString(value).replace("'", "''") + '\'')));
        QList<int> steps;
        const Result<int> count =
            SearchAndReplace::ReplaceValues(find, *f.books, column, replaceWith, [&](int done, int) { steps << done; });
        QVERIFY(count.ok());
        QCOMPARE(*count, changed);
        QCOMPARE(steps.isEmpty() ? 0 : steps.last(), changed); // the last step counts every item
        QCOMPARE(Column(column), after);
        // Replacing is no edit of the item: its modification date stays.
        QCOMPARE(
            f.Value(
                QStringLiteral("SELECT COUNT(*) FROM [%1] WHERE [Modified] <> #2020-01-02#").arg(f.books->DBName())),
            "0");
    }

    void failureChangesNothing()
    {
        QVERIFY(f.AddItem(f.books, "[Title], [Author]", "'t', 'a'"));
        // The second value grows past the column's size.
        int size = 0;
        const Result<TableDef> table = f.db().Table(f.books->DBName());
        QVERIFY(table.ok());
        for (const FieldDef& field : table->fields)
            if (field.name == QLatin1String("Author"))
                size = field.size;
        QVERIFY(size > 0);
        const QString full(size, QLatin1Char('a'));
        QVERIFY(f.AddItem(f.books, "[Title], [Author]", "'t', '" + full + "'"));
        const Result<int> count = SearchAndReplace::ReplaceValues("a", *f.books, "Author", "aa");
        QVERIFY(!count.ok());
        QCOMPARE(Column("Author"), (QStringList{"a", full}));
    }

    void offersTextColumnsOnly()
    {
        QCOMPARE(SearchAndReplace::ReplaceableColumns(*f.books), (QStringList{"Author", "Genre", "Notes", "Title"}));
        QVERIFY(!SearchAndReplace::ReplaceValues("1", *f.books, "Year", "2").ok());
    }
};

QTEST_GUILESS_MAIN(TestReplaceValues)
#include "tst_replacevalues.moc"
