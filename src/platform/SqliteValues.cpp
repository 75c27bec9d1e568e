#include "platform/SqliteValues.h"

#include "platform/JetDate.h"

#include <QDateTime>

namespace SqliteValues
{

namespace
{
// A value as SQLite keeps it: what both binding and giving a result start from.
struct Stored {
    enum class Kind { Null, Integer, Real, Blob, Text } kind = Kind::Null;
    qint64 integer = 0;
    double real = 0;
    QByteArray bytes; // Blob, or Text in UTF-8
};

Stored ToStored(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::Bool:
        return {Stored::Kind::Integer, value.toBool() ? -1 : 0, 0, {}};
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return {Stored::Kind::Integer, value.toLongLong(), 0, {}};
    case QMetaType::Double:
    case QMetaType::Float:
        return {Stored::Kind::Real, 0, value.toDouble(), {}};
    case QMetaType::QByteArray:
        return {Stored::Kind::Blob, 0, 0, value.toByteArray()};
    case QMetaType::QDateTime:
        return {Stored::Kind::Text, 0, 0, JetDate::ToStorage(value.toDateTime()).toUtf8()};
    default:
        return {Stored::Kind::Text, 0, 0, value.toString().toUtf8()};
    }
}
} // namespace

int Bind(sqlite3_stmt* stmt, int position, const QVariant& value)
{
    const Stored stored = ToStored(value);
    switch (stored.kind) {
    case Stored::Kind::Null:
        return sqlite3_bind_null(stmt, position);
    case Stored::Kind::Integer:
        return sqlite3_bind_int64(stmt, position, stored.integer);
    case Stored::Kind::Real:
        return sqlite3_bind_double(stmt, position, stored.real);
    case Stored::Kind::Blob:
        if (stored.bytes.isEmpty())
            return sqlite3_bind_zeroblob(stmt, position, 0);
        return sqlite3_bind_blob64(stmt, position, stored.bytes.constData(), sqlite3_uint64(stored.bytes.size()),
                                   SQLITE_TRANSIENT);
    case Stored::Kind::Text:
        return sqlite3_bind_text64(stmt, position, stored.bytes.constData(), sqlite3_uint64(stored.bytes.size()),
                                   SQLITE_TRANSIENT, SQLITE_UTF8);
    }
    return SQLITE_MISUSE;
}

void Result(sqlite3_context* context, const QVariant& value)
{
    const Stored stored = ToStored(value);
    switch (stored.kind) {
    case Stored::Kind::Null:
        sqlite3_result_null(context);
        break;
    case Stored::Kind::Integer:
        sqlite3_result_int64(context, stored.integer);
        break;
    case Stored::Kind::Real:
        sqlite3_result_double(context, stored.real);
        break;
    case Stored::Kind::Blob:
        if (stored.bytes.isEmpty())
            sqlite3_result_zeroblob(context, 0);
        else
            sqlite3_result_blob64(context, stored.bytes.constData(), sqlite3_uint64(stored.bytes.size()),
                                  SQLITE_TRANSIENT);
        break;
    case Stored::Kind::Text:
        sqlite3_result_text64(context, stored.bytes.constData(), sqlite3_uint64(stored.bytes.size()), SQLITE_TRANSIENT,
                              SQLITE_UTF8);
        break;
    }
}

int BindAll(sqlite3_stmt* stmt, const QVariantList& values)
{
    for (int i = 0; i < values.size(); ++i) {
        const int rc = Bind(stmt, i + 1, values[i]);
        if (rc != SQLITE_OK)
            return rc;
    }
    return SQLITE_OK;
}

QVariant Column(sqlite3_stmt* stmt, int column)
{
    switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_INTEGER:
        return QVariant(qint64(sqlite3_column_int64(stmt, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(stmt, column));
    case SQLITE_TEXT:
        return QVariant(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, column)),
                                          sqlite3_column_bytes(stmt, column)));
    case SQLITE_BLOB: {
        const void* data = sqlite3_column_blob(stmt, column);
        const int size = sqlite3_column_bytes(stmt, column);
        return QVariant(data ? QByteArray(static_cast<const char*>(data), size) : QByteArray(""));
    }
    default:
        return QVariant();
    }
}

} // namespace SqliteValues
