/*
 * Checks the SQL helpers in SqlFunctions on in-memory SQLite connections. JetLike and
 * CompareNoCase are called directly and also through SQL on a connection prepared by
 * RegisterCatalogFunctions and RegisterDialectLike, and both paths must give the same answer.
 * OpenMemory builds a connection with or without those registrations, Scalar runs one statement
 * and returns its first value, and SqlOrder turns a collated comparison into -1, 0 or 1. Tests
 * with fixed seeds compare the catalog collation against SQLite's NOCASE for ASCII text, and
 * against CompareNoCase beyond it.
 */
#include "platform/SqlFunctions.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QtTest>

#include <sqlite3.h>

#include <memory>

namespace
{

// The deleter for Db: the connection is closed with sqlite3_close_v2 when the pointer goes out of
// scope.
struct Closer {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using Db = std::unique_ptr<sqlite3, Closer>;

// Returns null if opening or either registration fails. sqlite3_open can hand back a handle even
// when it fails, so that handle is closed here. Without the catalog functions the connection has
// only SQLite's own functions and collations, which asciiOrderIsSqliteNocase uses as its
// reference.
Db OpenMemory(bool catalogFunctions)
{
    sqlite3* raw = nullptr;
    if (sqlite3_open(":memory:", &raw) != SQLITE_OK) {
        sqlite3_close_v2(raw);
        return nullptr;
    }
    Db db(raw);
    // On a failed registration, db's destructor closes the connection as null is returned.
    if (catalogFunctions &&
        (RegisterCatalogFunctions(db.get()) != SQLITE_OK || RegisterDialectLike(db.get()) != SQLITE_OK))
        return nullptr;
    return db;
}

// The deleter for Statement: the statement is finalized with sqlite3_finalize when the pointer
// goes out of scope.
struct Finalizer {
    void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
};
using Statement = std::unique_ptr<sqlite3_stmt, Finalizer>;

// The first column of the only row of sql with two text parameters; an invalid QVariant for NULL,
// the error message as a QString prefixed "error:" when the statement fails.
QVariant Scalar(sqlite3* db, const char* sql, const QString& a = QString(), const QString& b = QString())
{
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &raw, nullptr) != SQLITE_OK)
        return QStringLiteral("error:") + QString::fromUtf8(sqlite3_errmsg(db));
    Statement stmt(raw);
    const QByteArray first = a.toUtf8();
    const QByteArray second = b.toUtf8();
    // Only the parameters the statement declares are bound, so the same helper serves statements
    // with none, one or two. SQLITE_TRANSIENT makes SQLite copy the text, because first and second
    // are destroyed before stmt is finalized.
    if (sqlite3_bind_parameter_count(raw) >= 1)
        sqlite3_bind_text(raw, 1, first.constData(), int(first.size()), SQLITE_TRANSIENT);
    if (sqlite3_bind_parameter_count(raw) >= 2)
        sqlite3_bind_text(raw, 2, second.constData(), int(second.size()), SQLITE_TRANSIENT);
    const int rc = sqlite3_step(raw);
    // A statement that returns no row counts as a failure too, and gives SQLite's current message.
    if (rc != SQLITE_ROW)
        return QStringLiteral("error:") + QString::fromUtf8(sqlite3_errmsg(db));
    // Integers come back as qint64 and NULL as an invalid QVariant. Every other type, reals
    // included, is read as text, so tests compare such results as strings.
    switch (sqlite3_column_type(raw, 0)) {
    case SQLITE_NULL:
        return QVariant();
    case SQLITE_INTEGER:
        return QVariant(qint64(sqlite3_column_int64(raw, 0)));
    default:
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(raw, 0)));
    }
}

// Reduces a comparison result of any size to -1, 0 or 1, so it can be compared with SqlOrder.
int Sign(qint64 value)
{
    return value < 0 ? -1 : value > 0 ? 1 : 0;
}

