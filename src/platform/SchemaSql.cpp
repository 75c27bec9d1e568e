/*
 * Turns field definitions into SQLite statements and back. DeclaredType picks a column's declared
 * type, and ColumnDefinition adds NOT NULL, a default, a collation and named CHECK constraints.
 * CreateTable joins those columns in order. FieldFromDeclaredType maps a declared type back to a
 * field for tables that carry no field record. CreateTriggers and InsertTriggers share TriggerRule
 * and TriggerBase, so a trigger and its bulk catch-up statement use the same condition, value and
 * name. Both use RowIdName to find their row.
 */
#include "platform/SchemaSql.h"

#include "platform/FieldValue.h"
#include "platform/JetSql.h"

#include <algorithm>

namespace SchemaSql
{
namespace
{
// Every table, index, trigger and column name written here passes through this quoting.
QString Q(const QString& name)
{
    return JetSql::QuoteIdentifier(name);
}

// Builds a named constraint with a leading space, so callers append it straight onto column text:
// Check("kst_size", "length(x) <= 50") gives " CONSTRAINT kst_size CHECK (length(x) <= 50)". The
// same rule name repeats across columns.
QString Check(const char* rule, const QString& condition)
{
    return QStringLiteral(" CONSTRAINT %1 CHECK (%2)").arg(QLatin1String(rule), condition);
}
} // namespace

QString DeclaredType(const FieldDef& field)
{
    switch (field.type) {
    case FieldType::Boolean:
        return QStringLiteral("YESNO");
    case FieldType::Integer:
        return QStringLiteral("SMALLINT");
    case FieldType::Long:
        return QStringLiteral("INTEGER");
    case FieldType::Currency:
        return QStringLiteral("CURRENCY");
    case FieldType::Double:
        return QStringLiteral("DOUBLE");
    case FieldType::DateTime:
        return QStringLiteral("DATETIME");
    case FieldType::Text:
        // A size of zero or less falls back to DefaultTextSize; a size of 50 gives VARCHAR(50).
        return QStringLiteral("VARCHAR(%1)").arg(field.size > 0 ? field.size : DefaultTextSize);
    case FieldType::LongBinary:
        return QStringLiteral("LONGBLOB");
    case FieldType::Memo:
        return QStringLiteral("LONGTEXT");
    }
    // Reached only for a type value outside the listed cases; it is declared as memo text.
    return QStringLiteral("LONGTEXT");
}

FieldDef FieldFromDeclaredType(const QString& name, const QString& declaredType, bool notNull, bool primaryKey)
{
    FieldDef field;
    field.name = name;
    field.required = notNull;
    // The order of tests matters: SMALLINT is matched before the INT substring, so it stays
    // Integer while INTEGER or BIGINT become Long.
    const QString type = declaredType.trimmed().toUpper();
    if (type == QLatin1String("YESNO") || type == QLatin1String("BOOLEAN") || type == QLatin1String("BIT"))
        field.type = FieldType::Boolean;
    else if (type == QLatin1String("SMALLINT"))
        field.type = FieldType::Integer;
    else if (type.contains(QLatin1String("INT")))
        field.type = FieldType::Long;
    else if (type == QLatin1String("CURRENCY"))
        field.type = FieldType::Currency;
    else if (type.contains(QLatin1String("DOUB")) || type.contains(QLatin1String("REAL")) ||
             type.contains(QLatin1String("FLOA")) || type == QLatin1String("NUMERIC"))
        field.type = FieldType::Double;
    else if (type.startsWith(QLatin1String("DATE")))
        field.type = FieldType::DateTime;
    else if (type.contains(QLatin1String("BLOB")))
        field.type = FieldType::LongBinary;
    else if (type.startsWith(QLatin1String("VARCHAR")) || type.startsWith(QLatin1String("CHAR"))) {
        field.type = FieldType::Text;
        const int open = type.indexOf(QLatin1Char('('));
        // For "VARCHAR(80)", open is 7, mid gives "80)", chopped(1) leaves "80", so the size is
        // 80; without a parenthesis the size is 255.
        field.size = open > 0 ? type.mid(open + 1).chopped(1).toInt() : 255;
        field.allowZeroLength = true;
    } else {
        // Anything unrecognised, including an empty declared type, becomes Memo.
        field.type = FieldType::Memo;
        field.allowZeroLength = true;
    }
    // Only a Long primary key is taken as self-numbering; a key of any other type keeps no
    // attributes.
    if (primaryKey && field.type == FieldType::Long)
        field.attributes = FieldAttribute::FixedSize | FieldAttribute::AutoIncrement;
    return field;
}

Result<QString> ColumnDefinition(const FieldDef& field)
{
    const QString c = Q(field.name);
    QString sql = c + QLatin1Char(' ') + DeclaredType(field);
    // A self-numbering column returns early with no NOT NULL, default or collation, and its only
    // check keeps values from 1 to 2147483647.
    if (field.isAutoIncrement()) {
        if (field.type != FieldType::Long)
            return DbError{DbErrorNumber::DataTypeMismatch,
                           QStringLiteral("Only a Long field can number itself (%1).").arg(field.name)};
        return sql + QStringLiteral(" PRIMARY KEY AUTOINCREMENT") +
               Check("kst_type", QStringLiteral("%1 BETWEEN 1 AND 2147483647").arg(c));
    }
    if (field.required)
        sql += QStringLiteral(" NOT NULL");
    // A default that cannot be written fails the whole column; an empty result means no DEFAULT
    // clause.
    const Result<QString> defaultSql = FieldValue::DefaultAsSql(field);
    if (!defaultSql)
        return defaultSql.error();
    if (!defaultSql->isEmpty())
        sql += QStringLiteral(" DEFAULT ") + *defaultSql;
    switch (field.type) {
    case FieldType::Text:
    case FieldType::Memo:
        sql += QStringLiteral(" COLLATE KST_NOCASE") +
               Check("kst_type", QStringLiteral("typeof(%1) IN ('text','null')").arg(c));
        if (field.type == FieldType::Text)
            sql += Check("kst_size",
                         QStringLiteral("length(%1) <= %2").arg(c).arg(field.size > 0 ? field.size : DefaultTextSize));
        // Empty text is refused only when zero length is not allowed; NULL still passes, because a
        // CHECK whose condition is NULL does not fail.
        if (!field.allowZeroLength)
            sql += Check("kst_empty", QStringLiteral("%1 <> ''").arg(c));
        break;
    case FieldType::Integer:
        // The typeof test refuses reals and text, and the range is that of a 16-bit integer.
        sql += Check("kst_type",
                     QStringLiteral("typeof(%1) IN ('integer','null') AND %1 BETWEEN -32768 AND 32767").arg(c));
        break;
    case FieldType::Long:
        sql +=
            Check("kst_type",
                  QStringLiteral("typeof(%1) IN ('integer','null') AND %1 BETWEEN -2147483648 AND 2147483647").arg(c));
        break;
    case FieldType::Boolean:
        sql += Check("kst_type", QStringLiteral("typeof(%1) IN ('integer','null')").arg(c));
        break;
    case FieldType::Double:
        // Both integer and real storage are accepted.
        sql += Check("kst_type", QStringLiteral("typeof(%1) IN ('integer','real','null')").arg(c));
        break;
    case FieldType::Currency:
        // The range is checked here; keeping four decimals is left to the triggers from
        // CreateTriggers.
        sql += Check("kst_type", QStringLiteral("typeof(%1) IN ('integer','real','null') AND "
                                                "%1 BETWEEN -922337203685477.5807 AND 922337203685477.5807")
                                     .arg(c));
        break;
    case FieldType::DateTime:
        // One stored form, so that comparisons and sorting of dates work as comparisons of text. The modifier
        // makes datetime() normalise the date, so a day the month does not have (2000-02-30) is refused.
        sql += Check("kst_type",
                     QStringLiteral("%1 IS NULL OR (typeof(%1) = 'text' AND %1 GLOB "
                                    "'[0-9][0-9][0-9][0-9]-[01][0-9]-[0-3][0-9] [0-2][0-9]:[0-5][0-9]:[0-5][0-9]'"
                                    " AND datetime(%1, '+0 days') IS %1 AND %1 >= '0100-01-01')")
                         .arg(c));
        break;
    case FieldType::LongBinary:
        sql += Check("kst_type", QStringLiteral("typeof(%1) IN ('blob','null')").arg(c));
        break;
    }
    return sql;
}

Result<QString> CreateTable(const QString& sqliteName, const QList<FieldDef>& fieldsInOrder)
{
    QStringList columns;
    for (const FieldDef& field : fieldsInOrder) {
        const Result<QString> column = ColumnDefinition(field);
        if (!column)
            return column.error();
        columns << *column;
    }
    // The first field whose column fails stops the build, and its error is returned instead of
    // partial SQL.
    return QStringLiteral("CREATE TABLE %1 (%2)").arg(Q(sqliteName), columns.join(QStringLiteral(", ")));
}

QString CreateIndex(const QString& sqliteIndexName, const QString& table, const IndexDef& index)
{
    QStringList keys;
    for (const QString& field : index.fields)
        keys << Q(field);
    // A primary index is also written as a UNIQUE index, with its keys in the order of
    // index.fields.
    return QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)")
        .arg(index.unique || index.primary ? QStringLiteral("UNIQUE ") : QString(), Q(sqliteIndexName), Q(table),
             keys.join(QStringLiteral(", ")));
}

