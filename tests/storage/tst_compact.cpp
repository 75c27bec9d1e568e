/*
 * Drives CompactCatalogFile against real catalog files in a scratch folder from CatalogFixture.
 * The tests check that the date stamp, the data, the search index, the file mode and symbolic
 * links survive, that refusals leave the file byte for byte as it was, and that a damaged file is
 * salvaged row by row. The helpers add People rows and back-date LastCompact so a fresh stamp
 * shows, hash raw bytes to prove a file unchanged, and read the stamp back over a separate
 * connection. CompactHooks lets a test replace the copy step, stop after a chosen CompactStep or
 * shorten the busy wait, so each failure point can be forced in turn.
 */
#include "CatalogFixture.h"
#include "PeopleRows.h"

#include "search/QuickSearch.h"
#include "search/SearchIndex.h"
#include "storage/modDBOperations.h"

#include <QCryptographicHash>
#include <QtTest>

#include <sys/stat.h>

using modDBOperations::CompactCatalogFile;
using modDBOperations::CompactHooks;
using modDBOperations::CompactReport;
using modDBOperations::CompactStep;

// Repair and compaction never lose the catalog: whatever step fails or is cut short, the file under its name is
// the old catalog or the new one.
class TestCompact : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void compactingAClosedCatalogStampsTheDate();
    void compactingKeepsTheDataAndShrinksTheFile();
    void compactingWhileAnotherCatalogIsOpenLeavesTheDate();
    void compactingKeepsTheSearchIndex();
    void anInterruptionLeavesAWholeCatalog_data();
    void anInterruptionLeavesAWholeCatalog();
    void leftoversOfThisCatalogAloneAreRemoved();
    void aSymbolicLinkStaysALinkToTheCompactedFile();
    void permissionsAreKept_data();
    void permissionsAreKept();
    void aReadOnlyCatalogIsRefused_data();
    void aReadOnlyCatalogIsRefused();
    void aDamagedFileKeepsItsReadableRows();
    void aCatalogAnotherProgramHasOpenIsRefused();
    void anInvalidPathIsRefusedSilently();

private:
    static QByteArray Hash(const QString& path);
    static QDate LastCompact(const QString& path);
    static void AddPeople(const QString& path, int count, int notesLength);
};

