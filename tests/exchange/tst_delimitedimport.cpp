/*
 * Tests the delimited-text import into the fixture's Books category and the export back out,
 * checked on what lands in the catalog file and in the written file. Each test writes its input
 * with WriteFile into the fixture's folder, runs a fresh DelimitedImport through Import() or
 * Settings(), and reads the results back with Stored(), Count(), Rows() or Raw(); Raw() goes
 * straight to SQLite's own SQL, while the others go through the fixture's queries. The tests cover
 * previewing, header assignment, values that are cut, cleaned or refused and how they are
 * reported, memos stored as RTF, large imports that set indexes and triggers aside, cancelling and
 * failing without leaving rows, and an export whose import must give the same rows back.
 */
#include "../model/ModelFixture.h"
#include "ReadingProgram.h"

#include "exchange/DelimitedExport.h"
#include "exchange/DelimitedImport.h"
#include "model/clsColumn.h"
#include "platform/FieldValue.h"
#include "platform/RtfPlainText.h"
#include "platform/RtfReader.h"
#include "platform/SqliteStatement.h"
#include "search/QuickSearch.h"

#include <QRandomGenerator>
#include <QtTest>

// Importing delimited text into the Books category and exporting it again, checked on what reaches the
// catalog file and the written file.
class TestDelimitedImport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // A fresh fixture per test, so each import starts from the same Books category.
        m_fx = std::make_unique<ModelFixture>();
        QVERIFY(m_fx->Setup());
    }
    void cleanup() { m_fx.reset(); }

    void previewReadsHeaderFirstRecordAndCount()
    {
        // The second record's quoted title holds a line break, so three text lines after the
        // header hold only two records.
        const QString file =
            WriteFile("a.csv", "Title,Author\r\n\"Dune\",\"Herbert\"\r\n\"Emma\r\nvol. 2\",Austen\r\n");
        const Result<ImportPreview> preview = DelimitedImport::Preview(file, {}, true);
        QVERIFY(preview);
        QCOMPARE(preview->headerNames, (QStringList{"Title", "Author"}));
        QCOMPARE(preview->firstRecord, (QStringList{"Dune", "Herbert"}));
        // Records are counted, not lines, and the header is not among them.
        QCOMPARE(preview->recordCount, 2);
        // ASCII-only bytes are reported as UTF-8.
        QCOMPARE(preview->encoding, TextEncoding::Utf8);
    }

    void previewRefusesFilesWithoutData_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("header");
        // Each row is a file with no data record: nothing at all, a header alone, or blank lines
        // only.
        QTest::newRow("empty") << QByteArray() << false;
        QTest::newRow("header only") << QByteArray("Title,Author\r\n") << true;
        QTest::newRow("blank lines") << QByteArray("\r\n\r\n") << false;
    }
    void previewRefusesFilesWithoutData()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, header);
        const Result<ImportPreview> preview = DelimitedImport::Preview(WriteFile("a.csv", bytes), {}, header);
        QVERIFY(!preview);
        QVERIFY(preview.error().message.contains("holds no data"));
        // A missing file is refused as well.
        QVERIFY(!DelimitedImport::Preview(m_fx->path("missing.csv"), {}, false));
    }

    void importableColumnsAreSortedWithoutMedia()
    {
        // Sorted by name; Cover, a media column, is not offered.
        QCOMPARE(
            DelimitedImport::ImportableColumns(*m_fx->books),
            (QStringList{"Author", "Bought", "Genre", "Notes", "Pages", "Price", "Ratio", "Read", "Title", "Year"}));
    }

    void headerNamesAreAssignedAutomatically_data()
    {
        QTest::addColumn<QStringList>("columns");
        QTest::addColumn<QStringList>("headers");
        QTest::addColumn<QStringList>("assigned");
        const QStringList books{"Author", "Book Title", "Title", "Year"};
        QTest::newRow("exact names") << books << QStringList{"Author", "Year"} << QStringList{"Author", "Year"};
        // A header that contains a column's name is given that column.
        QTest::newRow("contained name") << books << QStringList{"First Author"} << QStringList{"Author"};
        // "Book Title" contains both "Book Title" and "Title"; the later match in sorted order
        // wins, so it gets Title, not its exact match.
        QTest::newRow("later sorted match wins") << books << QStringList{"Book Title"} << QStringList{"Title"};
        // Letter case must match, so title and AUTHOR are given nothing.
        QTest::newRow("letter case counts") << books << QStringList{"title", "AUTHOR"} << QStringList{"", ""};
        QTest::newRow("no match") << books << QStringList{"ISBN"} << QStringList{""};
        // Without a header there is nothing to assign.
        QTest::newRow("no header") << books << QStringList{} << QStringList{};
    }
    void headerNamesAreAssignedAutomatically()
    {
        QFETCH(QStringList, columns);
        QFETCH(QStringList, headers);
        QFETCH(QStringList, assigned);
        QCOMPARE(DelimitedImport::AutoAssign(headers, columns), assigned);
    }

    void textIsCutTo255AndMemosKeptWhole()
    {
        const QString longText = QString(300, QLatin1Char('x'));
        const QString file = WriteFile("a.csv", (longText + "," + longText + "," + longText + "\r\n").toUtf8());
        // No header, so the three fields go to Title, Genre and Notes in order.
        const Result<ImportSummary> summary = Import(file, {"Title", "Genre", "Notes"});
        QVERIFY(summary);
        QCOMPARE(summary->items, 1);
        QCOMPARE(Stored("Title"), QString(255, QLatin1Char('x')));
        // Title and Genre are cut to 255 characters, while Notes keeps all 300 and is compared
        // through its plain text because it is stored as RTF.
        QCOMPARE(Stored("Genre"), QString(255, QLatin1Char('x')));
        QCOMPARE(RtfPlainText::FromRtf(Stored("Notes")), longText);
    }

    // A value stored otherwise than the file has it is listed by line and column with the refusals, saying how: text
    // longer than its column keeps its start, control characters (a NUL would hide the words after it from the
    // quick-search index) are left out, memos stay whole with their tabs and line breaks.
    void valuesStoredInPartAreReported_data()
    {
        QTest::addColumn<QByteArray>("line2");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("stored"); // memos as their plain text
        // The listed entry is compared with what the test builds from each refusal's line, column
        // and change.
        QTest::addColumn<QString>("listed"); // "line:column (change)", empty when not listed
        QTest::addColumn<QString>("word");   // found by quick search in the item; empty: not searched
        const QString x255(255, QLatin1Char('x'));
        const QString x300(300, QLatin1Char('x'));
        // 300 characters are cut to the first 255, and the cut is listed.
        QTest::newRow("text longer than its column")
            << ("Dune," + x300).toUtf8() << "Genre" << x255 << "2:Genre (cut to 255 characters)" << QString();
        // Exactly 255 characters fit and nothing is listed.
        QTest::newRow("text that fits") << ("Dune," + x255).toUtf8() << "Genre" << x255 << QString() << QString();
        QTest::newRow("memo of 300 characters")
            << ("Dune,\"" + x300 + "\"").toUtf8() << "Notes" << x300 << QString() << QString();
        // The explicit length keeps the NUL in the bytes; it is left out, giving "sandworm
        // riders", and quick search must still find "riders" after it.
        QTest::newRow("NUL in a text") << QByteArray("Dune,sand\0worm riders", 21) << "Genre"
                                       << "sandworm riders"
                                       << "2:Genre (control characters left out)"
                                       << "riders";
        // The NUL goes, while the memo's tab and line break stay.
        QTest::newRow("NUL in a memo") << QByteArray("Dune,\"a\0b\tc\r\nspice melange\"", 27) << "Notes"
                                       << "ab\tc\r\nspice melange"
                                       << "2:Notes (control characters left out)"
                                       << "melange";
        QTest::newRow("tabs and line breaks in a memo") << QByteArray("Dune,\"a\tb\r\nc\"") << "Notes"
                                                        << "a\tb\r\nc" << QString() << QString();
        // The control character is left out first and the rest is then cut, both changes in one
        // entry, listed in that order.
        QTest::newRow("control character and too long")
            << ("Dune,\x01" + x300).toUtf8() << "Genre" << x255
            << "2:Genre (control characters left out, cut to 255 characters)" << QString();
    }
    void valuesStoredInPartAreReported()
    {
        QFETCH(QByteArray, line2);
        QFETCH(QString, column);
        QFETCH(QString, stored);
        QFETCH(QString, listed);
        QFETCH(QString, word);
        const QString file = WriteFile("a.csv", "Title," + column.toUtf8() + "\r\n" + line2 + "\r\n");
        const Result<ImportSummary> summary = Import(file, {"Title", column}, true);
        QVERIFY(summary);
        QCOMPARE(summary->items, 1);
        const QString value = Stored(column);
        // Notes is stored as RTF and is compared by its plain text.
        QCOMPARE(column == "Notes" ? RtfPlainText::FromRtf(value) : value, stored);
        // Cut or cleaned values are not refusals.
        QCOMPARE(summary->refused, 0);
        QStringList where;
        for (const ImportRefusal& refusal : summary->refusals)
            where << QStringLiteral("%1:%2 (%3)").arg(refusal.line).arg(refusal.column, refusal.change);
        QCOMPARE(where, listed.isEmpty() ? QStringList() : QStringList{listed});
        // The changed count matches the number of listed entries.
        QCOMPARE(summary->changed, where.size());
        const QString report = summary->RefusalReport();
        if (listed.isEmpty()) {
            QCOMPARE(report, QString());
        } else {
            // The report opens with the count and then the line and column, with the stored value
            // quoted after them.
            QVERIFY2(report.startsWith("1 value was stored only in part:\r\nLine 2, column " + column + ": '"),
                     qPrintable(report));
            // The report ends with the change in parentheses, taken from the listed entry after
            // its first space, e.g. " (cut to 255 characters)".
            QVERIFY2(report.endsWith(listed.mid(listed.indexOf(' '))), qPrintable(report));
            QVERIFY(!report.contains(QChar(0)));
        }
        if (!word.isEmpty()) {
            // Exactly one item has the word, so the text after a removed NUL is in the
            // quick-search index.
            const Result<QList<int>> hits = QuickSearch::RunCategory(*m_fx->books, word);
            QVERIFY(hits);
            QCOMPARE(hits->size(), 1);
        }
    }

    // Both kinds in one list, in file order, and counted apart.
    void refusedAndCutValuesShareTheList()
    {
        const QString file =
            WriteFile("a.csv", ("One,lots," + QString(256, QLatin1Char('y')) + "\r\nTwo,12,fits\r\n").toUtf8());
        const Result<ImportSummary> summary = Import(file, {"Title", "Year", "Genre"});
        QVERIFY(summary);
        QCOMPARE(summary->refused, 1);
        QCOMPARE(summary->changed, 1);
        const QString report = summary->RefusalReport();
        // The refused count comes first, then the cut one, and entries follow in file order.
        QVERIFY2(report.startsWith("1 value could not be stored and was left empty; 1 value was stored only in part:"
                                   "\r\nLine 1, column Year: 'lots'\r\nLine 1, column Genre: 'yyy"),
                 qPrintable(report));
        QVERIFY2(report.endsWith("' (cut to 255 characters)"), qPrintable(report));
    }

    // The editor reads a memo as RTF: the file's text must come back from it as it was, whatever it holds.
    void memosAreStoredAsTheEditorStoresThem_data()
    {
        QTest::addColumn<QByteArray>("field");
        QTest::addColumn<QString>("text");
        QTest::newRow("one line") << QByteArray("Plain note") << QStringLiteral("Plain note");
        // A bare line feed comes back as a carriage return and line feed, so "two\nthree" returns
        // as "two\r\nthree".
        QTest::newRow("lines") << QByteArray("\"one\r\ntwo\nthree\r\n\"") << QStringLiteral("one\r\ntwo\r\nthree\r\n");
        // Backslashes, braces and \par are RTF's own syntax and must come back as plain text.
        QTest::newRow("RTF's own characters")
            << QByteArray("\"a\\b {c} \\par d\ttab\"") << QStringLiteral("a\\b {c} \\par d\ttab");
        // A note that begins like RTF is still stored as text, not taken as RTF.
        QTest::newRow("a note that begins like RTF")
            << QByteArray("{\\rtf1 not rich}") << QStringLiteral("{\\rtf1 not rich}");
        // Characters of two, three and four UTF-8 bytes come back as the same characters.
        QTest::newRow("accents and beyond")
            << QByteArray("\xc3\x89mile \xe2\x82\xac \xf0\x9f\x93\x9a") << QStringLiteral("Émile € \U0001F4DA");
    }
    void memosAreStoredAsTheEditorStoresThem()
    {
        QFETCH(QByteArray, field);
        QFETCH(QString, text);
        QVERIFY(Import(WriteFile("a.csv", "Dune," + field + "\r\n"), {"Title", "Notes"}));
        const QString stored = Stored("Notes");
        // Whatever the field held, the stored value is RTF.
        QVERIFY2(RtfReader::IsRtf(stored), qPrintable(stored));
        QCOMPARE(RtfPlainText::FromRtf(stored), text);
    }

    // A large import sets the table's indexes and insert triggers aside; the table must have them all again, and
    // every row what the triggers make of it.
    void theTableKeepsItsIndexesAndTriggers()
    {
        const QString table = m_fx->books->DBName();
        // The names and SQL of every index and trigger of the table, sorted by name and joined, so
        // any lost or changed one alters the text.
        const QString schema = "SELECT group_concat(name || ':' || sql, '|') FROM (SELECT name, sql FROM "
                               "sqlite_schema WHERE tbl_name = '" +
                               table + "' AND type IN ('index', 'trigger') ORDER BY name)";
        const QString before = Raw(schema);
        // A Price insert trigger exists to be set aside.
        QVERIFY(before.contains(":Price:insert"));
        // Large for the table (which is empty): some lines more than the two that matter.
        const QByteArray more = QByteArray("Z,1,0\r\n").repeated(20);
        // The two lines that matter, plus twenty more to make the import large for the empty
        // table.
        QVERIFY(Import(WriteFile("a.csv", "A,1.23456,yes\r\nB,-0.00005,0\r\n" + more), {"Title", "Price", "Read"}));
        QCOMPARE(Raw(schema), before);
        // The first two rows show the triggers' work: 1.23456 becomes 1.2346, -0.00005 becomes
        // -0.0001, "yes" becomes -1 and 0 stays 0.
        QCOMPARE(Raw("SELECT group_concat(Price || '/' || Read, ' ') FROM (SELECT * FROM " + table +
                     " ORDER BY ID LIMIT 2)"),
                 QStringLiteral("1.2346/-1 -0.0001/0"));
        // SQLite finds the file intact after the indexes were rebuilt.
        QCOMPARE(Raw("PRAGMA integrity_check"), QStringLiteral("ok"));
        Raw("INSERT INTO " + table + " (Title, Price, Read) VALUES ('C', 2.50004, 5)"); // the triggers at work
        // An ordinary insert is rounded to 2.5 and its 5 stored as -1, so the triggers are back.
        QCOMPARE(Raw("SELECT Price || '/' || Read FROM " + table + " WHERE Title = 'C'"), QStringLiteral("2.5/-1"));
    }

    // Currency values are kept to four decimal places by SQLite's round, through a trigger that a large import sets
    // aside. Whichever way each value takes there (most are bound as their text; the rest are converted and the
    // trigger's pass runs at the end), every line must store what the ordinary way stores: the converted value with
    // the trigger at work. Long numbers, where SQLite's reading and its rounding differ in the last bit, at the end
    // of the file or not at all; values beyond the Currency range are refused both ways.
    void currencyValuesAreStoredAsTheOrdinaryWayStoresThem_data()
    {
        QTest::addColumn<int>("mostDigits");
        // Up to 13 digits the numbers fit the Currency range; up to 16 some reach past it and must
        // be refused the same way on both paths.
        QTest::newRow("up to 13 digits") << 13;
        QTest::newRow("up to 16 digits") << 16;
    }
    void currencyValuesAreStoredAsTheOrdinaryWayStoresThem()
    {
        QFETCH(int, mostDigits);
        // Fixed cases: both signs of zero, trailing and leading zeros, a half-way rounding, and
        // the largest digit counts.
        QByteArrayList texts{"0",
                             "-0",
                             "12",
                             "12.5",
                             "007.10",
                             "0.0001",
                             "-0.00005",
                             "2.50005",
                             "99999999999.9999",
                             "-12345678901.0123",
                             "123456789012",
                             "1234567890123.5"};
        // Seeded with the digit count, so each data row draws the same numbers on every run.
        QRandomGenerator random{quint32(mostDigits)};
        for (int i = 0; i < 3000; ++i) {
            // Between 1 and mostDigits digits, and a third of the numbers negative.
            const int digits = 1 + int(random.bounded(mostDigits));
            QByteArray number = random.bounded(3) == 0 ? "-" : "";
            for (int d = 0; d < digits; ++d)
                number += char('0' + random.bounded(10));
            // At most 4 decimals and always fewer than the digits, so a digit stays before the
            // point: digits 3 and decimals 2 turn "123" into "1.23".
            if (const int decimals = int(random.bounded(std::min(digits, 5))); decimals > 0)
                number.insert(number.size() - decimals, '.');
            texts << number;
        }
        QByteArray bytes;
        for (const QByteArray& text : texts)
            bytes += text + ',' + text + "\r\n";
        QVERIFY(Import(WriteFile("a.csv", bytes), {"Title", "Price"}));
        // The same values the ordinary way, one row each after the imported ones.
        const QString table = m_fx->books->DBName();
        Database& db = m_fx->db();
        const clsColumn* price = m_fx->books->Columns().Item(QStringLiteral("Price"));
        QVERIFY(price);
        // The ordinary path: the value converted by ToStorage and inserted row by row with the
        // triggers in place, in one transaction.
        QVERIFY(db.BeginTrans().ok());
        StatementPtr insert;
        QVERIFY(SqliteStatement::Prepare(db.handle(), "INSERT INTO " + table + " (Title, Price) VALUES (?, ?)", &insert)
                    .ok());
        for (const QByteArray& text : texts)
            QVERIFY(
                SqliteStatement::Step(db.handle(), insert.get(),
                                      {QString::fromLatin1(text),
                                       FieldValue::ToStorage(price->Field(), QString::fromLatin1(text)).valueOr({})},
                                      [](sqlite3_stmt*) {})
                    .ok());
        QVERIFY(db.CommitTrans().ok());
        const QString lines = QString::number(texts.size());
        // Row a + N is a's ordinary twin; all N pairs must agree in title, in price (IS also
        // matches two NULLs, as for refused values) and in storage type.
        QCOMPARE(Raw("SELECT count(*) FROM " + table + " AS a JOIN " + table + " AS b ON b.ID = a.ID + " + lines +
                     " WHERE a.Title = b.Title AND a.Price IS b.Price AND typeof(a.Price) = typeof(b.Price)"),
                 lines);
    }

    void refusedValuesAreReportedAndTheRestOfTheLineKept()
    {
        const QString file = WriteFile("a.csv", "Title,Year,Bought,Read,Price\r\n"
                                                "One,1999,2001-02-03,yes,1.5\r\n"
                                                "\"Two\r\nlines\",70000,31/31/2001,maybe,lots\r\n"
                                                "Three,,,,\r\n");
        const Result<ImportSummary> summary = Import(file, {"Title", "Year", "Bought", "Read", "Price"}, true);
        QVERIFY(summary);
        QCOMPARE(summary->items, 3);
        QCOMPARE(summary->refused, 4);
        QStringList where;
        for (const ImportRefusal& refusal : summary->refusals)
            where << QStringLiteral("%1:%2=%3").arg(refusal.line).arg(refusal.column, refusal.value);
        // The four refusals of the second record, in column order.
        QCOMPARE(where, (QStringList{"3:Year=70000", "3:Bought=31/31/2001", "3:Read=maybe", "3:Price=lots"}));
        QVERIFY(summary->RefusalReport().contains("Line 3, column Year: '70000'"));
        QCOMPARE(m_fx->Value("SELECT [Title] & '|' & [Year] & '|' & [Bought] & '|' & [Read] & '|' & [Price] FROM "
                             "[" +
                             m_fx->books->DBName() + "] WHERE [Title] LIKE 'One'"),
                 QStringLiteral("One|1999|2001-02-03 00:00:00|-1|1.5"));
        // The refused values are left empty while the record's title is still stored with its line
        // break.
        QCOMPARE(m_fx->Value("SELECT [Title] FROM [" + m_fx->books->DBName() +
                             "] WHERE [Year] IS NULL AND [Bought] IS "
                             "NULL AND [Read] IS NULL AND [Price] IS NULL AND [Title] LIKE 'Two*'"),
                 QStringLiteral("Two\r\nlines"));
        // Every imported item gets Created and Modified, and none a TreeID.
        QCOMPARE(Count("[Created] IS NOT NULL AND [Modified] IS NOT NULL AND [TreeID] IS NULL"), 3);
    }

    void theListStopsAtAHundredThenCounts()
    {
        QByteArray bytes;
        // Each of the 130 lines has a Year that is not a number.
        for (int i = 0; i < 130; ++i)
            bytes += "x" + QByteArray::number(i) + ",notanumber\r\n";
        const Result<ImportSummary> summary = Import(WriteFile("a.csv", bytes), {"Title", "Year"});
        QVERIFY(summary);
        QCOMPARE(summary->refused, 130);
        // The list keeps MaxListedRefusals entries, while the count keeps all 130.
        QCOMPARE(summary->refusals.size(), ImportSummary::MaxListedRefusals);
        QVERIFY(summary->RefusalReport().endsWith("... and 30 more."));
        // The refusals leave every title stored.
        QCOMPARE(Count("[Title] IS NOT NULL"), 130);
    }

    // A file of several thousand records goes in by chunks, read on another thread and stored by one statement: every
    // item must get the values of its own line, in the order of the file, and every refusal its own line.
    void manyRecordsKeepTheirOwnValuesAndLines()
    {
        QByteArray bytes = "Title,Year,Notes\r\n";
        int line = 2;
        QStringList expectedRefusals;
        for (int i = 1; i <= 3000; ++i) {
            // Every 700th record has a Year that is refused.
            const bool refused = i % 700 == 0;
            if (refused)
                expectedRefusals << QStringLiteral("%1:Year").arg(line);
            bytes += "Item " + QByteArray::number(i) + ',' + (refused ? "never" : QByteArray::number(i % 997)) + ',';
            // Now and then a note of two lines, so that records and lines part ways.
            bytes += i % 3 == 0 ? "\"two\r\nlines\"\r\n" : "one\r\n";
            line += i % 3 == 0 ? 2 : 1;
        }
        const Result<ImportSummary> summary = Import(WriteFile("a.csv", bytes), {"Title", "Year", "Notes"}, true);
        QVERIFY(summary);
        QCOMPARE(summary->items, 3000);
        QStringList refusals;
        for (const ImportRefusal& refusal : summary->refusals)
            refusals << QStringLiteral("%1:%2").arg(refusal.line).arg(refusal.column);
        QCOMPARE(refusals, expectedRefusals);
        const QString table = m_fx->books->DBName();
        // Numbered by ID from the first row, row i must be "Item i" with Year i % 997, or an empty
        // Year where i is a multiple of 700; all 3000 matching shows order and values kept.
        QCOMPARE(Raw("SELECT count(*) FROM " + table + " WHERE Title = 'Item ' || (ID - (SELECT min(ID) FROM " + table +
                     ") + 1) AND "
                     "(Year = CAST(substr(Title, 6) AS INTEGER) % 997 OR "
                     "(Year IS NULL AND CAST(substr(Title, 6) AS INTEGER) % 700 = 0))"),
                 QStringLiteral("3000"));
        // The 1000 items whose number is a multiple of 3 are there.
        QCOMPARE(Raw("SELECT count(*) FROM " + table + " WHERE CAST(substr(Title, 6) AS INTEGER) % 3 = 0"),
                 QStringLiteral("1000"));
        // Each of those items keeps its two-line note.
        QCOMPARE(m_fx->Value("SELECT COUNT(*) FROM [" + table + "] WHERE [Notes] LIKE '*two*lines*'"),
                 QStringLiteral("1000"));
    }

    // The window handles its events while an import runs, and a handler may run statements of its own on the same
    // connection: that must happen between the import's statements, never while one of them is running.
    void eventsAreHandledBetweenStatements()
    {
        QByteArray bytes;
        // Enough records for the import to handle events many times.
        for (int i = 1; i <= 20000; ++i)
            bytes += "Item " + QByteArray::number(i) + "\r\n";
        sqlite3* db = m_fx->db().handle();
        int checks = 0;
        int running = 0;
        // Called whenever the import lets events run; it counts the calls and any statement of the
        // connection that is in the middle of a step.
        m_fx->ui.onEvents = [&] {
            ++checks;
            for (sqlite3_stmt* statement = sqlite3_next_stmt(db, nullptr); statement;
                 statement = sqlite3_next_stmt(db, statement))
                running += sqlite3_stmt_busy(statement) ? 1 : 0;
        };
        const Result<ImportSummary> summary = Import(WriteFile("a.csv", bytes), {"Title"});
        // Cleared before the checks, since the hook captures local variables.
        m_fx->ui.onEvents = nullptr;
        QVERIFY(summary);
        QCOMPARE(summary->items, 20000);
        // Handled at least nine times over the 20000 records.
        QVERIFY(checks >= 9);
        // No call found a statement in the middle of a step.
        QCOMPARE(running, 0);
    }

    void peopleNamesJoinThePeopleCategory()
    {
        // A Writers column is added; its names are expected in the People category afterwards.
        QVERIFY(modDBOperations::AddField(m_fx->db(), m_fx->books->DBName(), "Writers", 2, false, false, false, 0,
                                          m_fx->books));
        // Reloads the columns so the import sees Writers.
        QVERIFY(m_fx->books->ResetColumns().ok());
        const Result<ImportSummary> summary =
            Import(WriteFile("a.csv", "Dune,Herbert; Anderson\r\n"), {"Title", "Writers"});
        QVERIFY(summary);
        // The People category is the one with Type 1.
        const QString people = m_fx->Value("SELECT [ID] FROM [Categories] WHERE [Type] = 1");
        // Both names, split at the semicolon, are in People's table, marked with the Books
        // category's ID.
        QCOMPARE(m_fx->Value("SELECT COUNT(*) FROM [ktbl" + people +
                             "] WHERE [Name] IN ('Herbert','Anderson') AND "
                             "[Category] = '" +
                             QString::number(m_fx->books->ID()) + "'"),
                 QStringLiteral("2"));
    }

    void cancelOrFailureImportsNothing_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<int>("failingLine"); // 0: none
        QTest::newRow("cancelled") << true << 0;
        // A failure on the last of 5001 lines, and one in the middle of the rows of a chunk.
        QTest::newRow("failed on the last line") << false << 5001;
        QTest::newRow("failed amid the rows of a chunk") << false << 1500;
    }
    void cancelOrFailureImportsNothing()
    {
        QFETCH(bool, cancel);
        QFETCH(int, failingLine);
        // One item that is there before the import and must be the only one after.
        m_fx->AddItem(m_fx->books, "[Title]", "'Kept'");
        QByteArray bytes;
        // Every line a title; the failing line repeats "Kept", which the unique index made below
        // refuses.
        for (int line = 1; line <= 5001; ++line)
            // A value SQLite itself refuses: the Title index made unique below sees it twice.
            bytes += (line == failingLine ? QByteArray("Kept") : "Item " + QByteArray::number(line)) + "\r\n";
        if (!cancel)
            QVERIFY(m_fx->db().Execute("CREATE UNIQUE INDEX [OneTitle] ON [" + m_fx->books->DBName() + "] ([Title])"));
        DelimitedImport import;
        int reports = 0;
        // The first progress report cancels the import.
        connect(&import, &DelimitedImport::Progress, &import, [&] {
            if (cancel && ++reports == 1)
                import.Cancel();
        });
        // A DelimitedImport of the test's own, since its Progress signal must be connected before
        // it runs.
        const Result<ImportSummary> summary = import.Run(*m_fx->books, Settings(WriteFile("a.csv", bytes), {"Title"}));
        QVERIFY(!summary);
        if (cancel)
            QCOMPARE(summary.error().number, DbErrorNumber::Cancelled);
        else
            QVERIFY2(summary.error().message.contains(QStringLiteral("Line %1 ").arg(failingLine)),
                     qPrintable(summary.error().message));
        // Only "Kept" is left: none of the imported rows stay.
        QCOMPARE(Count("1=1"), 1);
        // No transaction is left open.
        QCOMPARE(m_fx->db().transactionDepth(), 0);
    }

    // An import whose commit another program's reading blocks is reported failed and leaves nothing open: the next
    // writes are kept when the catalog closes. Both ways of storing: with the table's indexes and triggers set
    // aside (a large import into an empty category) and row by row.
    void anImportAReaderBlocksLeavesLaterWritesKept_data()
    {
        QTest::addColumn<int>("itemsBefore");
        // No items before makes a large import into an empty category, the path that sets indexes
        // and triggers aside; 50 items make it store row by row.
        QTest::newRow("indexes and triggers set aside") << 0;
        QTest::newRow("row by row") << 50;
    }
    void anImportAReaderBlocksLeavesLaterWritesKept()
    {
        QFETCH(int, itemsBefore);
        for (int i = 0; i < itemsBefore; ++i)
            m_fx->AddItem(m_fx->books, "[Title]", QStringLiteral("'Before %1'").arg(i));
        const QString file = WriteFile("a.csv", "Dune\r\nEmma\r\n");
        // Holds a read on the catalog file, which blocks the import's commit.
        ReadingProgram reader(m_fx->db());
        QVERIFY(reader.reading());
        const Result<ImportSummary> blocked = Import(file, {"Title"});
        QVERIFY2(!blocked, "an import whose commit failed was reported done");
        // After the failed commit nothing is left open, and the connection is back in autocommit.
        QCOMPARE(m_fx->db().transactionDepth(), 0);
        QVERIFY(sqlite3_get_autocommit(m_fx->db().handle()));
        reader.Stop();
        // Once the reader stops, the same import succeeds.
        QVERIFY(Import(file, {"Title"}));
        m_fx->AddItem(m_fx->books, "[Title]", "'After'");
        const QString path = m_fx->db().path();
        // Closing and reopening the file shows what was kept: the earlier items, the two imported
        // and "After", itemsBefore + 3 in all.
        Catalog().SetLoaded(false);
        Catalog().OpenCatalog(clsFile(path));
        QVERIFY(Catalog().Loaded());
        QCOMPARE(m_fx->Value("SELECT COUNT(*) FROM [ktbl" + QString::number(BooksId()) + "]"),
                 QString::number(itemsBefore + 3));
    }

    void exportThenImportGivesTheSameItems()
    {
        const QString table = "[" + m_fx->books->DBName() + "]";
        const QString columns = "[Title],[Author],[Year],[Price],[Bought],[Read],[Ratio],[Pages],[Notes],[Genre]";
        // Values that are hard to write and read back: quotes and commas, accents, an RTF memo,
        // both ends of a 32-bit integer, a tiny double and dates.
        AddBook({{"Title", "Say \"hi\", then go"},
                 {"Author", "Zola, Émile"},
                 {"Year", 1999},
                 {"Price", 12.3456},
                 {"Bought", QDateTime(QDate(2001, 2, 3), QTime(10, 30))},
                 {"Read", true},
                 {"Ratio", 0.1},
                 {"Pages", 2147483647},
                 {"Notes", RtfPlainText::ToRtf(u"Line one\r\nline \"two\", with, {commas}")},
                 {"Genre", "Crème"}});
        AddBook({{"Title", "Plain"},
                 {"Year", -5},
                 {"Price", 0},
                 {"Bought", QDateTime(QDate(1900, 1, 1), QTime(0, 0))},
                 {"Read", false},
                 {"Ratio", -1.5e-300},
                 {"Pages", -2147483647 - 1},
                 {"Genre", "a'b"}});
        AddBook({{"Title", "Only a title"}});
        // Every value with its type, to compare after the round trip.
        const QString before = Rows(table, columns);

        const QStringList all = DelimitedExport::ExportableColumns(*m_fx->books);
        QVERIFY(all.contains("Notes"));
        // Cover is not offered for export.
        QVERIFY(!all.contains("Cover"));
        for (TextEncoding encoding : {TextEncoding::Utf8, TextEncoding::Windows1252}) {
            const QString file = m_fx->path("out.csv");
            DelimitedExport exporter;
            const Result<qint64> written = exporter.Run(*m_fx->books, {file, all, {}, encoding, true});
            QVERIFY(written);
            // Three rows are written.
            QCOMPARE(*written, 3);

            // The table is emptied before the file is imported back.
            QVERIFY(m_fx->db().Execute("DELETE * FROM " + table));
            const Result<ImportPreview> preview = DelimitedImport::Preview(file, {}, true);
            QVERIFY(preview);
            // The encoding is detected as the one written.
            QCOMPARE(preview->encoding, encoding);
            // The header holds every exported column, in the same order.
            QCOMPARE(preview->headerNames, all);
            // AutoAssign maps each header name to its own column.
            const Result<ImportSummary> summary = Import(
                file,
                DelimitedImport::AutoAssign(preview->headerNames, DelimitedImport::ImportableColumns(*m_fx->books)),
                true, encoding);
            QVERIFY(summary);
            QCOMPARE(summary->refused, 0);
            // Types and values match the rows from before.
            QCOMPARE(Rows(table, columns), before);
        }
    }

    void exportWritesTheChosenColumnsAndMemosAsPlainText()
    {
        // An RTF memo and Read set to True.
        QVERIFY(m_fx->AddItem(m_fx->books, "[Title],[Notes],[Read]", "'A', '{\\rtf1 Bold\\b  text\\b0\\par}', True"));
        const QString file = m_fx->path("out.txt");
        DelimitedExport exporter;
        // Semicolon as the separator, a single quote as the quote and no header, with the columns
        // in the chosen order.
        QVERIFY(exporter.Run(
            *m_fx->books, {file, {"Read", "Notes"}, {QLatin1Char(';'), QLatin1Char('\'')}, TextEncoding::Utf8, false}));
        // The memo is written as its plain text and every field is quoted with '.
        QCOMPARE(ReadFile(file), QByteArray("'True';'Bold text'\r\n"));
    }

    void anEmptyCategoryWritesTheHeaderOnly()
    {
        const QString file = m_fx->path("out.txt");
        DelimitedExport exporter;
        // Nothing to export: the count is 0, and -1 would mean the run failed.
        QCOMPARE(exporter.Run(*m_fx->books, {file, {"Title", "Year"}, {}, TextEncoding::Utf8, true}).valueOr(-1), 0);
        // The header alone, each name quoted.
        QCOMPARE(ReadFile(file), QByteArray("\"Title\",\"Year\"\r\n"));
    }

    void aFailedOrCancelledExportLeavesTheOldFile()
    {
        {
            // Enough rows for the export to report progress, and its first report cancels it.
            Transaction many(m_fx->db());
            for (int i = 0; i < 4000; ++i)
                QVERIFY(m_fx->db().Execute("INSERT INTO [" + m_fx->books->DBName() + "] ([Title]) VALUES ('x')"));
            QVERIFY(many.Commit().ok());
        }
        const QString file = WriteFile("old.txt", "old content");
        DelimitedExport exporter;
        connect(&exporter, &DelimitedExport::Progress, &exporter, &DelimitedExport::Cancel);
        const Result<qint64> cancelled = exporter.Run(*m_fx->books, ExportTo(file, {"Title"}));
        QCOMPARE(cancelled.error().number, DbErrorNumber::Cancelled);
        // The cancelled export leaves the old file untouched.
        QCOMPARE(ReadFile(file), QByteArray("old content"));

        DelimitedExport other;
        // A folder that is not there, a column that cannot be exported, and an empty path each
        // fail.
        QVERIFY(!other.Run(*m_fx->books, ExportTo(m_fx->path("no/such/folder/out.txt"), {"Title"})));
        QVERIFY(!other.Run(*m_fx->books, ExportTo(m_fx->path("x.txt"), {"Cover"})));
        QVERIFY(!other.Run(*m_fx->books, ExportTo(QString(), {"Title"})));
        // None of them leaves a file behind.
        QVERIFY(!QFile::exists(m_fx->path("x.txt")));
        QVERIFY(!QFile::exists(m_fx->path("no")));
        for (const QString& name : m_fx->Files())
            QVERIFY2(!name.contains(".txt."), qPrintable(name)); // no temporary file stays behind
    }

