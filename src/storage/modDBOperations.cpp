#include "storage/modDBOperations.h"

#include "app/PasswordProtection.h"
#include "app/clsCatalog.h"
#include "app/clsFile.h"
#include "app/modFileOperations.h"
#include "model/Category.h"
#include "model/clsColumn.h"
#include "platform/SafeFile.h"
#include "platform/SchemaSql.h"
#include "platform/UserInterface.h"
#include "storage/CatalogCheck.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

namespace modDBOperations
{

QString ValueText(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return QString();
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Double:
        return QString::number(value.toDouble(), 'g', 15);
    case QMetaType::QDateTime: {
        const QDateTime date = value.toDateTime();
        const QLocale locale;
        QString text = locale.toString(date.date(), QLocale::ShortFormat);
        if (date.time() != QTime(0, 0))
            text += QLatin1Char(' ') + locale.toString(date.time(), QLocale::LongFormat);
        return text;
    }
    case QMetaType::QByteArray:
        return QString::fromLatin1(value.toByteArray());
    default:
        return value.toString();
    }
}

QString QueryValue(Database* db, const QString& sql, const QString& defaultValue, bool emptyIsDefault)
{
    if (!db)
        return defaultValue;
    const Result<QVariant> value = db->LookupValue(sql);
    if (!value || !value->isValid() || value->isNull())
        return defaultValue;
    const QString text = ValueText(*value);
    if (text.isEmpty() && emptyIsDefault)
        return defaultValue;
    return text;
}

qint64 QueryCount(const QString& sql, Database* db)
{
    if (!db)
        return 0;
    const Result<QVariant> value = db->LookupValue(sql);
    if (!value || !value->isValid())
        return 0;
    bool ok = false;
    const qint64 count = value->toLongLong(&ok);
    return ok ? count : 0;
}

bool ItemExists(const QStringList& collection, const QString& key)
{
    return collection.contains(key, Qt::CaseInsensitive);
}

QVariant ReadProperty(Database* db, const PropertyOwner& owner, int kind, const QString& name)
{
    QVariant fallback;
    switch (kind) {
    case KindBoolean:
        fallback = false;
        break;
    case KindInteger:
    case KindLong:
        fallback = 0;
        break;
    default:
        fallback = QString();
        break;
    }
    if (!db)
        return fallback;
    const Result<Property> property = db->GetProperty(owner, name);
    if (!property || !property->value.isValid())
        return fallback;
    switch (kind) {
    case KindBoolean:
        return property->value.toBool();
    case KindInteger:
    case KindLong: {
        bool ok = false;
        const int number = property->value.toInt(&ok);
        return ok ? QVariant(number) : fallback;
    }
    case KindText: {
        const QString text = property->value.toString();
        return text == QLatin1String("novalue") ? QString() : text;
    }
    default:
        return property->value;
    }
}

bool IsInvalidName(const QString& text)
{
    return text.isEmpty() || text.contains(QLatin1Char('!')) || text.contains(QLatin1Char('\'')) ||
           text.contains(QLatin1Char('.'));
}

FieldDef FieldForColumnType(const QString& fieldName, int columnType, bool isId, int ordinalPosition)
{
    FieldDef field;
    field.name = fieldName;
    field.required = false;
    field.ordinalPosition = ordinalPosition;
    if (isId) {
        field.type = FieldType::Long;
        field.defaultValue = QStringLiteral("GenUniqueID()");
        field.attributes = FieldAttribute::FixedSize | FieldAttribute::AutoIncrement;
        return field;
    }
    switch (columnType) {
    case 1:
    case 2:
    case 3:
    case 8:
    case 13:
        field.type = FieldType::Text;
        field.size = 255;
        field.allowZeroLength = true;
        break;
    case 4:
        field.type = FieldType::DateTime;
        break;
    case 5:
        field.type = FieldType::Currency;
        break;
    case 6:
        field.type = FieldType::LongBinary;
        break;
    case 7:
        field.type = FieldType::Memo;
        field.allowZeroLength = true;
        break;
    case 9:
        field.type = FieldType::Integer;
        break;
    case 10:
        field.type = FieldType::Long;
        break;
    case 11:
        field.type = FieldType::Double;
        break;
    case 12:
        field.type = FieldType::Boolean;
        break;
    default:
        // Any other code: a Text field of the engine's default size that refuses empty text.
        field.type = FieldType::Text;
        field.size = DefaultTextSize;
        field.allowZeroLength = false;
        break;
    }
    return field;
}