namespace
{
// When a field's trigger acts and the value it sets, with the row's columns named after prefix ("NEW." or none).
bool TriggerRule(const FieldDef& field, const QString& prefix, QString* when, QString* value)
{
    // prefix is "NEW." inside trigger bodies and empty in catch-up statements that read the
    // table's rows directly.
    const QString c = prefix + Q(field.name);
    // Any Yes/No value other than 0 or -1 becomes -1, so 1 or 5 are stored as -1.
    if (field.type == FieldType::Boolean) {
        *when = QStringLiteral("%1 NOT IN (0, -1)").arg(c);
        *value = QStringLiteral("-1");
        return true;
    }
    // Currency is rounded to four places: 1.23456 becomes 1.2346. Other types return false and get
    // no trigger.
    if (field.type == FieldType::Currency) {
        *when = QStringLiteral("%1 <> round(%1, 4)").arg(c);
        *value = QStringLiteral("round(%1, 4)").arg(c);
        return true;
    }
    return false;
}

QString TriggerBase(const QString& table, const FieldDef& field)
{
    // Gives "kst:<table>:<field>:", followed by "insert" or "update", so the name InsertTriggers
    // reports matches the trigger CreateTriggers made.
    return QStringLiteral("kst:%1:%2:").arg(table, field.name);
}
} // namespace