// Hashes the whole file with SHA-256, or yields an empty array when it cannot be opened; tests
// compare the value taken before and after a refused compaction to prove not one byte changed.
QByteArray TestCompact::Hash(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// Opens its own connection, so it reads what is on disk rather than the loaded catalog's view. A
// file that will not open, or an unreadable value, gives an invalid QDate, which never equals
// today.
QDate TestCompact::LastCompact(const QString& path)
{
    Result<std::unique_ptr<Database>> db = Database::Open(path);
    if (!db)
        return {};
    return db.value()->LookupValue("SELECT [LastCompact] FROM [Catalog]").valueOr({}).toDate();
}

// Back-dates LastCompact to 1 January 2001 after adding the rows, so a compaction that stamps the
// date shows today and one that does not still shows 2001. QVERIFY here returns from this helper
// only: a failure is recorded, but the calling test goes on.
void TestCompact::AddPeople(const QString& path, int count, int notesLength)
{
    std::unique_ptr<Database> db = AddPeopleRows(path, count, notesLength);
    QVERIFY(db);
    QVERIFY(db->Execute("UPDATE [Catalog] SET [LastCompact] = #1/1/2001#"));
}

void TestCompact::compactingAClosedCatalogStampsTheDate()
{
    CatalogFixture fx;
    const QString file = fx.NewCatalog();
    AddPeople(file, 1, 1);
    DbError error;
    QVERIFY(CompactCatalogFile(clsFile(file), &error));
    // Only test.kst remains: no working copy, journal or backup is left beside it.
    QCOMPARE(fx.Files(), QStringList{"test.kst"});
    QVERIFY(!Catalog().database()); // the catalog object does not keep the file open
    // The stamp moves from the 2001 back-dating to today.
    QCOMPARE(LastCompact(file), QDate::currentDate());
}

void TestCompact::compactingKeepsTheDataAndShrinksTheFile()
{
    CatalogFixture fx;
    const QString file = fx.NewCatalog();
    // 3000 rows with notes of length 200 give the file enough pages that deleting all but ten
    // frees space for compaction to return.
    AddPeople(file, 3000, 200);
    {
        // The block ends this connection before compacting, because a connection that has read the
        // file makes compaction refuse it, as aCatalogAnotherProgramHasOpenIsRefused shows.
        Result<std::unique_ptr<Database>> db = Database::Open(file);
        QVERIFY(db.value()->Execute("DELETE * FROM [ktbl2] WHERE [ID] > 10"));
    }
    const qint64 before = QFileInfo(file).size();
    QVERIFY(CompactCatalogFile(clsFile(file)));
    QVERIFY(QFileInfo(file).size() < before);
    Result<std::unique_ptr<Database>> db = Database::Open(file);
    QVERIFY(db);
    // IDs 1 to 10 are the rows kept.
    QCOMPARE(modDBOperations::QueryCount("SELECT COUNT(*) FROM [ktbl2]", db.value().get()), 10);
    // The numbering carries on after the highest number ever given, compaction or not.
    QVERIFY(db.value()->Execute("INSERT INTO [ktbl2] ([Name]) VALUES ('Next')"));
    // The 3000 rows took IDs 1 to 3000 and only 1 to 10 remain, yet the new row must get 3001, not
    // 11.
    QCOMPARE(modDBOperations::QueryValue(db.value().get(), "SELECT [ID] FROM [ktbl2] WHERE [Name] = 'Next'"),
             QString("3001"));
}

void TestCompact::compactingWhileAnotherCatalogIsOpenLeavesTheDate()
{
    CatalogFixture fx;
    // Opening open.kst makes it the program's current catalog before other.kst is created beside
    // it.
    QVERIFY(fx.OpenNew("open.kst"));
    const QString other = fx.NewCatalog("other.kst");
    AddPeople(other, 1, 1);
    QVERIFY(CompactCatalogFile(clsFile(other)));
    QVERIFY(Catalog().Loaded());
    QCOMPARE(Catalog().File.Name(), QString("open.kst"));
    // The date stays at the 2001 back-dating: compacting a file other than the open one does not
    // write the stamp.
    QCOMPARE(LastCompact(other), QDate(2001, 1, 1));
    // The open catalog itself is not compacted under its own feet.
    DbError error;
    QVERIFY(!CompactCatalogFile(Catalog().File, &error));
    QVERIFY(!error.message.isEmpty());
}

void TestCompact::compactingKeepsTheSearchIndex()
{
    CatalogFixture fx;
    // Rows go in through fx.db() while the catalog is loaded, so the search index is kept up as
    // they are written.
    QVERIFY(fx.OpenNew());
    const QString file = fx.path("test.kst");
    QVERIFY(fx.db().BeginTrans().ok());
    // When i is a multiple of 3 the name is O'Brien, with the quote doubled for SQL, otherwise
    // Émile; every fifth row gets RTF notes with LANTERN in bold, the rest plain text, so the
    // searched words meet mixed case, accents and markup.
    for (int i = 1; i <= 200; ++i)
        QVERIFY(fx.db().Execute(QString("INSERT INTO [ktbl2] ([Name],[Notes]) VALUES ('%1 %2','%3')")
                                    .arg(i % 3 ? QString("Émile") : QString("O''Brien"))
                                    .arg(i)
                                    .arg(i % 5 ? QString("by the lantern") : QString("{\\rtf1 {\\b LANTERN}}"))));
    // Rows 151 to 200 go, leaving 150 rows; the lantern count of 150 below checks that the index
    // dropped them too.
    QVERIFY(fx.db().Execute("DELETE * FROM [ktbl2] WHERE [ID] > 150"));
    QVERIFY(fx.db().CommitTrans().ok());
    // Runs a quick search over every category of the loaded catalog; a failed search becomes an
    // empty list.
    const auto hits = [](const QString& word, QuickSearch::Method method = QuickSearch::Method::Best) {
        return QuickSearch::Run(Catalog().categories(), word, method).valueOr({});
    };
    // The results before compaction are the reference that the same searches must match after it.
    const QStringList words{"émile", "o'brien", "lantern", "ÉMILE 12"};
    QList<QList<QuickSearch::Hit>> before;
    for (const QString& word : words)
        before << hits(word);
    QCOMPARE(before[2].size(), 150);
    // -1 when the size cannot be read; after compaction the fallback is -2, so two failed reads
    // cannot compare equal.
    const qint64 indexBytes = SearchIndex::SizeInBytes(fx.db()).valueOr(-1);
    // Unloaded and closed first, because compaction refuses the catalog that is open, as
    // compactingWhileAnotherCatalogIsOpenLeavesTheDate shows.
    Catalog().SetLoaded(false);
    Catalog().CloseDatabase();

    QVERIFY(CompactCatalogFile(clsFile(file)));
    {
        // Current as the compacted file stands, before opening could rebuild it.
        Result<std::unique_ptr<Database>> db = Database::Open(file);
        QVERIFY(db);
        QVERIFY(SearchIndex::IsCurrent(*db.value(), "ktbl2"));
        // The index takes the same number of bytes, so compaction carried it over whole.
        QCOMPARE(SearchIndex::SizeInBytes(*db.value()).valueOr(-2), indexBytes);
    }
    // Reopening makes it the current catalog again for hits() and fx.db().
    Catalog().OpenCatalog(clsFile(file));
    QVERIFY(Catalog().Loaded());
    for (int i = 0; i < words.size(); ++i) {
        QCOMPARE(hits(words[i]), before[i]);
        // The Scan method must return the same hits as before as well.
        QCOMPARE(hits(words[i], QuickSearch::Method::Scan), before[i]);
    }
    // Its triggers came along: a new item is found at once.
    QVERIFY(fx.db().Execute("INSERT INTO [ktbl2] ([Name]) VALUES ('Zanzibar')"));
    QCOMPARE(hits("zanzibar").size(), 1);
}

void TestCompact::anInterruptionLeavesAWholeCatalog_data()
{
    QTest::addColumn<int>("copy"); // 0 the real copy, 1 half a file then a full disk, 2 an empty file
    // stopAfter is the CompactStep after which afterStep returns an error; -1 matches no step, so
    // only the copy hook fails those rows.
    QTest::addColumn<int>("stopAfter");
    // Tells whether the file was already replaced when the run stopped.
    QTest::addColumn<bool>("compacted");
    const int none = -1;
    QTest::newRow("copy fails half-way") << 1 << none << false;
    QTest::newRow("copy does not open") << 2 << none << false;
    QTest::newRow("after the copy") << 0 << int(CompactStep::Copied) << false;
    QTest::newRow("after the sync") << 0 << int(CompactStep::Synced) << false;
    // Stopping after Replaced still fails the call, but the new file is already in place, so the
    // date is today's.
    QTest::newRow("after the rename") << 0 << int(CompactStep::Replaced) << true;
}

void TestCompact::anInterruptionLeavesAWholeCatalog()
{
    QFETCH(int, copy);
    QFETCH(int, stopAfter);
    QFETCH(bool, compacted);
    CatalogFixture fx;
    const QString file = fx.NewCatalog();
    AddPeople(file, 50, 10);
    const QByteArray original = Hash(file);
    CompactHooks hooks;
    // The hook writes a partial working copy, then reports a full disk, so compaction must discard
    // the partial file.
    if (copy == 1)
        hooks.copy = [](Database&, const QString& target) {
            QFile partial(target);
            if (partial.open(QIODevice::WriteOnly))
                partial.write("half a catalog");
            return DbError{DbErrorNumber::Io, QStringLiteral("The disk is full.")};
        };
    else if (copy == 2)
        hooks.copy = [](Database&, const QString&) { return DbError{}; };
    // Fails only at the chosen step and lets every other step pass.
    hooks.afterStep = [stopAfter](CompactStep step) {
        return int(step) == stopAfter ? DbError{DbErrorNumber::Io, QStringLiteral("Stopped.")} : DbError{};
    };
    DbError error;
    // Every row expects failure with a message, even the one stopped after the rename.
    QVERIFY(!CompactCatalogFile(clsFile(file), &error, nullptr, hooks));
    QVERIFY(!error.message.isEmpty());
    // Wherever the run stopped, no working copy or backup is left.
    QCOMPARE(fx.Files(), QStringList{"test.kst"});
    if (!compacted) {
        // Before the rename, the message says the catalog was left as it is, and the bytes are
        // unchanged.
        QVERIFY2(error.message.contains("left as it is"), qPrintable(error.message));
        QCOMPARE(Hash(file), original);
    } else {
        QCOMPARE(LastCompact(file), QDate::currentDate());
    }
    // Either way the file opens with all 50 rows.
    Result<std::unique_ptr<Database>> db = Database::Open(file);
    QVERIFY(db);
    QCOMPARE(modDBOperations::QueryCount("SELECT COUNT(*) FROM [ktbl2]", db.value().get()), 50);
}

void TestCompact::leftoversOfThisCatalogAloneAreRemoved()
{
    CatalogFixture fx;
    const QString file = fx.NewCatalog();
    const QString other = fx.NewCatalog("other.kst");
    // What killed runs leave: working copies of this catalog and of another, and an old run's temp.kst.
    const QStringList theirs{".other.kst.compact-Xy34Zw", "temp.kst", ".test.kst.compact-Ab12Cd.bak"};
    // The two extra names, a working copy and a journal named for test.kst, are this catalog's
    // leftovers and must disappear.
    for (const QString& name : theirs + QStringList{".test.kst.compact-Ab12Cd", ".test.kst.compact-Ef56Gh-journal"}) {
        QFile leftover(fx.path(name));
        QVERIFY(leftover.open(QIODevice::WriteOnly));
        leftover.write("someone's file");
    }
    QVERIFY(CompactCatalogFile(clsFile(file)));
    QStringList expected = theirs + QStringList{"other.kst", "test.kst"};
    expected.sort();
    QCOMPARE(fx.Files(), expected);
    // temp.kst keeps its content byte for byte.
    QFile kept(fx.path("temp.kst"));
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("someone's file"));
    // The other catalog still compacts with its own leftover beside it.
    QVERIFY(CompactCatalogFile(clsFile(other)));
}