namespace
{
void ShowAddFieldFailure(const QString& fieldName, const DbError& error)
{
    Ui().ShowMessage(QStringLiteral("An error occurred while trying to add the column '") + fieldName +
                     QStringLiteral("' to the catalog.  The error number was: ") + QString::number(error.number) +
                     QStringLiteral(".\n\nIt is recommended that you close the program and then restart it before "
                                    "trying again.  You may also contact our customer support."));
}

IndexDef IndexFor(const FieldDef& field, bool isId)
{
    IndexDef index;
    index.name = field.name;
    index.fields = {field.name};
    index.primary = index.unique = index.required = isId;
    return index;
}

// The column types that share the Text field are told apart only by their [Columns] record: the new field
// is described as a column of the category, with its type.
DbError DescribeColumn(Category* category, const FieldDef& field, int columnType)
{
    if (!category || !(columnType == 2 || columnType == 3 || columnType == 8 || columnType == 13))
        return {};
    Database* db = category->database();
    if (QueryCount(QStringLiteral("SELECT COUNT(*) FROM [Categories] WHERE [ID] = ") + QString::number(category->ID()),
                   db) <= 0)
        return {};
    clsColumn column;
    if (DbError error = column.AssignField(field, category); !error.ok())
        return error;
    if (DbError error = column.SetColumnType(columnType); !error.ok())
        return error;
    category->ForgetColumns();
    return {};
}
} // namespace

std::optional<FieldDef> AddField(TableDef& table, const QString& fieldName, int columnType, bool indexed, bool isId,
                                 bool quiet, int ordinalPosition, Category* category)
{
    const FieldDef field = FieldForColumnType(fieldName, columnType, isId, ordinalPosition);
    DbError error;
    if (fieldName.trimmed().isEmpty())
        error = {3125, QStringLiteral("A field needs a name.")};
    else if (table.field(fieldName))
        error = {DbErrorNumber::FieldExists, QStringLiteral("Field '%1' already exists.").arg(fieldName)};
    else if (SchemaSql::IsRowIdName(fieldName))
        error = {3125, SchemaSql::RowIdNameRefusal(fieldName)};
    if (error.ok()) {
        table.fields.append(field);
        if (indexed || isId)
            table.indexes.append(IndexFor(field, isId));
        error = DescribeColumn(category, field, columnType);
    }
    if (!error.ok()) {
        if (!quiet)
            ShowAddFieldFailure(fieldName, error);
        return std::nullopt;
    }
    return field;
}

std::optional<FieldDef> AddField(Database& db, const QString& tableName, const QString& fieldName, int columnType,
                                 bool indexed, bool isId, bool quiet, int ordinalPosition, Category* category)
{
    FieldDef field = FieldForColumnType(fieldName, columnType, isId, ordinalPosition);
    DbError error = db.AppendField(tableName, field);
    if (error.ok() && (indexed || isId))
        error = db.CreateIndex(tableName, IndexFor(field, isId));
    if (error.ok()) {
        const Result<TableDef> table = db.Table(tableName);
        if (table && table->field(fieldName))
            field = *table->field(fieldName);
        error = DescribeColumn(category, field, columnType);
    }
    if (!error.ok()) {
        if (!quiet)
            ShowAddFieldFailure(fieldName, error);
        return std::nullopt;
    }
    return field;
}

std::optional<FieldDef> AddField(Database& db, const QString& tableName, const QString& fieldName, int columnType,
                                 bool indexed, bool isId, bool quiet, int ordinalPosition, int categoryId)
{
    if (categoryId <= 0)
        return AddField(db, tableName, fieldName, columnType, indexed, isId, quiet, ordinalPosition, nullptr);
    if (Catalog().database() == &db)
        if (Category* loaded = Catalog().categories().Item(categoryId))
            return AddField(db, tableName, fieldName, columnType, indexed, isId, quiet, ordinalPosition, loaded);
    Category transient(categoryId, &db);
    return AddField(db, tableName, fieldName, columnType, indexed, isId, quiet, ordinalPosition, &transient);
}

QString CompactReport::Summary(const QString& path) const
{
    QStringList lines{QStringLiteral("The catalog '%1' was damaged. The rows that could be read have been saved in a "
                                     "repaired catalog under its name; the damaged file is kept as '%2'.")
                          .arg(path, damagedCopy),
                      QString()};
    for (const Database::SalvagedTable& table : salvaged)
        lines << (table.lost < 0
                      ? QStringLiteral("%1: %2 rows saved, some lost (how many cannot be told)")
                            .arg(table.name)
                            .arg(table.saved)
                      : QStringLiteral("%1: %2 rows saved, %3 lost").arg(table.name).arg(table.saved).arg(table.lost));
    return lines.join(QLatin1Char('\n'));
}

QString CompactReport::RemovedSummary() const
{
    if (removed.isEmpty())
        return {};
    return QStringLiteral("Removed what Kestrowan did not make, keeping every row: %1.")
        .arg(removed.join(QStringLiteral(", ")));
}

