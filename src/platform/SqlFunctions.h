#pragma once
#include <QStringView>

struct sqlite3;

// The text rules of the catalog. Each has a name of its own, never one of SQLite's built-ins: a reader without
// them (the stock sqlite3 tool) then fails with "no such collation sequence" instead of finding other rows.
// The same file builds the loadable extension (kestrowan_sqlite) that gives other readers the same rules.
//  - collation KST_NOCASE: Unicode simple case folding; letters without accents decide before accents.
//    For ASCII text it orders exactly as SQLite's own NOCASE.
//  - kst_like(pattern, value[, escape]), with the catalog's wildcards:
//    "*" any run of characters, "?" one character, "#" one digit 0-9, "[abc]" one of the characters,
//    "[a-z]" a range, "[!abc]" none of them; "[*]", "[?]", "[#]" stand for the character itself;
//    "%" and "_" are ordinary characters. Letter case is ignored the way the collation ignores it.
//    A NULL operand gives NULL. An unclosed "[" stands for itself.
//  - kst_upper(x) and kst_lower(x): Unicode case mapping (SQLite's upper and lower map ASCII only).
//  - kst_search_text(x, kind): x case-folded as the collation folds it (FoldForSearch), a memo (kind 1) read as
//    its text without formatting codes; what the quick-search index holds. NULL stays NULL.
// Returns SQLite's result code.
int RegisterCatalogFunctions(sqlite3* db);

// The catalog's LIKE rule also as like(), the function behind the LIKE operator of the catalog's SQL dialect.
// Only for the engine's own connections: it changes what LIKE means.
int RegisterDialectLike(sqlite3* db);

inline constexpr char CatalogCollation[] = "KST_NOCASE";

// The LIKE rule above, for code that needs it without SQL.
bool JetLike(QStringView value, QStringView pattern);

// Each character case-folded as KST_NOCASE and the LIKE rule fold it, so that folded texts contain each other
// exactly when the LIKE rule finds one in the other.
QString FoldForSearch(QStringView text);

// The KST_NOCASE order above: negative, 0 or positive as a sorts before, equal to or after b.
int CompareNoCase(QStringView a, QStringView b);
