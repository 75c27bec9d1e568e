#include "platform/Database.h"

#include "platform/SqlFunctions.h"
#include "platform/SqliteValues.h"

#include <QRegularExpression>

namespace
{
DbError Exec(sqlite3* db, const QString& sql, const QVariantList& params = {})
{
    sqlite3_stmt* raw = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    int rc = sqlite3_prepare_v2(db, utf8.constData(), int(utf8.size()), &raw, nullptr);
    StatementPtr stmt(raw);
    if (rc == SQLITE_OK)
        rc = SqliteValues::BindAll(stmt.get(), params);
    while (rc == SQLITE_OK || rc == SQLITE_ROW)
        rc = sqlite3_step(stmt.get());
    return rc == SQLITE_DONE ? DbError{} : SqliteError(db, rc);
}

// The statement with each COLLATE NOCASE that is not inside quoted text, a quoted name or a comment turned into the
// catalog's collation.
QString WithCatalogCollation(const QString& sql)
{
    static const QRegularExpression collate(
        QStringLiteral("COLLATE\\s+(NOCASE|\"NOCASE\"|'NOCASE'|\\[NOCASE\\]|`NOCASE`)(?![\\w$])"),
        QRegularExpression::CaseInsensitiveOption);
    QString out;
    qsizetype i = 0;
    while (i < sql.size()) {
        const QChar c = sql[i];
        qsizetype end = -1; // one past a quoted run or comment that is copied as it is
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('[')) {
            end = sql.indexOf(c == QLatin1Char('[') ? QLatin1Char(']') : c, i + 1);
            end = end < 0 ? sql.size() : end + 1;
        } else if (sql.mid(i, 2) == QLatin1String("--")) {
            end = sql.indexOf(QLatin1Char('\n'), i);
            end = end < 0 ? sql.size() : end;
        } else if (sql.mid(i, 2) == QLatin1String("/*")) {
            end = sql.indexOf(QLatin1String("*/"), i + 2);
            end = end < 0 ? sql.size() : end + 2;
        }
        if (end > i) {
            out += sql.mid(i, end - i);
            i = end;
            continue;
        }
        const bool wordStart = i == 0 || !(sql[i - 1].isLetterOrNumber() || sql[i - 1] == QLatin1Char('_'));
        const QRegularExpressionMatch match = wordStart ? collate.match(sql, i, QRegularExpression::NormalMatch,
                                                                        QRegularExpression::AnchorAtOffsetMatchOption)
                                                        : QRegularExpressionMatch();
        if (match.hasMatch()) {
            out += QStringLiteral("COLLATE ") + QLatin1String(CatalogCollation);
            i += match.capturedLength();
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

QString Text(sqlite3_stmt* stmt, int column)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, column)));
}

// The metadata tables were WITHOUT ROWID: keyed by the collation, a reader without it could not even list them.
// They become plain row tables, their rows copied over.
DbError MetadataAsRowTables(sqlite3* db)
{
    static const QRegularExpression withoutRowid(QStringLiteral("\\)\\s*WITHOUT\\s+ROWID\\s*$"),
                                                 QRegularExpression::CaseInsensitiveOption);
    for (const char* table : {"kst_fields", "kst_properties"}) {
        QString sql;
        {
            sqlite3_stmt* raw = nullptr;
            sqlite3_prepare_v2(db, "SELECT sql FROM sqlite_schema WHERE type = 'table' AND name = ?1", -1, &raw,
                               nullptr);
            StatementPtr stmt(raw);
            sqlite3_bind_text(stmt.get(), 1, table, -1, SQLITE_STATIC);
            if (sqlite3_step(stmt.get()) == SQLITE_ROW)
                sql = Text(stmt.get(), 0);
        }
        if (!sql.contains(withoutRowid))
            continue;
        sql.replace(withoutRowid, QStringLiteral(")"));
        const QString name = QLatin1String(table);
        const QStringList steps{
            QStringLiteral("ALTER TABLE %1 RENAME TO kst_convert").arg(name),
            WithCatalogCollation(sql),
            QStringLiteral("INSERT INTO %1 SELECT * FROM kst_convert").arg(name),
            QStringLiteral("DROP TABLE kst_convert"),
        };
        for (const QString& step : steps)
            if (DbError error = Exec(db, step); !error.ok())
                return error;
    }
    return {};
}

