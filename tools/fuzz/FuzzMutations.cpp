/*
 * Makes damaged copies of a SQLite database file for fuzz runs, one change per call to Mutate.
 * Mutate sends each MutantKind to one of four routines, all driven by the caller's seeded
 * generator. Schema kinds, broken schema rows and odd cell values use a RawFile connection and
 * plain SQL. The byte kinds read the whole file, change it in memory by pages and write it back.
 * Every routine fills the description with what it did, returns false when it made no change, and
 * draws every random choice through Pick, so with the same seed and file a build repeats the same
 * change.
 */
#include "FuzzMutations.h"

#include "platform/SqlFunctions.h"

#include <QFile>
#include <QList>
#include <QStringList>

#include <sqlite3.h>

#include <array>
#include <cstring>
#include <limits>

namespace
{

using Rng = std::mt19937_64;

// Returns a value from 0 to count - 1 inclusive, drawn evenly; a count of zero or less gives 0, so
// the distribution is never built with an empty range.
int Pick(Rng& rng, int count)
{
    return count <= 0 ? 0 : int(std::uniform_int_distribution<int>(0, count - 1)(rng));
}
// Picks an element by an index from Pick, so the list must hold at least one element.
template <class T> const T& PickOf(Rng& rng, const QList<T>& list)
{
    return list.at(Pick(rng, int(list.size())));
}
// True for percent out of 100 values: Chance(rng, 30) holds when Pick returns 0 to 29.
bool Chance(Rng& rng, int percent)
{
    return Pick(rng, 100) < percent;
}

// Makes an SQL identifier by wrapping the name in double quotes and doubling any inner double
// quote, so a]b"c becomes "a]b""c" and the odd names from RandomName reach the schema statements
// as written.
QString Quoted(const QString& name)
{
    QString escaped = name;
    escaped.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

// A raw connection to the copy, with the catalog's own functions and collation so that its triggers and
// indexes can be read; its own triggers are off so that the program's field rules do not refuse odd values.
class RawFile
{
public:
    // Opens read-write without the create flag, so the file must already exist; on a failed open
    // the constructor stops before registering functions or turning triggers off.
    explicit RawFile(const QString& path)
    {
        if (sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            return;
        RegisterCatalogFunctions(m_db);
        sqlite3_db_config(m_db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
    }
    // sqlite3_close_v2 treats a null handle as a no-op.
    ~RawFile() { sqlite3_close_v2(m_db); }
    RawFile(const RawFile&) = delete;
    RawFile& operator=(const RawFile&) = delete;

    // Runs the SQL through sqlite3_exec and keeps SQLite's error text in m_lastMessage, which is
    // empty on success; in autocommit mode each statement commits on its own.
    bool Exec(const QString& sql)
    {
        char* message = nullptr;
        const int rc = sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &message);
        m_lastMessage = QString::fromUtf8(message ? message : "");
        sqlite3_free(message);
        return rc == SQLITE_OK;
    }
    // Steps the query and returns the chosen column of every row as text; a query that fails to
    // prepare gives an empty list, and a NULL cell comes back as an empty string.
    QStringList Column(const QString& sql, int column = 0)
    {
        QStringList values;
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &stmt, nullptr) != SQLITE_OK)
            return values;
        while (sqlite3_step(stmt) == SQLITE_ROW)
            values << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, column)));
        sqlite3_finalize(stmt);
        return values;
    }
    // Lists user tables by name, leaving out names that begin with sqlite; virtual tables are
    // stored with type 'table' too, so they and their shadow tables appear here.
    QStringList Tables()
    {
        return Column(QStringLiteral("SELECT name FROM sqlite_schema WHERE type = 'table' AND name NOT LIKE "
                                     "'sqlite%' ORDER BY name"));
    }
    QStringList Columns(const QString& table)
    {
        return Column(QStringLiteral("SELECT name FROM pragma_table_info(%1)").arg(QuotedText(table)));
    }
    // Makes an SQL string literal by doubling single quotes, so it's becomes 'it''s'.
    static QString QuotedText(const QString& text)
    {
        QString escaped = text;
        escaped.replace(QLatin1Char('\''), QLatin1String("''"));
        return QLatin1Char('\'') + escaped + QLatin1Char('\'');
    }
    sqlite3* handle() const { return m_db; }
    QString lastMessage() const { return m_lastMessage; }