void TestCompact::aSymbolicLinkStaysALinkToTheCompactedFile()
{
    CatalogFixture fx;
    QVERIFY(QDir(fx.dir.path()).mkdir("real"));
    const QString file = fx.NewCatalog("real/test.kst");
    AddPeople(file, 1, 1);
    const QString link = fx.path("link.kst");
    QVERIFY(QFile::link(file, link));
    // Compacting through the link must rewrite the file it points to and leave the link itself as
    // it is.
    QVERIFY(CompactCatalogFile(clsFile(link)));
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(QFileInfo(link).symLinkTarget(), file);
    QCOMPARE(LastCompact(file), QDate::currentDate());
    // No leftovers appear in real/, beside the linked file.
    QCOMPARE(QDir(fx.path("real")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"test.kst"});
}

void TestCompact::permissionsAreKept_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("0600") << 0600;
    QTest::newRow("0640") << 0640;
    QTest::newRow("0664") << 0664;
}

void TestCompact::permissionsAreKept()
{
    QFETCH(int, mode);
    CatalogFixture fx;
    const QString file = fx.NewCatalog();
    // The mode is set before compacting; the rebuilt file must carry the same bits.
    QCOMPARE(::chmod(QFile::encodeName(file).constData(), mode_t(mode)), 0);
    QVERIFY(CompactCatalogFile(clsFile(file)));
    struct stat st {
    };
    QCOMPARE(::stat(QFile::encodeName(file).constData(), &st), 0);
    // 07777 masks off the file-type bits and keeps the permission, setuid, setgid and sticky bits.
    QCOMPARE(int(st.st_mode & 07777), mode);
}