private:
    // Writes the bytes into the fixture's folder and gives back the full path; a failed write is
    // only warned about.
    QString WriteFile(const QString& name, const QByteArray& bytes)
    {
        QFile file(m_fx->path(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qWarning("cannot write %s", qPrintable(name));
        return file.fileName();
    }
    static QByteArray ReadFile(const QString& path)
    {
        QFile file(path);
        // A marker that no expected content equals, so an unreadable file fails the comparison.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
    }
    static ImportSettings Settings(const QString& file, const QStringList& assignment, bool header = false,
                                   TextEncoding encoding = TextEncoding::Utf8)
    {
        // The second member is left empty, as every test here leaves it.
        return {file, {}, encoding, header, assignment};
    }
    static ExportSettings ExportTo(const QString& file, const QStringList& columns)
    {
        // No header, other settings as in Settings().
        return {file, columns, {}, TextEncoding::Utf8, false};
    }
    int BooksId() const
    {
        // Found by name in the current catalog's categories; 0 when there is none.
        for (const auto& category : Catalog().categories())
            if (category->Name() == QLatin1String("Books"))
                return category->ID();
        return 0;
    }
    Result<ImportSummary> Import(const QString& file, const QStringList& assignment, bool header = false,
                                 TextEncoding encoding = TextEncoding::Utf8)
    {
        // A new importer for each call.
        DelimitedImport import;
        return import.Run(*m_fx->books, Settings(file, assignment, header, encoding));
    }
    void AddBook(const QVariantMap& values)
    {
        // Stores each value under its column name with its own type.
        Result<std::unique_ptr<Recordset>> rows = m_fx->db().OpenRecordset(m_fx->books->DBName());
        QVERIFY(rows);
        QVERIFY((*rows)->AddNew().ok());
        for (auto it = values.begin(); it != values.end(); ++it)
            QVERIFY2((*rows)->SetValue(it.key(), it.value()).ok(), qPrintable(it.key()));
        QVERIFY((*rows)->Update().ok());
    }
    // A value by SQLite's own SQL, straight from the file.
    QString Raw(const QString& sql)
    {
        QString value;
        StatementPtr statement;
        // A query that fails to prepare also leaves the value empty.
        if (SqliteStatement::Prepare(m_fx->db().handle(), sql, &statement).ok())
            static_cast<void>(SqliteStatement::Step(m_fx->db().handle(), statement.get(), {}, [&](sqlite3_stmt* row) {
                // Only the first column is read, and the last row stepped wins.
                value = SqliteValues::Column(row, 0).toString();
            })); // a failed query leaves the value empty, which the comparison reports
        return value;
    }
    QString Stored(const QString& column)
    {
        // Reads from the category's data table, as the tests that use it hold one item.
        return m_fx->Value("SELECT [" + column + "] FROM [" + m_fx->books->DBName() + "]");
    }
    int Count(const QString& condition)
    {
        // Counts rows of the Books table under the given condition.
        return m_fx->Value("SELECT COUNT(*) FROM [" + m_fx->books->DBName() + "] WHERE " + condition).toInt();
    }
    // Every row's values, typed, in ID order.
    QString Rows(const QString& table, const QString& columns)
    {
        // A snapshot read in ID order, so rows are compared in the order they were added.
        Result<std::unique_ptr<Recordset>> rows = m_fx->db().OpenRecordset(
            "SELECT " + columns + " FROM " + table + " ORDER BY [ID]", RecordsetType::Snapshot);
        if (!rows)
            return "(no rows)";
        QStringList lines;
        for (; !(*rows)->Eof(); static_cast<void>((*rows)->MoveNext())) {
            QStringList values;
            for (int i = 0; i < (*rows)->FieldCount(); ++i) {
                const QVariant value = (*rows)->Value(i);
                // Each value with its type name, so 1999 stored as text differs from 1999 stored
                // as a number.
                values << QStringLiteral("%1:%2").arg(value.typeName() ? value.typeName() : "null", value.toString());
            }
            lines << values.join('|');
        }
        return lines.join('\n');
    }

    // Recreated in init() for every test.
    std::unique_ptr<ModelFixture> m_fx;
};

// Runs without widgets.
QTEST_GUILESS_MAIN(TestDelimitedImport)
#include "tst_delimitedimport.moc"