// -1, 0 or 1 as SQLite orders a and b under the given collation of db.
int SqlOrder(sqlite3* db, const QString& a, const QString& b, const char* collation = CatalogCollation)
{
    // Each comparison yields 0 or 1, so 'b' against 'a' gives 1 - 0 = 1, and equal texts give 0 -
    // 0 = 0. Numbered parameters let each value be bound once and used twice.
    const QByteArray sql =
        QByteArray("SELECT (?1 > ?2 COLLATE ") + collation + ") - (?1 < ?2 COLLATE " + collation + ")";
    const QVariant order = Scalar(db, sql.constData(), a, b);
    return int(order.toLongLong());
}

// The length runs from 0 to longest inclusive. A pick that lands on either half of a surrogate
// pair adds both halves, so the result can hold more QChars than longest.
QString RandomText(QRandomGenerator& random, const QString& alphabet, int longest)
{
    const int length = random.bounded(longest + 1);
    QString text;
    for (int i = 0; i < length; ++i) {
        // Characters outside the BMP are kept whole.
        const int at = random.bounded(int(alphabet.size()));
        if (alphabet[at].isLowSurrogate() && at > 0)
            text += alphabet.mid(at - 1, 2);
        else if (alphabet[at].isHighSurrogate() && at + 1 < alphabet.size())
            text += alphabet.mid(at, 2);
        else
            text += alphabet[at];
    }
    return text;
}

} // namespace