void TestCompact::aReadOnlyCatalogIsRefused_data()
{
    QTest::addColumn<QString>("readOnly");
    QTest::newRow("file") << "test.kst";
    // "." makes the fixture folder itself read-only, so no new file can be created beside a
    // catalog that is still writable.
    QTest::newRow("folder") << ".";
}

void TestCompact::aReadOnlyCatalogIsRefused()
{
    QFETCH(QString, readOnly);
    CatalogFixture fx;
    const QString file = fx.NewCatalog();
    const QByteArray original = Hash(file);
    // cleanPath turns the folder path ending in "/." into the folder itself.
    const QByteArray target = QFile::encodeName(QDir::cleanPath(fx.path(readOnly)));
    struct stat before {
    };
    QCOMPARE(::stat(target.constData(), &before), 0);
    // Keeps the read and execute bits of the old mode and clears every write bit: 0755 becomes
    // 0555 and 0644 becomes 0444.
    QCOMPARE(::chmod(target.constData(), before.st_mode & 0555), 0);
    DbError error;
    const bool compacted = CompactCatalogFile(clsFile(file), &error);
    // Restored before any check, because a failing QCOMPARE returns at once.
    QCOMPARE(::chmod(target.constData(), before.st_mode & 07777), 0); // so the folder can be cleared
    QVERIFY(!compacted);
    QCOMPARE(error.number, DbErrorNumber::ReadOnly);
    // The message names the cause and says the catalog was left as it is.
    QVERIFY2(error.message.contains("read-only") && error.message.contains("left as it is"), qPrintable(error.message));
    QCOMPARE(Hash(file), original);
    QCOMPARE(fx.Files(), QStringList{"test.kst"});
}

