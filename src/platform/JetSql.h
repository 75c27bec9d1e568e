#pragma once
#include "platform/Result.h"

#include <QString>
#include <QStringView>
#include <QVariantList>

// The catalog's SQL dialect (the one the program composes: [names], #dates#, True/False, DELETE * FROM,
// "*" wildcards, ...) turned into SQL that SQLite runs. The LIKE wildcards themselves are not rewritten:
// the like() function installed by RegisterDialectLike (SqlFunctions.h) reads them.
namespace JetSql
{

struct Translated {
    QString sql;
    // Values of the "?" placeholders in sql, in order: QString (text and dates), qint64 (whole numbers,
    // True -1 and False 0) or double (other numbers).
    QVariantList params;
};

// Translates one statement. With parameterize (the default), the literal values that stand in a WHERE or
// HAVING clause, in the values of an UPDATE's SET or in an INSERT's VALUES list become "?" placeholders, so that
// statements that differ only in their values share one prepared statement. Literals elsewhere (the select list,
// ORDER BY, GROUP BY, FROM/ON, LIMIT) stay as they are. Only SELECT, INSERT, UPDATE and DELETE statements are
// parameterised, and none that carries placeholders of its own ("?", ":name", "@name", "$name").
// A "..." is a text literal in this dialect, never a quoted name.
// Unreadable statements (an unterminated text, [name] or #date#, an invalid date, a second statement)
// give DbErrorNumber::SyntaxError.
// Deeper nesting of parentheses (and so of function calls) is refused as a syntax error: the translator
// recurses once a level, and a statement nested thousands deep would otherwise exhaust the stack.
constexpr int MaxNestingDepth = 200;

Result<Translated> Translate(const QString& jetSql);
Result<Translated> Translate(const QString& jetSql, bool parameterize);

// A syntax error for text that holds a NUL character, which SQLite would read as the end of the statement
// and so run only the part before it (a DELETE would lose its WHERE). Every statement is checked before
// SQLite sees it.
DbError RefuseNulCharacter(QStringView sql);

// "name" with every " doubled: the way every SQLite identifier of the program is quoted.
QString QuoteIdentifier(QStringView name);

// [name] with every ] doubled: the way a table or field name is written in the catalog's dialect, which Translate
// reads back as the name (a ] made by another program would otherwise end the name early).
QString Bracket(QStringView name);

} // namespace JetSql