QStringList CreateTriggers(const QString& table, const QList<FieldDef>& fields)
{
    QStringList statements;
    const QString rowid = RowIdName(fields);
    for (const FieldDef& field : fields) {
        QString when;
        QString value;
        if (!TriggerRule(field, QStringLiteral("NEW."), &when, &value))
            continue;
        const QString c = Q(field.name);
        // Each trigger updates its own row, found by row number. Once settled, the value no longer
        // meets WHEN, so a further firing changes nothing.
        const QString body = QStringLiteral("WHEN %1 BEGIN UPDATE %2 SET %3 = %4 WHERE %5 = NEW.%5; END")
                                 .arg(when, Q(table), c, value, rowid);
        const QString base = TriggerBase(table, field);
        statements << QStringLiteral("CREATE TRIGGER %1 AFTER INSERT ON %2 FOR EACH ROW %3")
                          .arg(Q(base + QLatin1String("insert")), Q(table), body);
        // The update trigger fires only when this column is named in the UPDATE.
        statements << QStringLiteral("CREATE TRIGGER %1 AFTER UPDATE OF %2 ON %3 FOR EACH ROW %4")
                          .arg(Q(base + QLatin1String("update")), c, Q(table), body);
    }
    return statements;
}

QList<InsertTrigger> InsertTriggers(const QString& table, const QList<FieldDef>& fields)
{
    QList<InsertTrigger> triggers;
    const QString rowid = RowIdName(fields);
    for (const FieldDef& field : fields) {
        QString when;
        QString value;
        // The five arguments fill %1 to %5 in order: table, field, value, condition and row-number
        // name. The statement becomes UPDATE t SET f = value WHERE rowid > ?1 AND condition, so
        // binding ?1 to the last row number before a bulk insert touches only the new rows.
        if (TriggerRule(field, QString(), &when, &value))
            triggers.append({TriggerBase(table, field) + QLatin1String("insert"),
                             QStringLiteral("UPDATE %1 SET %2 = %3 WHERE %5 > ?1 AND %4")
                                 .arg(Q(table), Q(field.name), value, when, rowid),
                             field.name});
    }
    return triggers;
}

bool IsRowIdName(QStringView name)
{
    // The comparison ignores case, so "ROWID" and "Oid" also count.
    for (const char* reserved : {"rowid", "oid", "_rowid_"})
        if (name.compare(QLatin1String(reserved), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QString RowIdNameRefusal(const QString& name)
{
    return QStringLiteral("'%1' is the name the database gives the number of each row; please choose a different name.")
        .arg(name);
}

QString RowIdName(const QList<FieldDef>& fields)
{
    // True when any field has this name, ignoring case.
    const auto shadowed = [&fields](QLatin1String name) {
        return std::any_of(fields.begin(), fields.end(),
                           [&](const FieldDef& field) { return field.name.compare(name, Qt::CaseInsensitive) == 0; });
    };
    // Tried in the order rowid, _rowid_, oid: a table with a column named rowid is given _rowid_.
    for (const QLatin1String name : {QLatin1String("rowid"), QLatin1String("_rowid_"), QLatin1String("oid")})
        if (!shadowed(name))
            return name;
    // With all three names shadowed, the self-numbering column is itself the row number, so its
    // quoted name is used.
    for (const FieldDef& field : fields)
        if (field.isAutoIncrement())
            return Q(field.name);
    // Here plain rowid resolves to the column of that name, not to SQLite's row number.
    return QStringLiteral("rowid");
}

} // namespace SchemaSql
