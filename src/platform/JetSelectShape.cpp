/*
 * Reads a translated SQLite SELECT only far enough to find its select list, the text after FROM
 * and its first table, and to tell whether rows map back to one table. A light tokenizer splits
 * the text into blanks, words, quoted names, strings and punctuation. AnalyzeSelect then walks the
 * tokens in three phases: the select list, the FROM clause and the rest. It counts parentheses so
 * that nothing inside a sub-expression changes the phase. Unreadable input is not an error; the
 * shape simply keeps its defaults.
 */
#include "platform/JetSelectShape.h"

#include "platform/SqlCharacters.h"

#include <vector>

namespace JetSql
{
namespace
{
using SqlCharacters::IsBlank;
using SqlCharacters::IsWordChar;
using SqlCharacters::IsWordStart;

// Comments are Blank tokens, so they never split or end a clause.
enum class SqlKind { Blank, Word, Name, String, Open, Close, Comma, Dot, Other };

struct SqlToken {
    SqlKind kind;
    qsizetype begin;
    qsizetype end;
};

std::vector<SqlToken> TokenizeSqlite(const QString& sql)
{
    std::vector<SqlToken> tokens;
    const qsizetype n = sql.size();
    qsizetype i = 0;
    // Returns the index just past the closing quote, or n when there is none, so an unclosed quote
    // runs to the end of the text instead of failing. A doubled quote is part of the text, as in
    // 'it''s'; a doubled ] is not, so inside brackets the first ] always closes the name.
    auto closing = [&sql, n](qsizetype from, QChar quote) {
        qsizetype k = from + 1;
        while (k < n) {
            if (sql[k] == quote) {
                if (quote != QLatin1Char(']') && k + 1 < n && sql[k + 1] == quote) {
                    k += 2;
                    continue;
                }
                return k + 1;
            }
            ++k;
        }
        return n;
    };
    while (i < n) {
        const QChar c = sql[i];
        const qsizetype start = i;
        SqlKind kind = SqlKind::Other;
        if (IsBlank(c)) {
            while (i < n && IsBlank(sql[i]))
                ++i;
            kind = SqlKind::Blank;
        } else if (c == QLatin1Char('-') && i + 1 < n && sql[i + 1] == QLatin1Char('-')) {
            // A -- comment runs up to the newline, and the newline becomes its own Blank token.
            while (i < n && sql[i] != QLatin1Char('\n'))
                ++i;
            kind = SqlKind::Blank;
        } else if (c == QLatin1Char('/') && i + 1 < n && sql[i + 1] == QLatin1Char('*')) {
            const qsizetype close = sql.indexOf(QLatin1String("*/"), i + 2);
            i = close < 0 ? n : close + 2;
            kind = SqlKind::Blank;
        } else if (c == QLatin1Char('\'')) {
            i = closing(i, c);
            kind = SqlKind::String;
        } else if (c == QLatin1Char('"') || c == QLatin1Char('`')) {
            i = closing(i, c);
            kind = SqlKind::Name;
        } else if (c == QLatin1Char('[')) {
            i = closing(i, QLatin1Char(']'));
            kind = SqlKind::Name;
        } else if (IsWordStart(c)) {
            while (i < n && IsWordChar(sql[i]))
                ++i;
            kind = SqlKind::Word;
        } else {
            // Every other character is a token of its own; an operator such as <= becomes two
            // Other tokens, which the analysis ignores.
            ++i;
            kind = c == QLatin1Char('(')   ? SqlKind::Open
                   : c == QLatin1Char(')') ? SqlKind::Close
                   : c == QLatin1Char(',') ? SqlKind::Comma
                   : c == QLatin1Char('.') ? SqlKind::Dot
                                           : SqlKind::Other;
        }
        tokens.push_back({kind, start, i});
    }
    return tokens;
}

QString Unquote(QStringView text)
{
    if (text.size() >= 2) {
        const QChar first = text.front();
        if (first == QLatin1Char('"') || first == QLatin1Char('`')) {
            // Doubled quotes inside the name are halved, so "a""b" becomes a"b. A bracketed name
            // is taken as written.
            QString name = text.mid(1, text.size() - 2).toString();
            name.replace(QString(2, first), QString(first));
            return name;
        }
        if (first == QLatin1Char('['))
            return text.mid(1, text.size() - 2).toString();
    }
    return text.toString();
}

} // namespace

SelectShape AnalyzeSelect(const QString& sqliteSql)
{
    SelectShape shape;
    const std::vector<SqlToken> tokens = TokenizeSqlite(sqliteSql);
    const int count = int(tokens.size());
    auto text = [&](int i) { return QStringView(sqliteSql).mid(tokens[i].begin, tokens[i].end - tokens[i].begin); };
    // isWord accepts any index, so the -1 that next returns past the end simply fails the test.
    auto isWord = [&](int i, const char* word) {
        return i >= 0 && i < count && tokens[i].kind == SqlKind::Word &&
               text(i).compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    };
    auto next = [&](int i) {
        while (i < count && tokens[i].kind == SqlKind::Blank)
            ++i;
        return i < count ? i : -1;
    };

    int i = next(0);
    // A statement that does not start with SELECT, such as WITH or INSERT, leaves isSelect false
    // and every other member at its default.
    if (!isWord(i, "SELECT"))
        return shape;
    shape.isSelect = true;
    int k = next(i + 1);
    if (isWord(k, "DISTINCT")) {
        shape.aggregateOrDistinct = true;
        i = k;
    } else if (isWord(k, "ALL")) {
        i = k;
    }
    // After DISTINCT or ALL, i points at that word, so the list starts at the next token. In
    // "SELECT DISTINCT a FROM t" it starts at the blank after DISTINCT and is trimmed to "a"
    // later. With nothing after SELECT the list is empty.
    const qsizetype listBegin = i + 1 < count ? tokens[i + 1].begin : sqliteSql.size();

    // Walk the top level: the select list until FROM, then the FROM clause until the next clause.
    enum class Part { List, FromClause, Rest } part = Part::List;
    int depth = 0;
    int fromToken = -1;
    bool expectTable = false;
    for (int t = i + 1; t < count; ++t) {
        const SqlKind kind = tokens[t].kind;
        if (kind == SqlKind::Blank)
            continue;
        if (kind == SqlKind::Open) {
            if (expectTable) {
                expectTable = false; // a sub-select as the source: no base table
                shape.singleTable = false;
            }
            ++depth;
            continue;
        }
        if (kind == SqlKind::Close) {
            // A ) with no matching ( is ignored, so depth never goes negative.
            depth = depth > 0 ? depth - 1 : 0;
            continue;
        }
        if (part == Part::List && depth == 0 && kind == SqlKind::Word) {
            // Only names at the top of the list count, and only when a ( follows them after any
            // blanks. "SELECT count(*) FROM t" is marked; "SELECT x AS count FROM t" is not.
            static const char* const aggregates[] = {"count", "sum", "min", "max", "avg", "total", "group_concat"};
            const int after = next(t + 1);
            if (after >= 0 && tokens[after].kind == SqlKind::Open)
                for (const char* aggregate : aggregates)
                    if (isWord(t, aggregate))
                        shape.aggregateOrDistinct = true;
        }
        // From here on only top-level tokens matter, so a FROM or JOIN inside a sub-select never
        // changes the shape.
        if (depth > 0)
            continue;
        if (isWord(t, "UNION") || isWord(t, "INTERSECT") || isWord(t, "EXCEPT")) {
            // Nothing after a compound operator is read, so baseTable and fromAndRest keep what
            // the first select gave them.
            shape.aggregateOrDistinct = true;
            part = Part::Rest;
            continue;
        }
        // GROUP marks the shape in any phase, including after WHERE.
        if (isWord(t, "GROUP"))
            shape.aggregateOrDistinct = true;
        if (part == Part::List) {
            if (isWord(t, "FROM")) {
                fromToken = t;
                part = Part::FromClause;
                expectTable = true;
                // singleTable starts out true at FROM; a comma, a JOIN or a sub-select as the
                // source clears it.
                shape.singleTable = true;
            }
            continue;
        }
        if (part == Part::FromClause) {
            // The first word or quoted name after FROM is the base table. Because expectTable is
            // then false, an alias after it is passed over: in FROM "Orders" o, the base table is
            // Orders.
            if (expectTable && (kind == SqlKind::Word || kind == SqlKind::Name)) {
                expectTable = false;
                shape.baseTable = Unquote(text(t));
                const int dot = next(t + 1);
                if (dot >= 0 && tokens[dot].kind == SqlKind::Dot) {
                    const int second = next(dot + 1);
                    if (second >= 0 && (tokens[second].kind == SqlKind::Word || tokens[second].kind == SqlKind::Name)) {
                        // For main.t the base table becomes t, without the schema.
                        shape.baseTable = Unquote(text(second)); // schema.table
                        t = second;
                    }
                }
                continue;
            }
            // Any of these words at the top level ends the FROM clause, so a comma in a later
            // clause, as in ORDER BY a, b, does not clear singleTable.
            static const char* const ends[] = {"WHERE", "GROUP", "HAVING", "ORDER", "LIMIT", "WINDOW"};
            bool ended = false;
            for (const char* word : ends)
                ended = ended || isWord(t, word);
            if (ended) {
                part = Part::Rest;
                continue;
            }
            // A comma join such as FROM a, b and any JOIN form, LEFT JOIN included, both mean more
            // than one table.
            if (kind == SqlKind::Comma || isWord(t, "JOIN"))
                shape.singleTable = false;
        }
    }
    if (fromToken < 0) {
        // Without a top-level FROM the whole rest of the text is the select list, fromAndRest
        // stays empty and singleTable stays false.
        shape.selectList = sqliteSql.mid(listBegin).trimmed();
        return shape;
    }
    shape.selectList = sqliteSql.mid(listBegin, tokens[fromToken].begin - listBegin).trimmed();
    // fromAndRest keeps everything after FROM, including WHERE and ORDER BY: "SELECT a FROM t
    // WHERE b = ?" gives "t WHERE b = ?".
    shape.fromAndRest = sqliteSql.mid(tokens[fromToken].end).trimmed();
    // When the first source was a sub-select, baseTable is empty and singleTable is set to false
    // to match.
    if (shape.baseTable.isEmpty())
        shape.singleTable = false;
    return shape;
}

} // namespace JetSql