class TestSqlFunctions : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // value, pattern, and whether JetLike should match. In the patterns, * matches any run, ? one
    // character (a whole non-BMP one), # one digit, and [..] a list or range, with [!..] negating
    // it; all of these ignore case. Inside brackets, *, ? and # are literal. % and _ are ordinary
    // characters, an unclosed [ is literal, and [] matches no character, so a[]b matches ab.
    void jetLike_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<bool>("matches");

        QTest::newRow("same text") << "abc"
                                   << "abc" << true;
        QTest::newRow("case ignored") << "ABC"
                                      << "abc" << true;
        QTest::newRow("accent case ignored") << "é"
                                             << "É" << true;
        QTest::newRow("accent is not the bare letter") << "é"
                                                       << "e" << false;
        QTest::newRow("longer value") << "abcd"
                                      << "abc" << false;
        QTest::newRow("empty pattern, empty value") << ""
                                                    << "" << true;
        QTest::newRow("empty pattern") << "a"
                                       << "" << false;
        QTest::newRow("star alone, empty value") << ""
                                                 << "*" << true;
        QTest::newRow("star prefix") << "abc"
                                     << "a*" << true;
        QTest::newRow("star suffix") << "abc"
                                     << "*c" << true;
        QTest::newRow("contains") << "xxabcxx"
                                  << "*BC*" << true;
        QTest::newRow("contains, missing") << "xxabxcx"
                                           << "*bc*" << false;
        QTest::newRow("star run") << "abc"
                                  << "a**c" << true;
        QTest::newRow("star needs backtracking") << "abcabd"
                                                 << "*abd" << true;
        QTest::newRow("two stars") << "mississippi"
                                   << "m*iss*ppi" << true;
        QTest::newRow("two stars, no match") << "mississippi"
                                             << "m*iss*x" << false;
        QTest::newRow("accented contains") << "Ébène"
                                           << "*BÈNE" << true;
        QTest::newRow("question mark") << "abc"
                                       << "a?c" << true;
        QTest::newRow("question mark needs a character") << "ac"
                                                         << "a?c" << false;
        QTest::newRow("question mark is one character") << "abbc"
                                                        << "a?c" << false;
        QTest::newRow("question mark takes a whole non-BMP character") << QString::fromUtf8("\xF0\x9D\x92\x9C"
                                                                                            "b")
                                                                       << "?b" << true;
        QTest::newRow("hash digit") << "a1c"
                                    << "a#c" << true;
        QTest::newRow("hash refuses letter") << "abc"
                                             << "a#c" << false;
        QTest::newRow("list") << "b"
                              << "[abc]" << true;
        QTest::newRow("list, case ignored") << "B"
                                            << "[abc]" << true;
        QTest::newRow("list, missing") << "d"
                                       << "[abc]" << false;
        QTest::newRow("range") << "m"
                               << "[a-z]" << true;
        QTest::newRow("range, other case") << "M"
                                           << "[a-z]" << true;
        QTest::newRow("range, digit") << "5"
                                      << "[a-z]" << false;
        QTest::newRow("range of accented letters, other case") << "É"
                                                               << "[à-ÿ]" << true;
        QTest::newRow("negated list") << "d"
                                      << "[!abc]" << true;
        QTest::newRow("negated list refuses listed") << "a"
                                                     << "[!abc]" << false;
        QTest::newRow("negated list refuses other case") << "A"
                                                         << "[!abc]" << false;
        QTest::newRow("negated range") << "5"
                                       << "[!a-z]" << true;
        QTest::newRow("hyphen last is literal") << "-"
                                                << "[a-]" << true;
        QTest::newRow("hyphen first is literal") << "-"
                                                 << "[-a]" << true;
        QTest::newRow("hyphen list refuses other") << "b"
                                                   << "[a-]" << false;
        QTest::newRow("bracketed star") << "a*c"
                                        << "a[*]c" << true;
        QTest::newRow("bracketed star is not a wildcard") << "abc"
                                                          << "a[*]c" << false;
        QTest::newRow("bracketed question mark") << "a?c"
                                                 << "a[?]c" << true;
        QTest::newRow("bracketed question mark is not a wildcard") << "abc"
                                                                   << "a[?]c" << false;
        QTest::newRow("bracketed hash") << "a#c"
                                        << "a[#]c" << true;
        QTest::newRow("bracketed hash is not a wildcard") << "a1c"
                                                          << "a[#]c" << false;
        QTest::newRow("empty brackets match nothing") << "ab"
                                                      << "a[]b" << true;
        QTest::newRow("percent is ordinary") << "50%"
                                             << "50%" << true;
        QTest::newRow("percent is not a wildcard") << "500"
                                                   << "50%" << false;
        QTest::newRow("underscore is ordinary") << "a_c"
                                                << "a_c" << true;
        QTest::newRow("underscore is not a wildcard") << "abc"
                                                      << "a_c" << false;
        QTest::newRow("unclosed bracket is literal") << "[abc"
                                                     << "[abc" << true;
        QTest::newRow("unclosed bracket after star") << "x["
                                                     << "*[" << true;
        QTest::newRow("unclosed bracket, other text") << "abc"
                                                      << "[abc" << false;
        QTest::newRow("closing bracket alone is literal") << "a]"
                                                          << "a]" << true;
    }
    // Each row opens a new connection. ?1 is bound to value and ?2 to pattern, so LIKE must agree
    // with the direct call.
    void jetLike()
    {
        QFETCH(QString, value);
        QFETCH(QString, pattern);
        QFETCH(bool, matches);
        QCOMPARE(JetLike(value, pattern), matches);

        // The SQL operator gives the same answer (SQLite calls like(pattern, value)).
        const Db db = OpenMemory(true);
        QCOMPARE(Scalar(db.get(), "SELECT ?1 LIKE ?2", value, pattern), QVariant(qint64(matches ? 1 : 0)));
    }

    // 20000 a's against a pattern of repeated *a pairs ending in *b, which cannot match. A matcher
    // that retried every split for each star would not finish, so both checks together must take
    // under five seconds.
    void manyStarsStayFast()
    {
        const QString value(20000, QLatin1Char('a'));
        const QString pattern = QStringLiteral("*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*b");
        QElapsedTimer timer;
        timer.start();
        QVERIFY(!JetLike(value, pattern));
        const Db db = OpenMemory(true);
        QCOMPARE(Scalar(db.get(), "SELECT ?1 LIKE ?2", value, pattern), QVariant(qint64(0)));
        QVERIFY2(timer.elapsed() < 5000, "matching went exponential");
    }

    // Each row gives SQL run as written and the result Scalar should return. NULL on either side
    // gives NULL, numbers match as their text, and ESCAPE makes the next character literal but
    // must be a single character. A pattern taken from a column is applied row by row: "ab"
    // against a*, b* and ?b gives 1, 0 and 1, joined as "101".
    void likeOperands_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QVariant>("result");
        QTest::newRow("NULL value") << "SELECT NULL LIKE 'a*'" << QVariant();
        QTest::newRow("NULL pattern") << "SELECT 'a' LIKE NULL" << QVariant();
        QTest::newRow("NOT LIKE") << "SELECT 'abc' NOT LIKE 'x*'" << QVariant(qint64(1));
        QTest::newRow("argument order") << "SELECT 'a*' LIKE 'abc'" << QVariant(qint64(0));
        QTest::newRow("integer as text") << "SELECT 123 LIKE '1#3'" << QVariant(qint64(1));
        QTest::newRow("real as text") << "SELECT 1.5 LIKE '1.5'" << QVariant(qint64(1));
        QTest::newRow("escape") << "SELECT 'a*c' LIKE 'a\\*c' ESCAPE '\\'" << QVariant(qint64(1));
        QTest::newRow("escaped star is literal") << "SELECT 'abc' LIKE 'a\\*c' ESCAPE '\\'" << QVariant(qint64(0));
        QTest::newRow("escape must be one character")
            << "SELECT 'a' LIKE 'a' ESCAPE 'xy'"
            << QVariant(QStringLiteral("error:ESCAPE expression must be a single character"));
        QTest::newRow("pattern from a column, row by row")
            << "SELECT group_concat(v LIKE p, '') FROM (SELECT 'ab' v, 'a*' p UNION ALL SELECT 'ab', 'b*' "
               "UNION ALL SELECT 'ab', '?b')"
            << QVariant(QStringLiteral("101"));
    }
    void likeOperands()
    {
        QFETCH(QString, sql);
        QFETCH(QVariant, result);
        const Db db = OpenMemory(true);
        QCOMPARE(Scalar(db.get(), sql.toUtf8().constData()), result);
    }

    // kst_upper and kst_lower change case beyond ASCII, return NULL for NULL, and return the text
    // of a number.
    void caseFunctions_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QVariant>("result");
        QTest::newRow("upper ASCII") << "SELECT kst_upper('abc1')" << QVariant(QStringLiteral("ABC1"));
        QTest::newRow("upper accented") << "SELECT kst_upper('éa')" << QVariant(QStringLiteral("ÉA"));
        QTest::newRow("lower accented") << "SELECT kst_lower('ÀB')" << QVariant(QStringLiteral("àb"));
        QTest::newRow("upper NULL") << "SELECT kst_upper(NULL)" << QVariant();
        QTest::newRow("upper number") << "SELECT kst_upper(5)" << QVariant(QStringLiteral("5"));
    }
    void caseFunctions()
    {
        QFETCH(QString, sql);
        QFETCH(QVariant, result);
        const Db db = OpenMemory(true);
        QCOMPARE(Scalar(db.get(), sql.toUtf8().constData()), result);
    }

    void asciiOrderIsSqliteNocase()
    {
        // Existing indexes were built with SQLite's own NOCASE; for ASCII the order must not change.
        const Db builtIn = OpenMemory(false);
        const Db catalog = OpenMemory(true);
        // Letters and digits plus punctuation that falls before, between and after the two ASCII
        // letter ranges, where folding to one case or the other changes the order. For example, _
        // sorts before A under NOCASE.
        const QString alphabet = QStringLiteral("aAbBzZ09 _[`^@{~-");
        // A fixed seed makes the 3000 pairs, and any failure, repeat from run to run.
        QRandomGenerator random(20240611);
        for (int i = 0; i < 3000; ++i) {
            const QString a = RandomText(random, alphabet, 4);
            const QString b = RandomText(random, alphabet, 4);
            const int expected = SqlOrder(builtIn.get(), a, b, "NOCASE");
            QCOMPARE(Sign(CompareNoCase(a, b)), expected);
            QCOMPARE(SqlOrder(catalog.get(), a, b), expected);
        }
    }

    void unicodeOrderMatchesCompareNoCase()
    {
        // SQLite offers no reference beyond ASCII, so the collation is checked against
        // CompareNoCase. CompareNoCase is also checked against itself with its arguments swapped.
        const Db catalog = OpenMemory(true);
        const QString alphabet = QStringLiteral("aAzZ_éÉàÀßΣσς\u212Ak") + QString::fromUtf8("\xF0\x9D\x92\x9C");
        QRandomGenerator random(77);
        for (int i = 0; i < 3000; ++i) {
            const QString a = RandomText(random, alphabet, 4);
            const QString b = RandomText(random, alphabet, 4);
            QCOMPARE(SqlOrder(catalog.get(), a, b), Sign(CompareNoCase(a, b)));
            QCOMPARE(Sign(CompareNoCase(a, b)), -Sign(CompareNoCase(b, a)));
        }
    }

    // The collation skips equal bytes eight at a time and decides ASCII on its own; long texts that begin alike, up
    // to a letter in another case or a character beyond ASCII, must still order exactly as the full rule orders them.
    void longTextsThatBeginAlikeOrderAsTheFullRule()
    {
        const Db catalog = OpenMemory(true);
        const QString alphabet =
            QStringLiteral("aAbBeEzZ09 _.,'-[~éÉèàÀüÜßΣσς\u212Ak\u0301") + QString::fromUtf8("\xF0\x9D\x92\x9C");
        QRandomGenerator random(20261213);
        for (int i = 0; i < 4000; ++i) {
            // Up to 30 characters, so the shared beginning often runs past one eight-byte step.
            const QString prefix = RandomText(random, alphabet, 30);
            // The same beginning, but each letter of it in either case in the second text.
            QString other;
            for (const QChar c : prefix)
                other += random.bounded(2) ? c.toUpper() : c;
            if (other.size() != prefix.size())
                other = prefix; // a letter whose other case is longer (ß) keeps it as it is
            const QString a = prefix + RandomText(random, alphabet, 12);
            const QString b = other + RandomText(random, alphabet, 12);
            // Both argument orders are checked, so a shortcut that decides correctly in only one
            // direction is caught.
            const int expected = Sign(CompareNoCase(a, b));
            QCOMPARE(SqlOrder(catalog.get(), a, b), expected);
            QCOMPARE(SqlOrder(catalog.get(), b, a), -expected);
        }
    }

    // Bytes that are not UTF-8 sort after every character, one by one, wherever the equal beginning ends.
    void bytesThatAreNotUtf8_data()
    {
        QTest::addColumn<QByteArray>("a");
        QTest::addColumn<QByteArray>("b");
        QTest::addColumn<int>("order");
        // order is the expected sign of a against b; the test also checks b against a with the
        // sign flipped. In "stray byte against a letter", the ten equal bytes pass, then \x80
        // meets z and sorts after it, giving 1. In "accent after eight equal bytes", "emmanuel "
        // is nine bytes equal apart from case, and then é sorts with e, before F, giving -1.
        QTest::newRow("cut-off character after a character") << QByteArray("\xC3") << QByteArray("\xC3\xA9") << 1;
        QTest::newRow("cut off after eight equal bytes")
            << QByteArray("ABCDEFGH\xC3") << QByteArray("abcdefgh\xC3\xA9") << 1;
        QTest::newRow("stray continuation byte after the shorter's end")
            << QByteArray("ABCDEFGH\x80") << QByteArray("ABCDEFGH") << 1;
        QTest::newRow("stray byte against a letter") << QByteArray("abcdefghij\x80") << QByteArray("abcdefghijz") << 1;
        QTest::newRow("the same bytes") << QByteArray("abcdefghij\xFF\xC3") << QByteArray("ABCDEFGHIJ\xFF\xC3") << 0;
        QTest::newRow("accent after eight equal bytes")
            << QByteArray("emmanuel \xC3\xA9") << QByteArray("EMMANUEL F") << -1;
    }
    void bytesThatAreNotUtf8()
    {
        QFETCH(QByteArray, a);
        QFETCH(QByteArray, b);
        QFETCH(int, order);
        const Db catalog = OpenMemory(true);
        // Runs the pair in both orders within one test row, the second time with the expected sign
        // flipped.
        for (const auto& [first, second, expected] : {std::tuple{a, b, order}, std::tuple{b, a, -order}}) {
            sqlite3_stmt* raw = nullptr;
            QCOMPARE(sqlite3_prepare_v2(catalog.get(),
                                        "SELECT (CAST(?1 AS TEXT) > CAST(?2 AS TEXT) COLLATE KST_NOCASE) - "
                                        "(CAST(?1 AS TEXT) < CAST(?2 AS TEXT) COLLATE KST_NOCASE)",
                                        -1, &raw, nullptr),
                     SQLITE_OK);
            const Statement statement(raw);
            // The bytes are bound as blobs so they reach SQLite unchanged, and the CAST makes the
            // collation see them as text. SQLITE_STATIC is enough because first and second live
            // until the step is done.
            sqlite3_bind_blob(raw, 1, first.constData(), int(first.size()), SQLITE_STATIC);
            sqlite3_bind_blob(raw, 2, second.constData(), int(second.size()), SQLITE_STATIC);
            QCOMPARE(sqlite3_step(raw), SQLITE_ROW);
            QCOMPARE(sqlite3_column_int(raw, 0), expected);
        }
    }

    void compareNoCase_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        // order is the sign CompareNoCase should give. Case is ignored, letters decide before
        // accents, and an accent decides only when the letters tie. For Émile against emma: e ties
        // with e, m with m, then i before m gives -1 despite the accent.
        QTest::addColumn<int>("order");
        QTest::newRow("ASCII case") << "Hello"
                                    << "hELLO" << 0;
        QTest::newRow("accent case") << "été"
                                     << "ÉTÉ" << 0;
        QTest::newRow("prefix first") << "ab"
                                      << "ABC" << -1;
        QTest::newRow("underscore before letters") << "_"
                                                   << "A" << -1;
        QTest::newRow("accented sorts with its letter") << "é"
                                                        << "Z" << -1;
        QTest::newRow("bare letter before accented") << "e"
                                                     << "é" << -1;
        QTest::newRow("letters decide before accents") << "Émile"
                                                       << "emma" << -1;
        QTest::newRow("accents decide a tie") << "Eve"
                                              << "éve" << -1;
        QTest::newRow("decided after equal accent") << "éa"
                                                    << "ÉB" << -1;
        QTest::newRow("Greek sigma") << "Σ"
                                     << "σ" << 0;
    }
    void compareNoCase()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, order);
        QCOMPARE(Sign(CompareNoCase(a, b)), order);
        const Db catalog = OpenMemory(true);
        // The catalog collation's SQL order must match the direct call on each row.
        QCOMPARE(SqlOrder(catalog.get(), a, b), order);
    }

    // The UNIQUE column declared with KST_NOCASE refuses "ÉTÉ" after "été". An = comparison with
    // "Été" then finds that one row, so both the constraint and the comparison use the collation.
    void uniqueIndexUsesTheCollation()
    {
        const Db db = OpenMemory(true);
        QCOMPARE(sqlite3_exec(db.get(), "CREATE TABLE t (Name VARCHAR(255) COLLATE KST_NOCASE UNIQUE)", nullptr,
                              nullptr, nullptr),
                 SQLITE_OK);
        QCOMPARE(sqlite3_exec(db.get(), "INSERT INTO t VALUES ('été')", nullptr, nullptr, nullptr), SQLITE_OK);
        QCOMPARE(sqlite3_exec(db.get(), "INSERT INTO t VALUES ('ÉTÉ')", nullptr, nullptr, nullptr), SQLITE_CONSTRAINT);
        QCOMPARE(Scalar(db.get(), "SELECT count(*) FROM t WHERE Name = 'Été'"), QVariant(qint64(1)));
    }
};

QTEST_GUILESS_MAIN(TestSqlFunctions)
#include "tst_sqlfunctions.moc"