private:
    sqlite3* m_db = nullptr;
    QString m_lastMessage;
};

// Chooses a name for a new trigger, view, table or column. Thirty percent of the time it takes an
// existing name, half of those with an underscore added, so the result may clash with a real name
// or sit next to one. Otherwise it takes a name from a fixed list that holds quotes, brackets,
// non-ASCII letters, a trailing space and names like rowid or sqlite_x.
QString RandomName(Rng& rng, const QStringList& existing)
{
    const QList<QString> names = {QStringLiteral("audit"),    QStringLiteral("kst_search:ktbl3:audit"),
                                  QStringLiteral("ktbl99"),   QStringLiteral("Categories2"),
                                  QStringLiteral("a]b\"c"),   QStringLiteral("rowid"),
                                  QStringLiteral("x"),        QStringLiteral("ktbl3_ai"),
                                  QStringLiteral("sqlite_x"), QStringLiteral("\xC3\xA9t\xC3\xA9"),
                                  QStringLiteral("ID"),       QStringLiteral("Tree ")};
    if (!existing.isEmpty() && Chance(rng, 30))
        return PickOf(rng, existing) + (Chance(rng, 50) ? QStringLiteral("_") : QString());
    return PickOf(rng, names);
}

// A statement a foreign trigger might run: harmful, failing, expensive or recursive.
QString TriggerBody(Rng& rng, RawFile& file, const QString& table)
{
    const QStringList tables = file.Tables();
    // other may be the trigger's own table, so the DELETE and second UPDATE bodies can act on the
    // table that fires them.
    const QString other = PickOf(rng, tables);
    const QStringList columns = file.Columns(table);
    // A table with no readable columns falls back to a column named x, which the first UPDATE body
    // then names.
    const QString column = columns.isEmpty() ? QStringLiteral("x") : PickOf(rng, columns);
    // Every entry is built before one is picked, so each call reads other's columns and draws for
    // that pick whichever body wins, keeping a seed's sequence of draws the same.
    const QList<QString> bodies = {
        QStringLiteral("UPDATE %1 SET %2 = NULL").arg(Quoted(table), Quoted(column)),
        QStringLiteral("DELETE FROM %1").arg(Quoted(other)),
        QStringLiteral("SELECT RAISE(ABORT, 'refused by a trigger')"),
        QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(Quoted(table)),
        QStringLiteral("SELECT length(printf('%.*c', 50000000, 'x'))"),
        QStringLiteral("SELECT count(*) FROM (WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) "
                       "SELECT x FROM c)"),
        QStringLiteral("UPDATE %1 SET %2 = %2").arg(Quoted(other), Quoted(PickOf(rng, file.Columns(other)))),
    };
    return PickOf(rng, bodies);
}

// Never-ending rows with the given column names.
QString EndlessSelect(const QStringList& columns)
{
    QStringList list;
    // Every column is the same counter x under the given name, so {a, b} gives SELECT x AS "a", x
    // AS "b" FROM c; with no names the view has the single column x. The recursion has no LIMIT,
    // so reading it never ends by itself.
    for (const QString& column : columns)
        list << QStringLiteral("x AS %1").arg(Quoted(column));
    if (list.isEmpty())
        list << QStringLiteral("x");
    return QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT %1 FROM c")
        .arg(list.join(QStringLiteral(", ")));
}

