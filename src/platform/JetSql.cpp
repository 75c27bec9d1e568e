/*
 * Translates a statement in the catalog's SQL dialect into SQLite text, and can lift its literals
 * into bound parameters. Tokenize splits the text into typed tokens and refuses unclosed quotes,
 * brackets and date signs. TranslateText keeps a single statement, and a Translator pairs the
 * parentheses, decides whether parameters may be used and writes the output recursively, one Level
 * per parenthesis, tracking the clause each token sits in. Translate puts a two-generation cache
 * in front of this, one cache for each parameterize setting, shared by all threads under a mutex.
 * QuoteIdentifier and Bracket write names in the SQLite style and in the dialect's style.
 */
#include "platform/JetSql.h"

#include "platform/JetDate.h"
#include "platform/SqlCharacters.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>

#include <optional>
#include <vector>

namespace JetSql
{
namespace
{
using SqlCharacters::IsBlank;
using SqlCharacters::IsDigit;
using SqlCharacters::IsWordChar;
using SqlCharacters::IsWordStart;

// ---- tokens of the dialect -------------------------------------------------------------------------------------

enum class Kind {
    Blank,
    Word,    // bare name or keyword
    Bracket, // [name]; value holds the name
    Raw,     // passed through as written: `name`, or a number run into letters such as 0x1F
    String,  // 'text' or "text"; value holds the text
    Date,    // #...#; value holds the text between the signs
    // Digits with an optional fraction and exponent; a sign is never part of the number.
    Number,
    // One character, or one of the two-character operators Tokenize lists.
    Punct,
};

struct Token {
    Kind kind;
    qsizetype begin;
    qsizetype end;
    // Filled only for String, Bracket and Date; other kinds are read back from the statement
    // through begin and end.
    QString value;
};

DbError SyntaxError(const QString& message)
{
    return DbError{DbErrorNumber::SyntaxError, message};
}

// The statement text from the given position, short enough for a message.
QString Excerpt(const QString& sql, qsizetype from)
{
    // Keeps the message short: the rest of the statement is trimmed and cut to 80 characters, with
    // "..." added.
    constexpr qsizetype Longest = 80;
    QString text = sql.mid(from).trimmed();
    if (text.size() > Longest)
        text = text.left(Longest) + QStringLiteral("...");
    return text;
}

// Appends tokens in order and stops at the first error. The tokens are then only partly filled,
// and the caller drops them.
DbError Tokenize(const QString& sql, std::vector<Token>& tokens)
{
    const qsizetype n = sql.size();
    qsizetype i = 0;
    // at returns a null QChar past the end, so look-aheads need no bounds checks.
    auto at = [&sql, n](qsizetype k) { return k < n ? sql[k] : QChar(); };
    while (i < n) {
        const QChar c = sql[i];
        const qsizetype start = i;
        if (IsBlank(c)) {
            while (i < n && IsBlank(sql[i]))
                ++i;
            tokens.push_back({Kind::Blank, start, i, {}});
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            QString value;
            ++i;
            for (;;) {
                if (i >= n)
                    return SyntaxError(QStringLiteral("Syntax error (missing closing quote) in query expression '%1'.")
                                           .arg(Excerpt(sql, start)));
                // Both ' and " open a string literal, and the same quote doubled inside stands for
                // itself: 'it''s' holds it's.
                if (sql[i] == c) {
                    if (at(i + 1) == c) {
                        value += c;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                value += sql[i++];
            }
            tokens.push_back({Kind::String, start, i, value});
        } else if (c == QLatin1Char('[')) {
            // "]]" inside the brackets is a ] of the name (Bracket writes it so).
            QString value;
            ++i;
            for (;;) {
                if (i >= n)
                    return SyntaxError(
                        QStringLiteral("Syntax error (missing closing bracket) in query expression '%1'.")
                            .arg(Excerpt(sql, start)));
                if (sql[i] == QLatin1Char(']')) {
                    if (at(i + 1) == QLatin1Char(']')) {
                        value += QLatin1Char(']');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                value += sql[i++];
            }
            tokens.push_back({Kind::Bracket, start, i, value});
        } else if (c == QLatin1Char('`')) {
            ++i;
            for (;;) {
                if (i >= n)
                    return SyntaxError(QStringLiteral("Syntax error (missing closing quote) in query expression '%1'.")
                                           .arg(Excerpt(sql, start)));
                // Backquoted text is copied raw, so its doubled backquotes are skipped over and
                // never halved.
                if (sql[i] == c) {
                    if (at(i + 1) == c) {
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
            tokens.push_back({Kind::Raw, start, i, {}});
        } else if (c == QLatin1Char('#')) {
            // A date has no escape: it runs to the next # sign.
            const qsizetype close = sql.indexOf(QLatin1Char('#'), i + 1);
            if (close < 0)
                return SyntaxError(
                    QStringLiteral("Syntax error in date in query expression '%1'.").arg(Excerpt(sql, start)));
            i = close + 1;
            tokens.push_back({Kind::Date, start, i, sql.mid(start + 1, close - start - 1)});
        } else if (IsDigit(c) || (c == QLatin1Char('.') && IsDigit(at(i + 1)))) {
            while (IsDigit(at(i)))
                ++i;
            if (at(i) == QLatin1Char('.')) {
                ++i;
                while (IsDigit(at(i)))
                    ++i;
            }
            if ((at(i) == QLatin1Char('e') || at(i) == QLatin1Char('E')) &&
                (IsDigit(at(i + 1)) ||
                 ((at(i + 1) == QLatin1Char('+') || at(i + 1) == QLatin1Char('-')) && IsDigit(at(i + 2))))) {
                // Skips the e together with the sign or the first digit: in 1e+5 the position
                // lands on 5, and the loop reads the remaining digits.
                i += 2;
                while (IsDigit(at(i)))
                    ++i;
            }
            Kind kind = Kind::Number;
            // For 0x1F the 0 is read as a number, but x is a word character, so the whole run
            // becomes one Raw token; 12abc does the same.
            if (IsWordChar(at(i))) {
                // Not a plain number (hex, or a typo): left for SQLite to judge, never a parameter.
                while (IsWordChar(at(i)))
                    ++i;
                kind = Kind::Raw;
            }
            tokens.push_back({kind, start, i, {}});
        } else if (IsWordStart(c)) {
            while (i < n && IsWordChar(sql[i]))
                ++i;
            tokens.push_back({Kind::Word, start, i, {}});
        } else {
            // A listed pair is taken as one token, otherwise a single character: <> is one token,
            // while < > with a blank between is two.
            static const char* const pairs[] = {"<>", "<=", ">=", "!=", "==", "||"};
            qsizetype length = 1;
            for (const char* pair : pairs)
                if (c == QLatin1Char(pair[0]) && at(i + 1) == QLatin1Char(pair[1]))
                    length = 2;
            i += length;
            tokens.push_back({Kind::Punct, start, i, {}});
        }
    }
    return DbError::None();
}

// ---- translation -----------------------------------------------------------------------------------------------

enum class Clause { None, SelectList, From, Where, GroupBy, Having, OrderBy, Limit, Set, Values, Other };

// Where a literal may become a placeholder.
bool TakesParameters(Clause clause)
{
    return clause == Clause::Where || clause == Clause::Having || clause == Clause::Set || clause == Clause::Values;
}

// Clauses whose nested parentheses keep their literals too: a value in the select list names its column, a number in
// ORDER BY or GROUP BY is a column position, and placeholders in the select list would break AnalyzeSelect's promise.
bool Freezes(Clause clause)
{
    return clause == Clause::SelectList || clause == Clause::OrderBy || clause == Clause::GroupBy ||
           clause == Clause::Limit;
}

struct Level {
    Clause clause = Clause::None;
    // Once set, every level below inherits it, so a literal in a sub-select inside ORDER BY also
    // stays a literal.
    bool frozen = false;
    // Filled by selectPredicates and written by whoever closes the level: run for the whole
    // statement, emit before a sub-select's ).
    QString limit; // " LIMIT n" from a TOP n, written at the end of this level
};

QString SqlString(const QString& text)
{
    QString quoted;
    quoted.reserve(text.size() + 2);
    quoted += QLatin1Char('\'');
    // Doubles each single quote, so it's is written 'it''s'.
    for (const QChar c : text) {
        if (c == QLatin1Char('\''))
            quoted += QLatin1Char('\'');
        quoted += c;
    }
    quoted += QLatin1Char('\'');
    return quoted;
}

// Text that would turn into a comment or a numbered placeholder when glued to what precedes it.
void Append(QString& out, const QString& text)
{
    // Gluing "-" and "-5" gives "- -5" instead of a comment start. "?" followed by "1" gives "?
    // 1", so SQLite does not read ?1 as a numbered placeholder.
    if (!out.isEmpty() && !text.isEmpty()) {
        const QChar last = out.back();
        const QChar first = text.front();
        if ((last == QLatin1Char('-') && first == QLatin1Char('-')) ||
            (last == QLatin1Char('/') && first == QLatin1Char('*')) || (last == QLatin1Char('?') && IsDigit(first)))
            out += QLatin1Char(' ');
    }
    out += text;
}

class Translator
{
public:
    Translator(const QString& sql, std::vector<Token> tokens, bool parameterize)
        : m_sql(sql), m_tokens(std::move(tokens)), m_parameterize(parameterize)
    {
    }

    Result<Translated> run()
    {
        // Parentheses are paired before anything is written, because calls and nesting look up
        // their partners in m_match.
        if (DbError error = matchParentheses(); !error.ok())
            return error;
        decideParameterisation();
        Level top;
        QString sql = emit(0, int(m_tokens.size()), top);
        // emit stops at the first error; the partial text is then dropped and only the error is
        // returned.
        if (!m_error.ok())
            return m_error;
        // Trailing blanks are cut so the TOP limit follows the last token: "SELECT TOP 5 a FROM t
        // " ends as "SELECT a FROM t LIMIT 5".
        while (!sql.isEmpty() && sql.back().isSpace())
            sql.chop(1);
        sql += top.limit;
        return Translated{sql, m_params};
    }

private:
    QStringView raw(int i) const
    {
        return QStringView(m_sql).mid(m_tokens[i].begin, m_tokens[i].end - m_tokens[i].begin);
    }
    bool isWord(int i, const char* word) const
    {
        return i >= 0 && i < int(m_tokens.size()) && m_tokens[i].kind == Kind::Word &&
               raw(i).compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    }
    bool isPunct(int i, const char* text) const
    {
        return i >= 0 && i < int(m_tokens.size()) && m_tokens[i].kind == Kind::Punct && raw(i) == QLatin1String(text);
    }
    bool isName(int i) const
    {
        return i >= 0 && i < int(m_tokens.size()) &&
               (m_tokens[i].kind == Kind::Word || m_tokens[i].kind == Kind::Bracket || m_tokens[i].kind == Kind::Raw);
    }
    int nextSignificant(int i, int end) const
    {
        // Returns -1, not end, when only blanks remain, so the is* tests fail on it.
        while (i < end && m_tokens[i].kind == Kind::Blank)
            ++i;
        return i < end ? i : -1;
    }
    int previousSignificant(int i) const
    {
        --i;
        // Returns -1 at the start of the statement, which the is* tests reject.
        while (i >= 0 && m_tokens[i].kind == Kind::Blank)
            --i;
        return i;
    }
    int afterBlanks(int i, int end) const
    {
        // Unlike nextSignificant, returns end when only blanks remain, for callers that subtract
        // one to get the last token consumed.
        while (i < end && m_tokens[i].kind == Kind::Blank)
            ++i;
        return i;
    }

    DbError matchParentheses()
    {
        m_match.assign(m_tokens.size(), -1);
        std::vector<int> open;
        for (int i = 0; i < int(m_tokens.size()); ++i) {
            if (isPunct(i, "(")) {
                // At most MaxNestingDepth pairs can be open at once, which bounds emit's
                // recursion, one call per nested pair.
                if (int(open.size()) == MaxNestingDepth)
                    return SyntaxError(
                        QStringLiteral("The statement is nested too deeply (more than %1 levels of parentheses) in "
                                       "query expression '%2'.")
                            .arg(MaxNestingDepth)
                            .arg(Excerpt(m_sql, m_tokens[i].begin)));
                open.push_back(i);
            } else if (isPunct(i, ")") && !open.empty()) {
                m_match[open.back()] = i;
                // Both ends point at each other, so m_match[i] > i marks an opening parenthesis
                // that has a partner.
                m_match[i] = open.back();
                open.pop_back();
            }
        }
        return DbError::None();
    }

    void decideParameterisation()
    {
        if (!m_parameterize)
            return;
        // Only the first significant word decides; any other kind of statement keeps all its
        // literals.
        const int first = nextSignificant(0, int(m_tokens.size()));
        if (!(isWord(first, "SELECT") || isWord(first, "INSERT") || isWord(first, "UPDATE") ||
              isWord(first, "DELETE"))) {
            m_parameterize = false; // DDL and views cannot take parameters
            return;
        }
        for (int i = 0; i < int(m_tokens.size()); ++i) {
            // :name, @name and $name count only when a word follows directly, so a lone : does not
            // turn parameters off.
            if (isPunct(i, "?") || ((isPunct(i, ":") || isPunct(i, "@") || isPunct(i, "$")) &&
                                    i + 1 < int(m_tokens.size()) && m_tokens[i + 1].kind == Kind::Word)) {
                m_parameterize = false; // the caller binds this statement's values
                return;
            }
        }
    }

    void literal(QString& out, const Level& level, QVariant value, const QString& text)
    {
        // A literal becomes ? only when parameters are on, the level is not frozen and the clause
        // is WHERE, HAVING, SET or VALUES. Its value is appended in step, so the n-th ? binds
        // m_params[n-1].
        if (m_parameterize && !level.frozen && TakesParameters(level.clause)) {
            Append(out, QStringLiteral("?"));
            m_params.append(std::move(value));
        } else {
            Append(out, text);
        }
    }

    static QVariant NumberValue(QStringView text)
    {
        // "42" gives qint64 42, while "1.5" and "1e3" give doubles. An all-digit text too large
        // for qint64 falls back to a double.
        bool whole = true;
        for (const QChar c : text)
            if (!IsDigit(c))
                whole = false;
        if (whole) {
            bool ok = false;
            const qint64 value = text.toLongLong(&ok);
            if (ok)
                return QVariant(value);
        }
        return QVariant(text.toDouble());
    }

    // The child keeps the parent's clause until a keyword inside it sets another, and it is frozen
    // once any level above it is in a freezing clause.
    Level childOf(const Level& level) const { return Level{level.clause, level.frozen || Freezes(level.clause), {}}; }

    // Comma-separated arguments of the call whose "(" is at open: pairs of [begin, end).
    std::vector<std::pair<int, int>> arguments(int open) const
    {
        std::vector<std::pair<int, int>> args;
        const int close = m_match[open];
        int begin = open + 1;
        for (int i = begin; i < close; ++i) {
            // Nested pairs are skipped whole, so commas inside them do not split arguments: f(a,
            // g(b, c)) has two arguments.
            if (isPunct(i, "(") && m_match[i] > i)
                i = m_match[i];
            else if (isPunct(i, ",")) {
                args.emplace_back(begin, i);
                begin = i + 1;
            }
        }
        // An empty call f() gives no arguments, while f(a,) gives two, the second one empty.
        if (nextSignificant(open + 1, close) >= 0 || !args.empty())
            args.emplace_back(begin, close);
        return args;
    }

    QString emitArgument(const std::pair<int, int>& range, const Level& level)
    {
        Level child = childOf(level);
        // Each argument is written through a child level and trimmed, so the blanks around it do
        // not end up in the rebuilt call.
        return emit(range.first, range.second, child).trimmed();
    }

    // The call of a dialect function at i (its "(" at open) in SQLite terms, or nullopt to leave it as written.
    std::optional<QString> function(int i, int open, const Level& level, int* last)
    {
        const QStringView name = raw(i);
        auto is = [&name](const char* candidate) {
            return name.compare(QLatin1String(candidate), Qt::CaseInsensitive) == 0;
        };
        *last = m_match[open];
        const auto args = arguments(open);

        if (args.empty()) {
            if (is("Now"))
                return QStringLiteral("strftime('%Y-%m-%d %H:%M:%S','now','localtime')");
            if (is("Date"))
                return QStringLiteral("strftime('%Y-%m-%d 00:00:00','now','localtime')");
            // Time() fixes the date at 30 December 1899 and keeps only the current clock time.
            if (is("Time"))
                return QStringLiteral("strftime('1899-12-30 %H:%M:%S','now','localtime')");
            return std::nullopt;
        }

        static const char* const renamed[][2] = {{"UCase", "kst_upper"}, {"LCase", "kst_lower"}, {"Len", "length"},
                                                 {"Trim", "trim"},       {"LTrim", "ltrim"},     {"RTrim", "rtrim"},
                                                 {"Mid", "substr"}};
        for (const auto& pair : renamed) {
            // These functions take the same arguments in the same order, so only the name changes:
            // Mid(s, 2, 3) becomes substr(s, 2, 3).
            if (is(pair[0])) {
                *last = i; // only the name changes; the arguments are translated as usual
                return QString::fromLatin1(pair[1]);
            }
        }

        // Left(s, 3) becomes substr(s,1,3) and Nz(x, 0) becomes ifnull(x,0). With any other number
        // of arguments these calls are left as written.
        if (args.size() == 2 && (is("Left") || is("Right") || is("Nz"))) {
            const QString text = emitArgument(args[0], level);
            const QString count = emitArgument(args[1], level);
            if (is("Left"))
                return QStringLiteral("substr(%1,1,%2)").arg(text, count);
            if (is("Nz"))
                return QStringLiteral("ifnull(%1,%2)").arg(text, count);
            // The count is written twice; its placeholders, if any, are taken twice in the same order.
            const QString again = emitArgument(args[1], level);
            // Right(s, 3) becomes substr(s,-(3),3); a negative start counts from the end of the
            // text.
            return QStringLiteral("substr(%1,-(%2),%3)").arg(text, count, again);
        }
        if (args.size() == 1) {
            const char* format = is("Year") ? "%Y" : is("Month") ? "%m" : is("Day") ? "%d" : nullptr;
            // Year(d) becomes CAST(strftime('%Y',d) AS INTEGER), and Month and Day use %m and %d.
            if (format)
                return QStringLiteral("CAST(strftime('%1',%2) AS INTEGER)")
                    .arg(QLatin1String(format), emitArgument(args[0], level));
        }
        return std::nullopt;
    }

    // SELECT's predicates: DISTINCTROW goes, DISTINCT and ALL stay, TOP n becomes a LIMIT at the end of the level.
    int selectPredicates(int i, int end, Level& level, QString& out)
    {
        // Returns the last token consumed, so the emit loop resumes after the predicates. Blanks
        // before a dropped word are kept, and those after it are skipped.
        int last = i;
        for (;;) {
            const int k = nextSignificant(last + 1, end);
            if (k < 0)
                return last;
            if (isWord(k, "DISTINCTROW")) {
                for (int b = last + 1; b < k; ++b)
                    Append(out, raw(b).toString());
                last = afterBlanks(k + 1, end) - 1;
            } else if (isWord(k, "DISTINCT") || isWord(k, "ALL")) {
                for (int b = last + 1; b <= k; ++b)
                    Append(out, raw(b).toString());
                last = k;
            } else if (isWord(k, "TOP")) {
                const int count = nextSignificant(k + 1, end);
                if (count < 0 || m_tokens[count].kind != Kind::Number ||
                    NumberValue(raw(count)).typeId() != QMetaType::LongLong) {
                    m_error =
                        SyntaxError(QStringLiteral("Syntax error: TOP needs a whole number in query expression '%1'.")
                                        .arg(Excerpt(m_sql, m_tokens[k].begin)));
                    // Returning end stops the caller's loop, and m_error carries the failure out
                    // through run.
                    return end;
                }
                if (isWord(nextSignificant(count + 1, end), "PERCENT")) {
                    m_error = SyntaxError(QStringLiteral("TOP n PERCENT is not supported in query expression '%1'.")
                                              .arg(Excerpt(m_sql, m_tokens[k].begin)));
                    return end;
                }
                for (int b = last + 1; b < k; ++b)
                    Append(out, raw(b).toString());
                // The limit is kept on the level and written when the level closes: at the end of
                // the statement, or before the ) of a sub-select.
                level.limit = QStringLiteral(" LIMIT ") + raw(count).toString();
                last = afterBlanks(count + 1, end) - 1;
            } else {
                return last;
            }
        }
    }

    // DELETE * FROM and DELETE [t].* FROM lose the "*".
    int deleteTarget(int i, int end, QString& out)
    {
        const int k = nextSignificant(i + 1, end);
        int star = -1;
        if (isPunct(k, "*"))
            star = k;
        else if (isName(k) && isPunct(nextSignificant(k + 1, end), ".") &&
                 isPunct(nextSignificant(nextSignificant(k + 1, end) + 1, end), "*"))
            star = nextSignificant(nextSignificant(k + 1, end) + 1, end);
        // DELETE * FROM t and DELETE [t].* FROM t both become DELETE FROM t; any other DELETE is
        // left as it is.
        if (star < 0)
            return i;
        for (int b = i + 1; b < k; ++b)
            Append(out, raw(b).toString());
        return afterBlanks(star + 1, end) - 1;
    }

    QString emit(int begin, int end, Level& level)
    {
        QString out;
        // The loop ends at the first error; what has been written so far is discarded by run.
        for (int i = begin; i < end && m_error.ok(); ++i) {
            const Token& t = m_tokens[i];
            switch (t.kind) {
            case Kind::Blank:
            case Kind::Raw:
                Append(out, raw(i).toString());
                break;
            case Kind::Bracket:
                // A bracketed name is requoted for SQLite, so [a b] becomes "a b".
                Append(out, QuoteIdentifier(t.value));
                break;
            case Kind::String:
                // A literal kept in the text is re-escaped for SQLite's single quotes, so "it's"
                // written with double quotes becomes 'it''s'.
                literal(out, level, QVariant(t.value), SqlString(t.value));
                break;
            case Kind::Number:
                literal(out, level, NumberValue(raw(i)), raw(i).toString());
                break;
            case Kind::Date: {
                const auto date = JetDate::ParseLiteral(t.value);
                if (!date) {
                    m_error = SyntaxError(
                        QStringLiteral("Syntax error in date in query expression '%1'.").arg(raw(i).toString()));
                    break;
                }
                // A date literal becomes its JetDate storage text, so #...# turns into a string
                // literal or a string parameter.
                const QString stored = JetDate::ToStorage(*date);
                literal(out, level, QVariant(stored), SqlString(stored));
                break;
            }
            case Kind::Punct:
                if (isPunct(i, "(") && m_match[i] > i) {
                    // Each matched pair is written as a child level. A clause keyword inside a
                    // sub-select changes only the child, and the outer clause carries on after the
                    // ).
                    Level child = childOf(level);
                    const QString inner = emit(i + 1, m_match[i], child);
                    Append(out, QStringLiteral("("));
                    out += inner;
                    out += child.limit;
                    out += QLatin1Char(')');
                    i = m_match[i];
                } else if (isPunct(i, "&")) {
                    // & joins text in the dialect; SQLite uses || for that.
                    Append(out, QStringLiteral("||"));
                } else if (isPunct(i, "!") && isName(previousSignificant(i)) && isName(i + 1)) {
                    Append(out, QStringLiteral(".")); // [Table]![Field]
                } else {
                    Append(out, raw(i).toString());
                }
                break;
            case Kind::Word:
                // word may consume several tokens, so the loop continues after the last one it
                // reports.
                i = word(i, end, level, out);
                break;
            }
        }
        return out;
    }

    // Handles the word at i; returns the last token it consumed.
    int word(int i, int end, Level& level, QString& out)
    {
        // A word after a dot is a name even when it spells a keyword or a function, as in t.Date
        // or t.From.
        if (isPunct(previousSignificant(i), ".")) {
            Append(out, raw(i).toString()); // a name after "table."
            return i;
        }
        const int next = nextSignificant(i + 1, end);
        // A word counts as a call only when a matched ( follows, blanks allowed in between.
        const bool call = isPunct(next, "(") && m_match[next] > next;
        if (call) {
            int last = i;
            // When function returns nullopt, the word falls through to the keyword table and the
            // plain case, and its parentheses are written as usual; VALUES (1, 2) takes this path.
            if (const auto replaced = function(i, next, level, &last)) {
                Append(out, *replaced);
                return last;
            }
        }
        struct Keyword {
            const char* word;
            Clause clause;
        };
        static const Keyword keywords[] = {
            {"SELECT", Clause::SelectList}, {"FROM", Clause::From},     {"JOIN", Clause::From},
            {"ON", Clause::From},           {"WHERE", Clause::Where},   {"GROUP", Clause::GroupBy},
            {"HAVING", Clause::Having},     {"ORDER", Clause::OrderBy}, {"LIMIT", Clause::Limit},
            {"OFFSET", Clause::Limit},      {"UNION", Clause::None},    {"INTERSECT", Clause::None},
            {"EXCEPT", Clause::None},       {"SET", Clause::Set},       {"VALUES", Clause::Values},
            {"INTO", Clause::Other},        {"UPDATE", Clause::Other},  {"INSERT", Clause::Other},
            {"DELETE", Clause::Other},
        };
        for (const Keyword& keyword : keywords) {
            if (!isWord(i, keyword.word))
                continue;
            // Only the current level's clause changes. UNION, INTERSECT and EXCEPT set it to None
            // until the next keyword.
            level.clause = keyword.clause;
            Append(out, raw(i).toString());
            if (keyword.clause == Clause::SelectList)
                return selectPredicates(i, end, level, out);
            if (isWord(i, "DELETE"))
                return deleteTarget(i, end, out);
            return i;
        }
        if (!call) {
            // True, False and Mod are translated only when they are not called. True is -1, as a
            // Yes/No field stores it, and a Mod b becomes a % b.
            if (isWord(i, "True")) {
                literal(out, level, QVariant(qint64(-1)), QStringLiteral("-1"));
                return i;
            }
            if (isWord(i, "False")) {
                literal(out, level, QVariant(qint64(0)), QStringLiteral("0"));
                return i;
            }
            if (isWord(i, "Mod")) {
                Append(out, QStringLiteral("%"));
                return i;
            }
        }
        Append(out, raw(i).toString());
        return i;
    }

    // Holds a reference, so the Translator must not outlive the text it was given.
    const QString& m_sql;
    std::vector<Token> m_tokens;
    // Partner index for each parenthesis token, -1 for all other tokens.
    std::vector<int> m_match;
    bool m_parameterize;
    // Values in the order their ? placeholders appear in the output.
    QVariantList m_params;
    // The first error met while writing; once it is set, emit stops writing.
    DbError m_error;
};

Result<Translated> TranslateText(const QString& jetSql, bool parameterize)
{
    if (DbError error = RefuseNulCharacter(jetSql); !error.ok())
        return error;
    std::vector<Token> tokens;
    if (const DbError error = Tokenize(jetSql, tokens); !error.ok())
        return error;

    // One statement only; a closing ";" is allowed.
    for (size_t i = 0; i < tokens.size(); ++i) {
        const Token& t = tokens[i];
        // A ; inside a string or a name belongs to that token and does not end the statement.
        // After the first ; only blanks may follow, and the ; is cut off: "DELETE FROM t;" passes,
        // while "DELETE FROM t; DELETE FROM u" is refused.
        if (t.kind != Kind::Punct || jetSql[t.begin] != QLatin1Char(';'))
            continue;
        for (size_t k = i + 1; k < tokens.size(); ++k)
            if (tokens[k].kind != Kind::Blank)
                return SyntaxError(QStringLiteral("Characters found after end of SQL statement: '%1'.")
                                       .arg(Excerpt(jetSql, tokens[k].begin)));
        tokens.resize(i);
        break;
    }
    bool empty = true;
    for (const Token& t : tokens)
        if (t.kind != Kind::Blank)
            empty = false;
    // Text of blanks only, and a lone ;, are refused.
    if (empty)
        return SyntaxError(QStringLiteral("The SQL statement is empty."));

    return Translator(jetSql, std::move(tokens), parameterize).run();
}

// Recently translated statements: the program runs the same texts over and over. Two generations make a cheap
// approximation of least-recently-used: a full generation becomes the old one, and a hit there is promoted.
class TranslationCache
{
public:
    std::optional<Translated> find(const QString& sql)
    {
        QMutexLocker lock(&m_mutex);
        // A hit in the old generation is copied into the current one, so texts still in use
        // survive the next rollover.
        auto it = m_current.constFind(sql);
        if (it != m_current.constEnd())
            return *it;
        it = m_previous.constFind(sql);
        if (it == m_previous.constEnd())
            return std::nullopt;
        const Translated found = *it;
        insertLocked(sql, found);
        return found;
    }
    void insert(const QString& sql, const Translated& translated)
    {
        QMutexLocker lock(&m_mutex);
        insertLocked(sql, translated);
    }

private:
    static constexpr qsizetype Generation = 256;
    void insertLocked(const QString& sql, const Translated& translated)
    {
        // When the current generation holds 256 entries it becomes the old one and the previous
        // old one is dropped, so at most 512 entries are kept.
        if (m_current.size() >= Generation) {
            m_previous = std::move(m_current);
            m_current = QHash<QString, Translated>();
            m_current.reserve(Generation);
        }
        m_current.insert(sql, translated);
    }

    QMutex m_mutex;
    QHash<QString, Translated> m_current;
    QHash<QString, Translated> m_previous;
};

} // namespace

Result<Translated> Translate(const QString& jetSql)
{
    // Parameters are on by default.
    return Translate(jetSql, true);
}

Result<Translated> Translate(const QString& jetSql, bool parameterize)
{
    static TranslationCache withParameters;
    static TranslationCache withoutParameters;
    // The same text translates differently with and without parameters, so each setting has its
    // own cache; each static is created on first use.
    TranslationCache& cache = parameterize ? withParameters : withoutParameters;
    if (auto hit = cache.find(jetSql))
        return *std::move(hit);
    Result<Translated> result = TranslateText(jetSql, parameterize);
    // Only successes are cached; a failing text is translated again on every call.
    if (result)
        cache.insert(jetSql, result.value());
    return result;
}

DbError RefuseNulCharacter(QStringView sql)
{
    const qsizetype at = sql.indexOf(QChar(u'\0'));
    if (at < 0)
        return DbError::None();
    // The position in the message counts from 1.
    return SyntaxError(QStringLiteral("The statement contains a NUL character (at position %1).").arg(at + 1));
}

namespace
{
// The name between open and close, with every close inside it doubled: how SQLite and the dialect both keep a
// name's own characters apart from its delimiters.
QString Enclosed(QStringView name, QChar open, QChar close)
{
    QString enclosed;
    enclosed.reserve(name.size() + 2);
    enclosed += open;
    // Enclosing a"b in quotes gives "a""b", and a]b in brackets gives [a]]b], which Tokenize reads
    // back as a]b.
    for (const QChar c : name) {
        if (c == close)
            enclosed += close;
        enclosed += c;
    }
    enclosed += close;
    return enclosed;
}
} // namespace

QString QuoteIdentifier(QStringView name)
{
    return Enclosed(name, QLatin1Char('"'), QLatin1Char('"'));
}

QString Bracket(QStringView name)
{
    return Enclosed(name, QLatin1Char('['), QLatin1Char(']'));
}

} // namespace JetSql
