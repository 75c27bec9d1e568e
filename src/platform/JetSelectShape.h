#pragma once
#include <QString>

namespace JetSql
{

// The shape of a translated (SQLite) statement, for result sets that write their rows back.
struct SelectShape {
    bool isSelect = false;            // the statement is a SELECT at top level
    QString selectList;               // text between SELECT (after DISTINCT/ALL) and the top-level FROM, trimmed
    QString fromAndRest;              // text after the FROM keyword to the end (FROM itself excluded), trimmed
    QString baseTable;                // unquoted name of the first table after FROM; empty for a sub-select
    bool singleTable = false;         // one table: no JOIN and no top-level comma in the FROM clause
    bool aggregateOrDistinct = false; // DISTINCT, GROUP BY, UNION/INTERSECT/EXCEPT or count/sum/min/max/avg/total/
                                      // group_concat in the select list
};
// Placeholders never stand in the select list of a translated statement, so "SELECT x FROM " + fromAndRest
// takes the same parameters as the statement itself.
SelectShape AnalyzeSelect(const QString& sqliteSql);

} // namespace JetSql