// Makes one schema-level change on a random user table. The change is built as a list of
// statements that run in order. The first statement SQLite refuses stops the run, and that
// statement and SQLite's message become the description. Each statement commits on its own, so
// statements before a refused one stay applied, such as a dropped table with no view in its place.
bool MutateSchema(const QString& path, MutantKind kind, Rng& rng, QString* description)
{
    RawFile file(path);
    if (!file.handle())
        return false;
    const QStringList tables = file.Tables();
    if (tables.isEmpty())
        return false;
    const QString table = PickOf(rng, tables);
    QStringList statements;
    switch (kind) {
    case MutantKind::Trigger: {
        const QList<QString> events = {QStringLiteral("INSERT"), QStringLiteral("UPDATE"), QStringLiteral("DELETE")};
        // The trigger name is drawn with the existing trigger names as candidates, so it can
        // repeat one and be refused; the timing is BEFORE or AFTER evenly, on one of the three
        // events.
        statements << QStringLiteral("CREATE TRIGGER %1 %2 %3 ON %4 BEGIN %5; END")
                          .arg(Quoted(RandomName(rng, file.Column(QStringLiteral(
                                                          "SELECT name FROM sqlite_schema WHERE type = 'trigger'")))),
                               Chance(rng, 50) ? QStringLiteral("BEFORE") : QStringLiteral("AFTER"),
                               PickOf(rng, events), Quoted(table), TriggerBody(rng, file, table));
        break;
    }
    case MutantKind::View:
        // The view reads all of the chosen table under a RandomName name; a name already in use
        // makes SQLite refuse it.
        statements
            << QStringLiteral("CREATE VIEW %1 AS SELECT * FROM %2").arg(Quoted(RandomName(rng, tables)), Quoted(table));
        break;
    case MutantKind::RecursiveView:
        // A view with the chosen table's column names whose rows never end, under a RandomName
        // name.
        statements << QStringLiteral("CREATE VIEW %1 AS %2")
                          .arg(Quoted(RandomName(rng, tables)), EndlessSelect(file.Columns(table)));
        break;
    case MutantKind::SystemView: {
        // Columns are read before the table is dropped or renamed, so the view put in its place
        // can carry the same names.
        const QStringList columns = file.Columns(table);
        const QString kept = table + QStringLiteral("_kept");
        if (Chance(rng, 50))
            statements << QStringLiteral("DROP TABLE %1").arg(Quoted(table));
        else
            statements << QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(Quoted(table), Quoted(kept));
        // A view takes the table's old name. A dropped table always gets the endless view, since
        // no renamed copy is left to select from. A renamed table gets the endless view 60 percent
        // of the time, and otherwise a view over the _kept copy that reads the same rows.
        if (Chance(rng, 60) || statements.first().startsWith(QLatin1String("DROP")))
            statements << QStringLiteral("CREATE VIEW %1 AS %2").arg(Quoted(table), EndlessSelect(columns));
        else
            statements << QStringLiteral("CREATE VIEW %1 AS SELECT * FROM %2").arg(Quoted(table), Quoted(kept));
        break;
    }
    case MutantKind::VirtualTable: {
        // By default a new virtual table with columns a and b under a RandomName name.
        QString name = RandomName(rng, tables);
        QStringList columns = {QStringLiteral("a"), QStringLiteral("b")};
        if (Chance(rng, 40)) { // in place of a table of the program, with its column names
            name = table;
            columns = file.Columns(table);
            statements << QStringLiteral("DROP TABLE %1").arg(Quoted(table));
        }
        QStringList quoted;
        for (const QString& column : columns)
            quoted << Quoted(column);
        // fts5 is chosen three times in four, fts4 otherwise.
        const QString module = Chance(rng, 75) ? QStringLiteral("fts5") : QStringLiteral("fts4");
        statements << QStringLiteral("CREATE VIRTUAL TABLE %1 USING %2(%3)")
                          .arg(Quoted(name), module, quoted.join(QStringLiteral(", ")));
        QStringList values;
        // One row with one text value per column, so two columns give VALUES ('word 0', 'word 1').
        for (int i = 0; i < columns.size(); ++i)
            values << QStringLiteral("'word %1'").arg(i);
        statements << QStringLiteral("INSERT INTO %1 VALUES (%2)").arg(Quoted(name), values.join(QStringLiteral(", ")));
        break;
    }
    case MutantKind::Rename: {
        // Half the time the table is renamed, otherwise one of its columns; a table without
        // columns gives no change.
        if (Chance(rng, 50)) {
            statements
                << QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(Quoted(table), Quoted(RandomName(rng, tables)));
        } else {
            const QStringList columns = file.Columns(table);
            if (columns.isEmpty())
                return false;
            // The new column name is drawn with the table's columns as candidates, so it can equal
            // a column already there, or one with an underscore added, and then the rename may be
            // refused.
            statements << QStringLiteral("ALTER TABLE %1 RENAME COLUMN %2 TO %3")
                              .arg(Quoted(table), Quoted(PickOf(rng, columns)), Quoted(RandomName(rng, columns)));
        }
        break;
    }
    // Kinds outside the schema group make no change here.
    default:
        return false;
    }
    // When all succeed, the description joins the statements with semicolons in the order they
    // ran.
    for (const QString& statement : statements) {
        if (!file.Exec(statement)) {
            *description = statement + QStringLiteral(" (refused: %1)").arg(file.lastMessage());
            return false;
        }
    }
    *description = statements.join(QStringLiteral("; "));
    return true;
}