namespace
{
// "Books (damaged 2026-12-13).kst" beside the catalog, numbered when a file of that name exists already.
QString DamagedName(const QString& path)
{
    const QFileInfo info(path);
    const QString stem =
        QStringLiteral("%1 (damaged %2)").arg(info.completeBaseName(), QDate::currentDate().toString(Qt::ISODate));
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    QString name = info.dir().filePath(stem + suffix);
    for (int n = 2; QFileInfo::exists(name); ++n)
        name = info.dir().filePath(QStringLiteral("%1 %2%3").arg(stem).arg(n).arg(suffix));
    return name;
}

// Everything up to the rename, on the working copy: copied (or salvaged), stamped, checked, given the
// catalog's permissions and made durable.
DbError PrepareReplacement(Database& catalog, const QString& working, bool sound, CompactReport& report,
                           const CompactHooks& hooks)
{
    const auto step = [&hooks](CompactStep done) { return hooks.afterStep ? hooks.afterStep(done) : DbError{}; };
    if (sound) {
        if (DbError error = hooks.copy(catalog, working); !error.ok())
            return error;
    } else {
        Result<QList<Database::SalvagedTable>> salvaged = catalog.SalvageInto(working);
        if (!salvaged)
            return salvaged.error();
        report.salvaged = *salvaged;
    }
    // Before anything else writes the new file: what another program put in it would run on those writes.
    Result<QStringList> removed = CatalogCheck::RemoveForeignObjects(working);
    if (!removed)
        return removed.error();
    report.removed = *removed;
    if (DbError error = step(CompactStep::Copied); !error.ok())
        return error;
    // The date is information only, and another catalog that is open keeps the catalog object busy.
    if (!Catalog().Loaded())
        Catalog().StampLastCompact(working);
    const Result<QStringList> problems = Database::CheckIntegrity(working);
    if (!problems || !problems->isEmpty())
        return {DbErrorNumber::CannotOpenFile,
                QStringLiteral("The new copy does not open as a sound catalog (%1).")
                    .arg(problems ? problems->join(QStringLiteral("; ")) : problems.error().message)};
    if (DbError error = SafeFile::CopyPermissions(catalog.path(), working); !error.ok())
        return error;
    if (DbError error = SafeFile::Sync(working); !error.ok())
        return error;
    return step(CompactStep::Synced);
}
} // namespace

bool CompactCatalogFile(const clsFile& file, DbError* error, CompactReport* report, const CompactHooks& hooks)
{
    DbError ignored;
    DbError& failure = error ? *error : ignored;
    failure = {};
    CompactReport unused;
    CompactReport& done = report ? *report : unused;
    done = {};
    Ui().ProcessEvents();
    if (!file.Valid()) {
        failure = {DbErrorNumber::FileNotFound, QString()};
        return false;
    }
    clsCatalog& catalog = Catalog();
    // The file itself is replaced, not a symbolic link to it.
    const QString path = SafeFile::Resolved(file.Path());
    if (catalog.Loaded() && SafeFile::Resolved(catalog.File.Path()) == path) {
        failure = {
            3045,
            QStringLiteral("The catalog '%1' is open; close it before it is repaired and compacted.").arg(file.Path())};
        return false;
    }
    if (failure = SafeFile::RefuseReadOnly(path); !failure.ok())
        return false;
    // Held, and locked against every other program, until the new file has replaced it: a write another program
    // made meanwhile would be lost with the old file.
    Result<std::unique_ptr<Database>> opened = Database::Open(path, hooks.busyTimeoutMs);
    // A catalog whose only damage is a stored definition (an index's, a trigger's) is refused by Open, yet every
    // row in it can be saved, and the program's own objects made again.
    if (!opened && opened.error().number == DbErrorNumber::CannotOpenFile)
        if (Result<std::unique_ptr<Database>> repairable = Database::OpenToRepair(path, hooks.busyTimeoutMs))
            opened = std::move(repairable);
    if (!opened) {
        failure = opened.error();
        return false;
    }
    Database& original = *opened.value();
    // A protected catalog is rewritten only for the one who knows its password; the question has said why not.
    if (!PasswordProtection::Admit(original)) {
        failure = {3029, QString()};
        return false;
    }
    if (failure = original.LockExclusive(); !failure.ok())
        return false;
    SafeFile::RemoveLeftovers(path, SafeFile::CompactionPurpose());
    const auto notCompacted = [&failure] {
        const QString reason = failure.message.trimmed();
        failure.message = QStringLiteral("The catalog could not be compacted: %1%2 The original file has been left as "
                                         "it is.")
                              .arg(reason, reason.endsWith(QLatin1Char('.')) ? QString() : QStringLiteral("."));
        return false;
    };
    Result<QStringList> problems = original.IntegrityProblems();
    if (!problems) {
        failure = problems.error();
        return false;
    }
    if (!original.schemaDamage().isEmpty())
        problems->prepend(original.schemaDamage());
    // Sound pages are no sound catalog yet: what opening refuses is no less damage for compaction, and copying
    // cannot mend it.
    if (problems->isEmpty())
        if (failure = CatalogCheck::Damage(original); !failure.ok())
            return notCompacted();
    const Result<QString> working = SafeFile::CreateBeside(path, SafeFile::CompactionPurpose());
    if (!working) {
        failure = working.error();
        return false;
    }
    failure = PrepareReplacement(original, *working, problems->isEmpty(), done, hooks);
    if (failure.ok() && !problems->isEmpty()) {
        done.damagedCopy = DamagedName(path);
        failure = SafeFile::KeepAs(path, done.damagedCopy);
    }
    if (failure.ok())
        failure = SafeFile::Replace(*working, path);
    if (!failure.ok()) {
        QFile::remove(*working);
        return notCompacted();
    }
    if (hooks.afterStep)
        failure = hooks.afterStep(CompactStep::Replaced);
    return failure.ok();
}

} // namespace modDBOperations
