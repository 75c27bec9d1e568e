#include "exchange/DelimitedExport.h"

#include "app/clsCatalog.h"
#include "model/Category.h"
#include "platform/FieldValue.h"
#include "platform/JetDate.h"
#include "platform/JetSql.h"
#include "platform/RtfPlainText.h"
#include "platform/SqliteStatement.h"
#include "platform/UserInterface.h"
#include "storage/modDBOperations.h"

#include <QLocale>
#include <QSaveFile>

namespace
{
constexpr qint64 ItemsPerStep = 2000;

DbError Cancelled()
{
    return {DbErrorNumber::Cancelled, QStringLiteral("The export was cancelled; no file was written.")};
}
} // namespace

QStringList DelimitedExport::ExportableColumns(Category& category)
{
    QStringList names;
    for (const auto& column : category.EditableColumns())
        if (column->Field().type != FieldType::LongBinary)
            names << column->Name();
    return names;
}

QString DelimitedExport::ValueText(const FieldDef& field, const QVariant& stored)
{
    if (!stored.isValid() || stored.isNull())
        return {};
    switch (field.type) {
    case FieldType::Boolean:
        return stored.toLongLong() != 0 ? QStringLiteral("True") : QStringLiteral("False");
    case FieldType::Integer:
    case FieldType::Long:
        return QString::number(stored.toLongLong());
    case FieldType::Double:
    case FieldType::Currency:
        return QString::number(stored.toDouble(), 'g', QLocale::FloatingPointShortest);
    case FieldType::DateTime: {
        QString text = stored.toString();
        if (text.endsWith(QLatin1String(" 00:00:00")))
            text.chop(9);
        return text;
    }
    case FieldType::Memo:
        return RtfPlainText::FromRtf(stored.toString());
    case FieldType::Text:
        return stored.toString();
    case FieldType::LongBinary:
        return {};
    }
    return stored.toString();
}

Result<qint64> DelimitedExport::Run(Category& category, const ExportSettings& settings)
{
    m_cancel = false;
    const Result<TableDef> table = category.DataTable();
    if (!table)
        return table.error();
    Database* db = category.database();
    const QStringList exportable = ExportableColumns(category);
    QList<FieldDef> fields;
    QStringList selected;
    for (const QString& name : settings.columns) {
        const FieldDef* field = table->field(name);
        if (!field || !exportable.contains(field->name, Qt::CaseInsensitive))
            return DbError{
                DbErrorNumber::ItemNotFound,
                QStringLiteral("The category '%1' has no column '%2' to export.").arg(category.Name(), name)};
        fields << *field;
        selected << JetSql::QuoteIdentifier(field->name);
    }
    if (settings.path.trimmed().isEmpty())
        return DbError{DbErrorNumber::CannotOpenFile, QStringLiteral("Please enter the name of the file to write.")};

    const qint64 total =
        modDBOperations::QueryCount(QStringLiteral("SELECT COUNT(*) FROM ") + JetSql::Bracket(category.DBName()), db);
    // With no column chosen every line is empty; a constant keeps the statement valid and the row count.
    const QString sql = QStringLiteral("SELECT %1 FROM %2 ORDER BY %3")
                            .arg(selected.isEmpty() ? QStringLiteral("NULL") : selected.join(QLatin1Char(',')),
                                 JetSql::QuoteIdentifier(category.DBName()), db->RowIdName(category.DBName()));
    StatementPtr rows;
    if (DbError error = SqliteStatement::Prepare(db->handle(), sql, &rows); !error.ok())
        return error;

    const BusyPointer busy;
    QSaveFile file(settings.path);
    if (!file.open(QIODevice::WriteOnly))
        return DbError{DbErrorNumber::CannotOpenFile,
                       QStringLiteral("The file '%1' cannot be written: %2").arg(settings.path, file.errorString())};
    DelimitedWriter writer(file, settings.format, settings.encoding);
    if (settings.header) {
        QStringList names;
        for (const FieldDef& field : fields)
            names << field.name;
        writer.WriteRecord(names);
    }

    qint64 written = 0;
    QStringList record;
    int rc = SQLITE_OK;
    while ((rc = sqlite3_step(rows.get())) == SQLITE_ROW) {
        record.clear();
        for (int i = 0; i < fields.size(); ++i)
            record << ValueText(fields.at(i), SqliteValues::Column(rows.get(), i));
        writer.WriteRecord(record);
        if (++written % ItemsPerStep == 0) {
            Q_EMIT Progress(written, total);
            Ui().ProcessEvents();
            if (m_cancel || Ui().CancelRequested()) {
                file.cancelWriting();
                return Cancelled();
            }
        }
    }
    if (rc != SQLITE_DONE) {
        file.cancelWriting();
        return SqliteError(db->handle(), rc);
    }
    rows.reset();
    if (DbError error = writer.Flush(); !error.ok()) {
        file.cancelWriting();
        return DbError{DbErrorNumber::Io,
                       QStringLiteral("The file '%1' could not be written: %2").arg(settings.path, error.message)};
    }
    if (m_cancel) {
        file.cancelWriting();
        return Cancelled();
    }
    if (!file.commit())
        return DbError{DbErrorNumber::Io,
                       QStringLiteral("The file '%1' could not be written: %2").arg(settings.path, file.errorString())};
    Q_EMIT Progress(total, total);
    return written;
}