// Changes one row of sqlite_schema with the schema made writable.
bool BreakSchemaSql(const QString& path, Rng& rng, QString* description)
{
    RawFile file(path);
    if (!file.handle())
        return false;
    // Rowids and names come from two separate queries with no ORDER BY; index picks the row from
    // the first list, and names.at(index) labels the description from the second.
    const QStringList rowids = file.Column(QStringLiteral("SELECT rowid FROM sqlite_schema"));
    const QStringList names = file.Column(QStringLiteral("SELECT name FROM sqlite_schema"));
    if (rowids.isEmpty())
        return false;
    const int index = Pick(rng, int(rowids.size()));
    const QString rowid = rowids.at(index);
    const QString sql =
        file.Column(QStringLiteral("SELECT sql FROM sqlite_schema WHERE rowid = %1").arg(rowid)).value(0);
    const QString pages = file.Column(QStringLiteral("PRAGMA page_count")).value(0);
    QString change;
    // Ten cases drawn evenly; the default branch covers the tenth draw, which inserts a new schema
    // row.
    switch (Pick(rng, 10)) {
    case 0:
        // Cuts the SQL to a random prefix shorter than the stored text: Pick gives 0 to size - 1,
        // so the 17 characters of CREATE TABLE t(a) keep 0 to 16 of them.
        change = QStringLiteral("sql = %1").arg(RawFile::QuotedText(sql.left(Pick(rng, int(sql.size())))));
        break;
    case 1: {
        // Overwrites one character at a random place with one of the characters in replacements,
        // which tend to break syntax or quoting; an empty or NULL text gives no change.
        QString broken = sql;
        if (broken.isEmpty())
            return false;
        const QString replacements = QStringLiteral("()\"[]';,x0 ");
        broken[Pick(rng, int(broken.size()))] = replacements.at(Pick(rng, int(replacements.size())));
        change = QStringLiteral("sql = %1").arg(RawFile::QuotedText(broken));
        break;
    }
    case 2:
        // Copies the SQL of any row, possibly this one, so the text can disagree with the row's
        // type, name and root page.
        change = QStringLiteral("sql = (SELECT sql FROM sqlite_schema WHERE rowid = %1)").arg(PickOf(rng, rowids));
        break;
    case 3: {
        // Half the time a root page from a fixed list: zero, negative, page 1, the last page,
        // pages past the end and 1 << 30. Otherwise a random page of the file from 1 to pages,
        // which may hold another object's b-tree.
        const QList<int> roots = {0, -1, 1, 2, pages.toInt(), pages.toInt() + 3, 1 << 30};
        change =
            QStringLiteral("rootpage = %1").arg(Chance(rng, 50) ? PickOf(rng, roots) : 1 + Pick(rng, pages.toInt()));
        break;
    }
    case 4: {
        const QList<QString> types = {QStringLiteral("table"), QStringLiteral("index"), QStringLiteral("view"),
                                      QStringLiteral("trigger"), QStringLiteral("bogus")};
        change = QStringLiteral("type = '%1'").arg(PickOf(rng, types));
        break;
    }
    case 5:
        // name and tbl_name take the name of any row, which can duplicate another object's name or
        // tie an index or trigger to another table.
        change = QStringLiteral("name = %1").arg(RawFile::QuotedText(PickOf(rng, names)));
        break;
    case 6:
        change = QStringLiteral("tbl_name = %1").arg(RawFile::QuotedText(PickOf(rng, names)));
        break;
    case 7:
        change = QStringLiteral("sql = NULL");
        break;
    case 8:
        // DELETE and INSERT are markers that become whole statements below rather than SET
        // clauses.
        change = QStringLiteral("DELETE");
        break;
    default:
        change = QStringLiteral("INSERT");
        break;
    }
    QString statement;
    // The inserted row claims a table named extra with a random page of the file as its root,
    // which may already hold another b-tree.
    if (change == QLatin1String("DELETE"))
        statement = QStringLiteral("DELETE FROM sqlite_schema WHERE rowid = %1").arg(rowid);
    else if (change == QLatin1String("INSERT"))
        statement = QStringLiteral("INSERT INTO sqlite_schema VALUES ('table', 'extra', 'extra', %1, "
                                   "'CREATE TABLE extra(a, b)')")
                        .arg(1 + Pick(rng, pages.toInt()));
    else
        statement = QStringLiteral("UPDATE sqlite_schema SET %1 WHERE rowid = %2").arg(change, rowid);
    *description = QStringLiteral("writable_schema on '%1': %2").arg(names.at(index), statement);
    // The schema must be read fresh by the next connection: the schema cookie moves.
    return file.Exec(QStringLiteral("PRAGMA writable_schema = ON")) && file.Exec(statement) &&
           file.Exec(QStringLiteral("PRAGMA writable_schema = OFF"));
}

