/*
 * Converts caller values to the forms fields store and back, and turns a field's default text into
 * an SQL literal or a stored value. ToStorage is the single point where writes are checked. Each
 * type branch reads its input through AsNumber, AsDate, AsBoolean or AsText and refuses what does
 * not fit with a DbError. FromStorage turns stored values back into the types callers read. Both
 * default functions strip the default text with DefaultAsValue and send it through ToStorage, so a
 * default obeys the same rules as a written value; only Now() and Date() on Date/Time fields are
 * handled before that.
 */
#include "platform/FieldValue.h"

#include "platform/JetDate.h"

#include <QDateTime>
#include <QLocale>

#include <cmath>

namespace FieldValue
{
namespace
{

DbError Mismatch(const FieldDef& field, const QVariant& value)
{
    // The shown value is cut to 80 characters, so a long text does not flood the message.
    return {DbErrorNumber::DataTypeMismatch,
            QStringLiteral("The value '%1' does not fit the field '%2' (%3).")
                .arg(value.toString().left(80), field.name, FieldTypeName(field.type))};
}

bool IsBlank(const QVariant& value)
{
    // Only text can count as blank here; ToStorage has already turned an invalid or null QVariant
    // into Null before asking.
    return value.typeId() == QMetaType::QString && value.toString().trimmed().isEmpty();
}

// Reads a number from a variant; text in the C locale or the user's locale.
std::optional<double> AsNumber(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        // A Boolean read as a number follows the catalog's True = -1, so true becomes -1.0.
        return value.toBool() ? -1.0 : 0.0;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
        return value.toDouble();
    case QMetaType::QString:
    case QMetaType::QByteArray: {
        const QString text = value.toString().trimmed();
        bool ok = false;
        // C-locale parsing is tried first, so "1.5" reads as 1.5 even where the user's locale
        // writes a decimal comma. "1,5" only reaches QLocale, which reads it as 1.5 only in such a
        // locale.
        double number = text.toDouble(&ok);
        if (!ok)
            number = QLocale().toDouble(text, &ok);
        // An infinite or NaN result is refused as if the text had not parsed.
        if (ok && std::isfinite(number))
            return number;
        return std::nullopt;
    }
    // Any other type, a date included, has no numeric reading here.
    default:
        return std::nullopt;
    }
}

Result<QVariant> ToWhole(const FieldDef& field, const QVariant& value, qint64 low, qint64 high)
{
    const auto number = AsNumber(value);
    if (!number)
        return Mismatch(field, value);
    // Under the default rounding mode 2.5 becomes 2 and 3.5 becomes 4. The range check runs on the
    // rounded value, so 32767.4 fits an Integer and 32767.6 does not.
    const double rounded = std::nearbyint(*number); // halves go to the even neighbour, as the format always did
    if (rounded < double(low) || rounded > double(high))
        return Mismatch(field, value);
    // Both whole types come back as qint64; FromStorage narrows them to int for callers.
    return QVariant(qint64(rounded));
}

std::optional<QDateTime> AsDate(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::QDateTime:
        return value.toDateTime();
    case QMetaType::QDate:
        // A bare date means midnight of that day.
        return QDateTime(value.toDate(), QTime(0, 0));
    case QMetaType::QString:
        return JetDate::ParseUserText(value.toString());
    default:
        break;
    }
    // Strings have already returned above, so only a number or a Boolean is read here as a day
    // count.
    if (const auto days = AsNumber(value)) {
        // A number is a count of days from 30 December 1899, the fraction being the time of day.
        const double whole = std::floor(*days);
        // For 2.75 the whole part is 2 and 0.75 × 86400 gives 64800 seconds, so the result is 1
        // January 1900 18:00. For -0.5 the floor is -1 and 43200 seconds are added, giving 29
        // December 1899 12:00.
        const qint64 seconds = qint64(std::llround((*days - whole) * 86400.0));
        return QDateTime(QDate(1899, 12, 30).addDays(qint64(whole)), QTime(0, 0)).addSecs(seconds);
    }
    return std::nullopt;
}

std::optional<bool> AsBoolean(const QVariant& value)
{
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString().trimmed();
        // The words are matched ignoring case after trimming. Any other text falls through to
        // AsNumber, so "-1" and "0" work too.
        for (const char* yes : {"true", "yes", "on"})
            if (text.compare(QLatin1String(yes), Qt::CaseInsensitive) == 0)
                return true;
        for (const char* no : {"false", "no", "off"})
            if (text.compare(QLatin1String(no), Qt::CaseInsensitive) == 0)
                return false;
    }
    if (const auto number = AsNumber(value))
        return *number != 0.0;
    return std::nullopt;
}