void TestCompact::aDamagedFileKeepsItsReadableRows()
{
    CatalogFixture fx;
    const QString file = fx.NewCatalog();
    constexpr int people = 2000;
    AddPeople(file, people, 600);
    {
        // Two pages from the middle of the file, where the People rows are, scribbled over.
        QFile raw(file);
        QVERIFY(raw.open(QIODevice::ReadWrite));
        // 4096 is the stride used to place the damage.
        const qint64 pageSize = 4096;
        // The middle of the file, rounded down to a multiple of 4096, plus 100: a 1,000,000-byte
        // file gives 244 × 4096 = 999,424, so writing starts at 999,524.
        raw.seek(raw.size() / 2 / pageSize * pageSize + 100);
        // 8192 − 200 = 7992 bytes, ending 100 bytes short of the second 4096-byte boundary after
        // the start point.
        raw.write(QByteArray(2 * pageSize - 200, '\x5a'));
    }
    const QByteArray damaged = Hash(file);
    // The rows a reader can still reach one by one, by their numbers.
    QStringList readable;
    {
        Result<std::unique_ptr<Database>> db = Database::Open(file);
        QVERIFY(db);
        // Each ID is looked up on its own, so a broken page costs only the rows on it; a row
        // counts only if its name still reads back as Person and its ID.
        for (int id = 1; id <= people; ++id) {
            const Result<QVariant> name =
                db.value()->LookupValue(QString("SELECT [Name] FROM [ktbl2] WHERE [ID] = %1").arg(id));
            if (name && name->toString() == QString("Person %1").arg(id))
                readable << name->toString();
        }
    }
    // Between half and all of the rows must be readable, so the damage both hit rows and left most
    // of them.
    QVERIFY(readable.size() > people / 2);
    QVERIFY2(readable.size() < people, "the damage missed the rows");

    DbError error;
    CompactReport report;
    // A damaged file counts as a success: it is salvaged rather than refused.
    QVERIFY2(CompactCatalogFile(clsFile(file), &error, &report), qPrintable(error.message));
    QVERIFY(report.repaired());
    const QString keptAs = fx.path(QString("test (damaged %1).kst").arg(QDate::currentDate().toString(Qt::ISODate)));
    // The damaged original is kept beside the catalog as "test (damaged <today in ISO form>).kst".
    QCOMPARE(report.damagedCopy, keptAs);
    QCOMPARE(Hash(keptAs), damaged);
    QCOMPARE(fx.Files(), (QStringList{QFileInfo(keptAs).fileName(), "test.kst"}));
    // An empty list means no integrity problems; a failure to check becomes a one-item list, so it
    // cannot pass.
    QCOMPARE(Database::CheckIntegrity(file).valueOr({"unreadable"}), QStringList());
    Result<std::unique_ptr<Database>> db = Database::Open(file);
    QVERIFY(db);
    Result<std::unique_ptr<Recordset>> rows =
        db.value()->OpenRecordset("SELECT [Name] FROM [ktbl2] ORDER BY [ID]", RecordsetType::Snapshot);
    QVERIFY(rows);
    QStringList saved;
    for (Recordset& rs = *rows.value(); !rs.Eof();) {
        saved << rs.Value(0).toString();
        QVERIFY(rs.MoveNext().ok());
    }
    // The salvaged rows are exactly the ones readable one by one, in ID order.
    QCOMPARE(saved, readable);
    const QString summary = report.Summary(file);
    QVERIFY2(
        summary.contains(QString("ktbl2: %1 rows saved, %2 lost").arg(readable.size()).arg(people - readable.size())),
        qPrintable(summary));
    QVERIFY(summary.contains("Categories: 2 rows saved, 0 lost"));
    // Both connections are closed before the program opens the file as its catalog.
    rows.value()->Close();
    db.value()->Close();
    // The salvaged catalog is a catalog: it opens as one and numbers on after the original.
    Catalog().OpenCatalog(clsFile(file));
    QVERIFY(Catalog().Loaded());
    // IDs went up to 2000, so the next one must be 2001 even if the highest rows were lost.
    const Result<int> added = fx.db().Execute("INSERT INTO [ktbl2] ([Name]) VALUES ('Next')");
    QVERIFY2(added, qPrintable(added.error().message));
    QCOMPARE(modDBOperations::QueryValue(&fx.db(), "SELECT [ID] FROM [ktbl2] WHERE [Name] = 'Next'"),
             QString::number(people + 1));
}