// One cell of a table set to a value readers may not expect.
bool OddRowValue(const QString& path, Rng& rng, QString* description)
{
    RawFile file(path);
    if (!file.handle())
        return false;
    // Lets the UPDATE store values that a CHECK constraint would refuse.
    file.Exec(QStringLiteral("PRAGMA ignore_check_constraints = ON"));
    QStringList tables = file.Tables();
    // sqlite_sequence is added by hand because Tables leaves out names beginning with sqlite; in a
    // file without it, Columns finds nothing and that attempt is skipped.
    tables << QStringLiteral("sqlite_sequence");
    // Up to six tries of table, column and row. A table with no rows, a table whose rowid can't be
    // selected, or a statement that won't prepare costs one try, and after six the call reports no
    // change.
    for (int attempt = 0; attempt < 6; ++attempt) {
        const QString table = PickOf(rng, tables);
        const QStringList columns = file.Columns(table);
        const QStringList rowids = file.Column(QStringLiteral("SELECT rowid FROM %1").arg(Quoted(table)));
        if (columns.isEmpty() || rowids.isEmpty())
            continue;
        const QString column = PickOf(rng, columns);
        const QString rowid = PickOf(rng, rowids);
        sqlite3_stmt* stmt = nullptr;
        const QByteArray sql =
            QStringLiteral("UPDATE %1 SET %2 = ? WHERE rowid = %3").arg(Quoted(table), Quoted(column), rowid).toUtf8();
        if (sqlite3_prepare_v2(file.handle(), sql.constData(), -1, &stmt, nullptr) != SQLITE_OK)
            continue;
        QString value;
        // Twelve cases drawn evenly; draws 8 to 11 all reach the default, so a third of the draws
        // copy a value from another cell.
        switch (Pick(rng, 12)) {
        case 0:
            sqlite3_bind_null(stmt, 1);
            value = QStringLiteral("NULL");
            break;
        case 1: {
            // Small integers and the ends of the 32- and 64-bit ranges.
            const std::array<qint64, 9> numbers = {0,
                                                   -1,
                                                   1,
                                                   2,
                                                   3,
                                                   std::numeric_limits<qint32>::max(),
                                                   std::numeric_limits<qint32>::min(),
                                                   std::numeric_limits<qint64>::max(),
                                                   std::numeric_limits<qint64>::min()};
            const qint64 number = numbers.at(Pick(rng, int(numbers.size())));
            sqlite3_bind_int64(stmt, 1, number);
            value = QString::number(number);
            break;
        }
        case 2: {
            const std::array<double, 4> numbers = {1e308, -0.0, 0.5, -1e-300};
            const double number = numbers.at(Pick(rng, int(numbers.size())));
            sqlite3_bind_double(stmt, 1, number);
            value = QString::number(number);
            break;
        }
        case 3:
            // SQLITE_STATIC suits this and the other literals because they live for the whole
            // program, and the statement is stepped after the switch ends.
            sqlite3_bind_text(stmt, 1, "", 0, SQLITE_STATIC);
            value = QStringLiteral("''");
            break;
        case 4: {
            // Built once and kept, since SQLITE_STATIC needs the bytes alive until the step after
            // the switch.
            static const QByteArray longText(200000, 'w');
            sqlite3_bind_text(stmt, 1, longText.constData(), int(longText.size()), SQLITE_STATIC);
            value = QStringLiteral("200000 characters");
            break;
        }
        case 5:
            sqlite3_bind_blob(stmt, 1, "\x00\xff\x01", 3, SQLITE_STATIC);
            value = QStringLiteral("X'00FF01'");
            break;
        case 6:
            // The length 3 keeps the embedded NUL, so the stored text holds a, NUL and b, which a
            // reader using C strings cuts after a.
            sqlite3_bind_text(stmt, 1, "a\0b", 3, SQLITE_STATIC);
            value = QStringLiteral("'a<NUL>b'");
            break;
        case 7: {
            static const std::array<const char*, 6> texts = {"ktbl3",  "]",          "a]b\"c",
                                                             "%s%n%x", "Categories", "\xff\xfe not UTF-8"};
            const char* text = texts.at(Pick(rng, int(texts.size())));
            // Length -1 makes SQLite read up to the terminating NUL; the last entry stores bytes
            // that are not valid UTF-8 as text.
            sqlite3_bind_text(stmt, 1, text, -1, SQLITE_STATIC);
            value = QStringLiteral("'%1'").arg(QString::fromUtf8(text));
            break;
        }
        default: {
            // A value from another cell of the table: duplicate names and IDs, a tree folder its own parent.
            const QString other = PickOf(rng, columns);
            // Reads the other column at a random position among the table's rows; a NULL or
            // missing cell comes back as empty text and is stored as ''.
            const QString cell = file.Column(QStringLiteral("SELECT %1 FROM %2 LIMIT 1 OFFSET %3")
                                                 .arg(Quoted(other), Quoted(table))
                                                 .arg(Pick(rng, int(rowids.size()))))
                                     .value(0);
            const QByteArray bytes = cell.toUtf8();
            // SQLITE_TRANSIENT makes SQLite copy the bytes at once, which is needed because bytes
            // is destroyed at the end of this case, before the statement is stepped.
            sqlite3_bind_text(stmt, 1, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
            // The description shows at most 40 characters of the copied value.
            value = QStringLiteral("'%1' (from %2)").arg(cell.left(40), other);
            break;
        }
        }
        const int rc = sqlite3_step(stmt);
        sqlite3_finalize(stmt);
        // Success needs the UPDATE to finish and change at least one row; sqlite3_changes counts
        // rows changed by this statement, and with triggers off no trigger adds rows of its own.
        if (rc == SQLITE_DONE && sqlite3_changes(file.handle()) > 0) {
            *description = QStringLiteral("%1.%2 of rowid %3 = %4").arg(table, column, rowid, value);
            return true;
        }
    }
    return false;
}

// The byte mutations work on the file's pages as SQLite lays them out.
int PageSize(const QByteArray& bytes)
{
    if (bytes.size() < 100)
        return 4096;
    // Reads the big-endian page size at offsets 16 and 17 of the file header: bytes 0x10 0x00 give
    // 4096, and the stored value 1 stands for 65536. Values below 512, and files shorter than the
    // 100-byte header, fall back to 4096, while other values of 512 or more are taken as they are.
    const int size = (quint8(bytes.at(16)) << 8) | quint8(bytes.at(17));
    return size == 1 ? 65536 : (size >= 512 ? size : 4096);
}

// Reads the whole file, changes bytes in memory and rewrites the file in full; a return before the
// write leaves the file untouched, and files under 512 bytes are always left alone.
bool MutateBytes(const QString& path, MutantKind kind, Rng& rng, QString* description)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QByteArray bytes = file.readAll();
    file.close();
    if (bytes.size() < 512)
        return false;
    const int pageSize = PageSize(bytes);
    // Only whole pages count, so a trailing partial page is never chosen: 10000 bytes at 4096 give
    // 2 pages.
    const int pages = int(bytes.size() / pageSize);
    if (pages < 1)
        return false;
    const int page = 1 + Pick(rng, pages); // 1-based, as SQLite numbers them
    // Byte offset of the chosen page: page 3 at 4096 starts at 8192.
    const qsizetype start = qsizetype(page - 1) * pageSize;
    auto randomByte = [&rng] { return char(Pick(rng, 256)); };
    switch (kind) {
    case MutantKind::BitFlip: {
        const int flips = 1 + Pick(rng, 16);
        // Seventy percent of the time every flip lands inside the chosen page, otherwise anywhere
        // in the file; each flip XORs a single bit, so the same bit hit twice returns to its old
        // value.
        const bool inPage = Chance(rng, 70);
        QStringList offsets;
        for (int i = 0; i < flips; ++i) {
            const qsizetype offset = inPage ? start + Pick(rng, pageSize) : Pick(rng, int(bytes.size()));
            bytes[offset] = char(bytes.at(offset) ^ (1 << Pick(rng, 8)));
            offsets << QString::number(offset);
        }
        *description = QStringLiteral("bits flipped at offsets %1").arg(offsets.join(QLatin1Char(',')));
        break;
    }
    case MutantKind::ZeroPage: {
        const qsizetype from = (page == 1 && Chance(rng, 50)) ? 100 : start; // page 1 keeps its file header
        // Zeroing always runs to the end of the chosen page, so starting at 100 on page 1 clears
        // its b-tree header and content but keeps the first 100 bytes.
        std::memset(bytes.data() + from, 0, size_t(start + pageSize - from));
        *description = QStringLiteral("page %1 of %2 zeroed from offset %3").arg(page).arg(pages).arg(from);
        break;
    }
    case MutantKind::RandomPage: {
        // The run starts at the page start or a random point inside it. It either fills the rest
        // of the page or takes 1 to 64 bytes, which can spill into the next page, and the loop
        // stops at the end of the file.
        const qsizetype from = start + (Chance(rng, 50) ? 0 : Pick(rng, pageSize));
        const qsizetype length = Chance(rng, 50) ? start + pageSize - from : 1 + Pick(rng, 64);
        for (qsizetype i = from; i < qMin(from + length, bytes.size()); ++i)
            bytes[i] = randomByte();
        *description =
            QStringLiteral("page %1 of %2: %3 random bytes at offset %4").arg(page).arg(pages).arg(length).arg(from);
        break;
    }
    case MutantKind::PageHeader: {
        // The b-tree page header: type, first freeblock, cell count, content start, fragments, right child;
        // then the cell pointer array.
        const qsizetype header = start + (page == 1 ? 100 : 0);
        // Page 1 carries the 100-byte file header ahead of its b-tree header. Draws 0 to 11 hit
        // the byte at that offset from the header start. Draws 12 and 13 go instead to one of the
        // even offsets 8 to 22, where a leaf page's two-byte cell pointers start. On an interior
        // page the first two of these fall in the right-child pointer.
        const int field = Pick(rng, 14);
        qsizetype offset = header + field;
        if (field >= 12) // a cell pointer
            offset = header + 8 + 2 * Pick(rng, 8);
        // Boundary byte values plus one random byte, drawn when the list is built whether or not
        // it is chosen.
        const QList<int> values = {0, 1, 2, 5, 10, 13, 0x7f, 0x80, 0xff, Pick(rng, 256)};
        const int value = PickOf(rng, values);
        bytes[offset] = char(value);
        *description = QStringLiteral("page %1 of %2: b-tree header byte %3 (offset %4) = %5")
                           .arg(page)
                           .arg(pages)
                           .arg(offset - header)
                           .arg(offset)
                           .arg(value);
        break;
    }
    case MutantKind::PageCopy: {
        if (pages < 2)
            return false;
        // A source equal to the target moves to the next page, wrapping from the last to the
        // first: with 5 pages, page 5 copies from page 1.
        int from = 1 + Pick(rng, pages);
        if (from == page)
            from = page % pages + 1;
        const qsizetype source = qsizetype(from - 1) * pageSize;
        // The whole source page replaces the target, header and all, so two pages then hold the
        // same cells.
        std::memmove(bytes.data() + start, bytes.constData() + source, size_t(pageSize));
        *description = QStringLiteral("page %1 of %2 copied over page %3").arg(from).arg(pages).arg(page);
        break;
    }
    case MutantKind::Truncate: {
        // Half the time the cut lands on a page boundary, keeping 0 to pages - 1 whole pages;
        // otherwise at any byte count below the file size. Either way the file gets shorter and
        // can become empty.
        const qsizetype length =
            Chance(rng, 50) ? qsizetype(Pick(rng, pages)) * pageSize : Pick(rng, int(bytes.size()));
        bytes.truncate(length);
        *description = QStringLiteral("cut to %1 of %2 bytes").arg(length).arg(pages * qsizetype(pageSize));
        break;
    }
    case MutantKind::FileHeader: {
        // Offset, width in bytes and label of one integer field in the 100-byte file header.
        struct Field {
            int offset;
            int width;
            const char* name;
        };
        static const std::array<Field, 16> fields = {{{16, 2, "page size"},
                                                      {18, 1, "write version"},
                                                      {19, 1, "read version"},
                                                      {20, 1, "reserved bytes"},
                                                      {21, 1, "max payload fraction"},
                                                      {23, 1, "leaf payload fraction"},
                                                      {28, 4, "size in pages"},
                                                      {32, 4, "first freelist trunk"},
                                                      {36, 4, "freelist pages"},
                                                      {40, 4, "schema cookie"},
                                                      {44, 4, "schema format"},
                                                      {52, 4, "largest root page"},
                                                      {56, 4, "text encoding"},
                                                      {64, 4, "incremental vacuum"},
                                                      {92, 4, "version-valid-for"},
                                                      {0, 1, "magic string"}}};
        // Offset 0 with width 1 changes only the first byte of the magic string.
        const Field& field = fields.at(Pick(rng, int(fields.size())));
        // The random entry stays below 65536, and pages + 1 names one page past the end.
        const QList<quint32> values = {0,
                                       1,
                                       2,
                                       3,
                                       4,
                                       255,
                                       512,
                                       1024,
                                       4096,
                                       8192,
                                       32768,
                                       65535,
                                       65536,
                                       0x7fffffff,
                                       0xffffffff,
                                       quint32(Pick(rng, 1 << 16)),
                                       quint32(pages + 1)};
        const quint32 value = PickOf(rng, values);
        // Writes big-endian and keeps only the low width bytes: 0x1234 in the 2-byte page size
        // puts 0x12 at 16 and 0x34 at 17, and 65536 there writes two zero bytes. The description
        // masks the value the same way. Four-byte fields use the full mask because shifting 1u by
        // 32 is undefined.
        for (int i = 0; i < field.width; ++i)
            bytes[field.offset + i] = char(value >> (8 * (field.width - 1 - i)));
        *description = QStringLiteral("file header %1 (offset %2) = %3")
                           .arg(QLatin1String(field.name))
                           .arg(field.offset)
                           .arg(value & (field.width == 4 ? 0xffffffffu : (1u << (8 * field.width)) - 1));
        break;
    }
    default:
        return false;
    }
    // Truncate mode drops the old contents, so a shortened array leaves a shorter file; a short
    // write returns false.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const bool written = file.write(bytes) == bytes.size();
    file.close();
    return written;
}

} // namespace