QString AsText(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::QDateTime:
        // A date written into a text field takes the same JetDate storage form that Date/Time
        // fields use.
        return JetDate::ToStorage(value.toDateTime());
    case QMetaType::Double:
        // With fifteen significant digits, 0.1 + 0.2 gives "0.3" instead of "0.30000000000000004".
        return QString::number(value.toDouble(), 'g', 15);
    default:
        return value.toString();
    }
}

constexpr double CurrencyLimit = 922337203685477.5807;

} // namespace

Result<QVariant> ToStorage(const FieldDef& field, const QVariant& value)
{
    // Null in gives Null out for every field type; this function never reads field.required.
    if (!value.isValid() || value.isNull())
        return QVariant();
    if (field.type != FieldType::Text && field.type != FieldType::Memo && field.type != FieldType::LongBinary &&
        IsBlank(value))
        return QVariant(); // a cleared cell of a number or date column means no value
    switch (field.type) {
    case FieldType::Text:
    case FieldType::Memo: {
        // Bytes are refused instead of being read as text, and the message names them with a
        // placeholder instead of showing their contents.
        if (value.typeId() == QMetaType::QByteArray)
            return Mismatch(field, QStringLiteral("(binary data)"));
        const QString text = AsText(value);
        // A field size of 0 means DefaultTextSize, so a 51-character text in a Text field with no
        // size set fails with FieldTooSmall. Memo has no length limit here. Text is never trimmed,
        // so blanks count toward the length.
        if (field.type == FieldType::Text && text.size() > (field.size > 0 ? field.size : DefaultTextSize))
            return DbError{DbErrorNumber::FieldTooSmall,
                           QStringLiteral("The text is longer than the %1 characters the field '%2' can hold.")
                               .arg(field.size > 0 ? field.size : DefaultTextSize)
                               .arg(field.name)};
        // The length check runs first, so only text that fits can fail for being empty. A Boolean
        // false becomes "False" and is never empty.
        if (text.isEmpty() && !field.allowZeroLength)
            return DbError{DbErrorNumber::ZeroLengthRefused,
                           QStringLiteral("The field '%1' cannot be a zero-length string.").arg(field.name)};
        return QVariant(text);
    }
    case FieldType::Integer:
        return ToWhole(field, value, -32768, 32767);
    case FieldType::Long:
        return ToWhole(field, value, -2147483648LL, 2147483647LL);
    case FieldType::Double: {
        const auto number = AsNumber(value);
        if (!number)
            return Mismatch(field, value);
        return QVariant(*number);
    }
    case FieldType::Currency: {
        const auto number = AsNumber(value);
        if (!number || std::fabs(*number) > CurrencyLimit)
            return Mismatch(field, value);
        // The value is rounded to four decimals, so 1.23456 becomes 1.2346. It stays a double,
        // stored the same way as a Double field.
        return QVariant(std::round(*number * 10000.0) / 10000.0);
    }
    case FieldType::Boolean: {
        const auto flag = AsBoolean(value);
        if (!flag)
            return Mismatch(field, value);
        // Stored as -1 or 0, matching the catalog's numbering for Yes/No.
        return QVariant(qint64(*flag ? -1 : 0));
    }
    case FieldType::DateTime: {
        const auto date = AsDate(value);
        // Only years 100 to 9999 are accepted. A QDateTime left invalid by a failed parse is
        // refused here too.
        if (!date || !date->isValid() || date->date().year() < 100 || date->date().year() > 9999)
            return Mismatch(field, value);
        return QVariant(JetDate::ToStorage(*date));
    }
    case FieldType::LongBinary:
        if (value.typeId() != QMetaType::QByteArray)
            return Mismatch(field, value);
        return QVariant(value.toByteArray());
    }
    // Reached only for a type value that matches none of the cases above.
    return Mismatch(field, value);
}

QVariant FromStorage(const FieldDef* field, const QVariant& stored)
{
    if (!stored.isValid() || stored.isNull())
        return QVariant();
    if (!field)
        return stored;
    switch (field->type) {
    case FieldType::Boolean:
        // Any non-zero stored number reads as true, so both -1 and 1 are True.
        return QVariant(stored.toLongLong() != 0);
    case FieldType::Integer:
    case FieldType::Long:
        // Narrowing to int keeps Long's 32-bit range, which ToStorage enforces on the way in.
        return QVariant(int(stored.toLongLong()));
    case FieldType::Double:
    case FieldType::Currency:
        return QVariant(stored.toDouble());
    case FieldType::DateTime:
        // Stored text that JetDate cannot read is handed back as stored, not as Null.
        if (const auto date = JetDate::FromStorage(stored.toString()))
            return QVariant(*date);
        return stored;
    case FieldType::Text:
    case FieldType::Memo:
        return QVariant(stored.toString());
    case FieldType::LongBinary:
        return QVariant(stored.toByteArray());
    }
    return stored;
}

