/*
 * Reads, writes and deletes named, typed properties kept in kst_properties for an owner given by a
 * table name and a field name. SetProperty resolves the owner to its defined spelling and converts
 * the value with FieldValue::ToStorage. Properties reads the stored values back through
 * PropertyFromStorage. GetProperty and DeleteProperty find a name by scanning Properties without
 * regard to case.
 */
#include "platform/Database.h"

#include "platform/FieldValue.h"
#include "platform/SqliteValues.h"

namespace
{
// Turns a stored value back into the Qt type its property type asks for; a missing or null value
// stays a null QVariant, and any type not listed comes back as text.
QVariant PropertyFromStorage(PropertyType type, const QVariant& stored)
{
    if (!stored.isValid() || stored.isNull())
        return QVariant();
    switch (type) {
    case PropertyType::Boolean:
        // Any nonzero number counts as true, so a stored 2 reads as true.
        return stored.toLongLong() != 0;
    case PropertyType::Integer:
    case PropertyType::Long:
        return int(stored.toLongLong());
    case PropertyType::Double:
        return stored.toDouble();
    default:
        return stored.toString();
    }
}
} // namespace

// Scans the full list and returns the first name that matches without regard to case, so "Caption"
// finds "caption".
Result<Property> Database::GetProperty(const PropertyOwner& owner, const QString& name) const
{
    for (const Property& property : Properties(owner))
        if (property.name.compare(name, Qt::CaseInsensitive) == 0)
            return property;
    return DbError{DbErrorNumber::PropertyNotFound, QStringLiteral("Property not found: %1.").arg(name)};
}

QList<Property> Database::Properties(const PropertyOwner& owner) const
{
    QList<Property> properties;
    // With no open connection the list is empty, not an error.
    if (!m_db)
        return properties;
    sqlite3_stmt* raw = nullptr;
    sqlite3_prepare_v2(m_db.get(),
                       "SELECT name, type, value FROM kst_properties WHERE table_name = ?1 AND field_name = ?2", -1,
                       &raw, nullptr);
    StatementPtr stmt(raw);
    const QByteArray t = owner.table.toUtf8(), f = owner.field.toUtf8();
    sqlite3_bind_text(stmt.get(), 1, t.constData(), int(t.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(stmt.get(), 2, f.constData(), int(f.size()), SQLITE_TRANSIENT);
    // A failed prepare leaves stmt null, so the loop never runs and the list is empty.
    while (stmt && sqlite3_step(stmt.get()) == SQLITE_ROW) {
        Property property;
        property.name = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), 0)));
        // The stored integer is cast straight to the enum, matching the int(type) that SetProperty
        // writes.
        property.type = PropertyType(sqlite3_column_int(stmt.get(), 1));
        property.value = PropertyFromStorage(property.type, SqliteValues::Column(stmt.get(), 2));
        properties.append(property);
    }
    return properties;
}

DbError Database::SetProperty(const PropertyOwner& owner, const QString& name, const QVariant& value, PropertyType type)
{
    if (name.trimmed().isEmpty())
        return {3367, QStringLiteral("A property needs a name.")};
    // The owner's names are replaced by the spelling in the table definition, so rows are stored
    // under one canonical name.
    PropertyOwner resolved = owner;
    if (!owner.table.isEmpty()) {
        const TableDef* def = CachedTable(owner.table);
        if (!def)
            return NotFound(owner.table);
        resolved.table = def->name;
        if (!owner.field.isEmpty()) {
            const FieldDef* field = def->field(owner.field);
            if (!field)
                return NotFound(owner.field);
            resolved.field = field->name;
        }
    } else if (!owner.field.isEmpty()) {
        return NotFound(owner.field);
    }
    QVariant stored;
    // A null value skips the check and is stored as SQL NULL.
    if (value.isValid() && !value.isNull()) {
        // A throwaway field definition lets FieldValue::ToStorage validate and convert the value
        // as it would for a column of the matching type; Text is checked as Memo.
        FieldDef check;
        check.name = name;
        check.allowZeroLength = true;
        check.size = 255;
        switch (type) {
        case PropertyType::Boolean:
            check.type = FieldType::Boolean;
            break;
        case PropertyType::Integer:
            check.type = FieldType::Integer;
            break;
        case PropertyType::Long:
            check.type = FieldType::Long;
            break;
        case PropertyType::Double:
            check.type = FieldType::Double;
            break;
        case PropertyType::DateTime:
            check.type = FieldType::DateTime;
            break;
        case PropertyType::Text:
            check.type = FieldType::Memo;
            break;
        }
        const Result<QVariant> converted = FieldValue::ToStorage(check, value);
        if (!converted)
            return converted.error();
        stored = converted.value();
    }
    // INSERT OR REPLACE overwrites an existing row that conflicts with one of the table's unique
    // rules instead of failing.
    return RunSqlite(QStringLiteral("INSERT OR REPLACE INTO kst_properties (table_name, field_name, name, type, value) "
                                    "VALUES (?, ?, ?, ?, ?)"),
                     {resolved.table, resolved.field, name, int(type), stored});
}

DbError Database::DeleteProperty(const PropertyOwner& owner, const QString& name)
{
    if (!GetProperty(owner, name))
        return {DbErrorNumber::PropertyNotFound, QStringLiteral("Property not found: %1.").arg(name)};
    return RunSqlite(QStringLiteral("DELETE FROM kst_properties WHERE table_name = ? AND field_name = ? AND name = ?"),
                     {owner.table, owner.field, name});
}