// Uses the kind's value as an index, so the names must follow the order of MutantKind's values,
// and a new kind needs its name at the same position.
const char* KindName(MutantKind kind)
{
    static const std::array<const char*, int(MutantKind::Count)> names = {
        "none", "trigger",  "view",      "recursive-view", "system-view", "virtual-table", "rename",   "broken-sql",
        "rows", "bit-flip", "zero-page", "random-page",    "page-header", "page-copy",     "truncate", "file-header"};
    return names.at(size_t(kind));
}

// Relies on the order of MutantKind: every kind from BitFlip on counts as a byte kind, which by
// the names list runs from bit-flip to file-header.
bool IsByteKind(MutantKind kind)
{
    return kind >= MutantKind::BitFlip;
}

// None reports success with the file unchanged. BrokenSql and Rows have their own routines. Of the
// rest, byte kinds go to MutateBytes and the others to MutateSchema, whose default returns false
// for any kind it doesn't handle.
bool Mutate(const QString& path, MutantKind kind, std::mt19937_64& rng, QString* description)
{
    switch (kind) {
    case MutantKind::None:
        *description = QStringLiteral("unchanged");
        return true;
    case MutantKind::BrokenSql:
        return BreakSchemaSql(path, rng, description);
    case MutantKind::Rows:
        return OddRowValue(path, rng, description);
    default:
        return IsByteKind(kind) ? MutateBytes(path, kind, rng, description)
                                : MutateSchema(path, kind, rng, description);
    }
}