void TestCompact::aCatalogAnotherProgramHasOpenIsRefused()
{
    CatalogFixture fx;
    const QString file = fx.NewCatalog();
    // The other program has read the file: a compaction now would leave its later writes in the old file.
    Result<std::unique_ptr<Database>> other = Database::Open(file);
    QVERIFY(other);
    // The count query makes this connection actually read the file; opening alone is not what is
    // tested.
    QVERIFY(other.value()->LookupValue("SELECT COUNT(*) FROM [Categories]"));
    CompactHooks hooks;
    // A zero busy timeout makes compaction give up at once instead of waiting for the other
    // connection.
    hooks.busyTimeoutMs = 0;
    DbError error;
    QVERIFY(!CompactCatalogFile(clsFile(file), &error, nullptr, hooks));
    QCOMPARE(error.number, 3045);
    QVERIFY2(error.message.contains("in use"), qPrintable(error.message));
    // The refusal leaves no working copy behind.
    QCOMPARE(fx.Files(), QStringList{"test.kst"});
}

void TestCompact::anInvalidPathIsRefusedSilently()
{
    CatalogFixture fx;
    DbError error;
    // "Cancel" as the path is refused without any error message.
    QVERIFY(!CompactCatalogFile(clsFile("Cancel"), &error));
    QVERIFY(error.message.isEmpty());
    // A folder path ending in a slash is refused as well, and neither call shows the user a
    // message.
    QVERIFY(!CompactCatalogFile(clsFile(fx.dir.path() + "/"), &error));
    QVERIFY(fx.ui.messages.isEmpty());
}

QTEST_GUILESS_MAIN(TestCompact)
#include "tst_compact.moc"