namespace
{
QString SqlString(const QString& text)
{
    QString quoted = text;
    // Each single quote is doubled, so it's becomes 'it''s'.
    quoted.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

// The default text with one level of quotes or date signs taken off, as the person meant it.
QVariant DefaultAsValue(const FieldDef& field)
{
    QString text = field.defaultValue.trimmed();
    if (text.size() >= 2 && ((text.startsWith(QLatin1Char('"')) && text.endsWith(QLatin1Char('"'))) ||
                             (text.startsWith(QLatin1Char('\'')) && text.endsWith(QLatin1Char('\''))))) {
        const QChar quote = text.front();
        text = text.mid(1, text.size() - 2);
        // Doubled quotes of the same kind are halved: the default "a""b", with its outer quotes,
        // becomes a"b.
        text.replace(QString(2, quote), QString(quote));
        return text;
    }
    // A #...# date literal is recognised only for Date/Time fields. If the text between the signs
    // does not parse, the text keeps its signs and ToStorage judges it.
    if (field.type == FieldType::DateTime && text.size() >= 2 && text.startsWith(QLatin1Char('#')) &&
        text.endsWith(QLatin1Char('#'))) {
        if (const auto date = JetDate::ParseLiteral(QStringView(text).mid(1, text.size() - 2)))
            return *date;
        return text;
    }
    // A leading = is dropped and what follows is kept as text, so =5 becomes "5".
    if (text.startsWith(QLatin1Char('=')))
        text = text.mid(1).trimmed();
    return text;
}

bool IsClockFunction(const QString& text, const char* name)
{
    QString compact = text.trimmed();
    if (compact.startsWith(QLatin1Char('=')))
        compact = compact.mid(1).trimmed();
    // Blanks and one leading = are ignored, so "= now ( )" matches "Now()".
    compact.remove(QLatin1Char(' '));
    return compact.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}
} // namespace

Result<QString> DefaultAsSql(const FieldDef& field)
{
    // An AutoIncrement field never gets a default, whatever text it holds.
    if (field.defaultValue.trimmed().isEmpty() || field.isAutoIncrement())
        return QString();
    if (field.type == FieldType::DateTime) {
        // Now() and Date() become SQLite expressions that are evaluated in local time when a row
        // is inserted; Date() sets the time to midnight.
        if (IsClockFunction(field.defaultValue, "Now()"))
            return QStringLiteral("(strftime('%Y-%m-%d %H:%M:%S','now','localtime'))");
        if (IsClockFunction(field.defaultValue, "Date()"))
            return QStringLiteral("(strftime('%Y-%m-%d 00:00:00','now','localtime'))");
    }
    // The default must pass the field's write rules. "abc" as the default of a Long field fails
    // with 3421, and a Text default longer than the field's size fails with 3163.
    const Result<QVariant> stored = ToStorage(field, DefaultAsValue(field));
    if (!stored)
        return stored.error();
    const QVariant& value = stored.value();
    // A quoted empty default on a number or date field arrives here as Null and needs no DEFAULT
    // clause.
    if (!value.isValid())
        return QString();
    switch (value.typeId()) {
    case QMetaType::LongLong:
        return QString::number(value.toLongLong());
    case QMetaType::Double:
        // Seventeen significant digits let the literal read back as the same double.
        return QString::number(value.toDouble(), 'g', 17);
    case QMetaType::QString:
        return SqlString(value.toString());
    default:
        // ToStorage yields qint64, double, QString or QByteArray, so this branch takes the byte
        // array of a Long Binary default.
        return DbError{DbErrorNumber::DataTypeMismatch, QStringLiteral("A binary field cannot have a default.")};
    }
}

QVariant DefaultAsStorage(const FieldDef& field)
{
    // Follows the same steps as DefaultAsSql, but evaluates the clock functions at the moment of
    // the call.
    if (field.defaultValue.trimmed().isEmpty() || field.isAutoIncrement())
        return QVariant();
    if (field.type == FieldType::DateTime && (IsClockFunction(field.defaultValue, "Now()")))
        return JetDate::ToStorage(QDateTime::currentDateTime());
    if (field.type == FieldType::DateTime && (IsClockFunction(field.defaultValue, "Date()")))
        return JetDate::ToStorage(QDateTime(QDate::currentDate(), QTime(0, 0)));
    const Result<QVariant> stored = ToStorage(field, DefaultAsValue(field));
    // A default that breaks the field's rules gives Null here instead of an error.
    return stored ? stored.value() : QVariant();
}

} // namespace FieldValue