// The other tables and indexes keep their rows; only the name of the collation in their definitions changes, and
// the indexes are then built again under it.
DbError RenameCollationInDefinitions(sqlite3* db)
{
    QList<std::pair<QString, QString>> definitions; // (name, new definition)
    qint64 schemaVersion = 0;
    {
        sqlite3_stmt* raw = nullptr;
        sqlite3_prepare_v2(db,
                           "SELECT name, sql FROM sqlite_schema WHERE type IN ('table', 'index') "
                           "AND instr(upper(sql), 'NOCASE') > 0",
                           -1, &raw, nullptr);
        StatementPtr stmt(raw);
        while (sqlite3_step(stmt.get()) == SQLITE_ROW) {
            const QString sql = Text(stmt.get(), 1);
            if (const QString converted = WithCatalogCollation(sql); converted != sql)
                definitions.append({Text(stmt.get(), 0), converted});
        }
        sqlite3_prepare_v2(db, "PRAGMA schema_version", -1, &raw, nullptr);
        stmt.reset(raw);
        if (const int rc = sqlite3_step(stmt.get()); rc != SQLITE_ROW)
            return SqliteError(db, rc);
        schemaVersion = sqlite3_column_int64(stmt.get(), 0);
    }
    if (definitions.isEmpty())
        return {};
    // SQLite's own way to change a definition in place; the new schema version makes every connection, this one
    // included, read the definitions again.
    if (DbError error = Exec(db, QStringLiteral("PRAGMA writable_schema = ON")); !error.ok())
        return error;
    DbError error;
    for (const auto& [name, sql] : definitions)
        if (error.ok())
            error = Exec(db, QStringLiteral("UPDATE sqlite_schema SET sql = ? WHERE name = ?"), {sql, name});
    if (error.ok())
        error = Exec(db, QStringLiteral("PRAGMA schema_version = %1").arg(schemaVersion + 1));
    // Only this connection's permission to write definitions; the file is not touched by it.
    static_cast<void>(Exec(db, QStringLiteral("PRAGMA writable_schema = OFF")));
    if (!error.ok())
        return error;
    // Built again in the collation's order; a unique index in which the collation finds duplicates fails here,
    // and the whole conversion with it.
    return Exec(db, QStringLiteral("REINDEX ") + QLatin1String(CatalogCollation));
}
} // namespace

DbError Database::ConvertToCatalogCollation(sqlite3* db, const QString& path, int formatVersion)
{
    if (sqlite3_db_readonly(db, "main") == 1)
        return {DbErrorNumber::ReadOnly,
                QStringLiteral("The catalog '%1' was written by an earlier version of the program and must be brought "
                               "up to date once, but the file cannot be written. Open it once where it can be "
                               "written.")
                    .arg(path)};
    // Everything runs in one transaction; a step that fails leaves the file as it was.
    DbError error = Exec(db, QStringLiteral("BEGIN IMMEDIATE"));
    const bool begun = error.ok();
    if (error.ok())
        error = MetadataAsRowTables(db);
    if (error.ok()) {
        // Changing a definition in place is what the defensive setting forbids to every statement; the conversion
        // alone is let do it, and only while it runs.
        sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 0, nullptr);
        error = RenameCollationInDefinitions(db);
        sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    }
    if (error.ok())
        error = Exec(db, QStringLiteral("PRAGMA user_version = %1").arg(formatVersion));
    if (error.ok())
        error = Exec(db, QStringLiteral("COMMIT"));
    if (!error.ok()) {
        if (begun)
            static_cast<void>(Exec(db, QStringLiteral("ROLLBACK"))); // the step's error is the one reported
        return {error.number, QStringLiteral("The catalog '%1' was written by an earlier version of the program and "
                                             "could not be brought up to date; it is unchanged: %2")
                                  .arg(path, error.message)};
    }
    return {};
}
