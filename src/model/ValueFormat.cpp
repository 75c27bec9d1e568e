#include "model/ValueFormat.h"

#include "model/clsColumn.h"
#include "platform/JetDate.h"

#include <QDateTime>

namespace
{
bool Is(const QString& format, const char* name)
{
    return format.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

QString ShortDatePattern(const QLocale& locale)
{
    QString pattern = locale.dateFormat(QLocale::ShortFormat);
    if (!pattern.contains(QLatin1String("yyyy")))
        pattern.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return pattern;
}

bool IsNull(const QVariant& value)
{
    return !value.isValid() || value.isNull();
}
} // namespace

bool ValueFormat::IsTrue(const QVariant& value)
{
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString().trimmed();
        return text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 ||
               text.compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0 || text.toDouble() != 0.0;
    }
    return value.toBool() || (value.canConvert<double>() && value.toDouble() != 0.0);
}

QLocale ValueFormat::Locale()
{
    const QLocale locale;
    return locale.language() == QLocale::C ? QLocale(QLocale::English, QLocale::UnitedStates) : locale;
}

QString ValueFormat::ShortDate(const QDate& date)
{
    const QLocale locale = Locale();
    return date.isValid() ? locale.toString(date, ShortDatePattern(locale)) : QString();
}

QDate ValueFormat::ParseDate(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return QDate();
    const QLocale locale = Locale();
    for (const QString& pattern : {ShortDatePattern(locale), locale.dateFormat(QLocale::ShortFormat)}) {
        const QDate date = locale.toDate(trimmed, pattern);
        if (date.isValid())
            return date;
    }
    const auto parsed = JetDate::ParseUserText(trimmed);
    return parsed ? parsed->date() : QDate();
}

QString ValueFormat::CheckText(bool on)
{
    return on ? QStringLiteral("\u2611") : QStringLiteral("\u2610");
}

QString ValueFormat::Format(const QVariant& value, const QString& format)
{
    if (IsNull(value))
        return QString();
    const QLocale locale = Locale();
    const bool dateFormat = Is(format, "Short Date") || Is(format, "Long Date") || Is(format, "General Date");
    // A date kept as text (a Date Selection column) is shown as the calendar gave it; earlier versions stored
    // the full date-time there instead, which reads as the date it stands for.
    if (dateFormat && value.typeId() == QMetaType::QString)
        if (const auto stored = JetDate::FromStorage(value.toString()))
            return Format(*stored, format);
    if (value.typeId() == QMetaType::QDateTime || value.typeId() == QMetaType::QDate) {
        const QDateTime when = value.toDateTime();
        if (Is(format, "Long Date"))
            return locale.toString(when.date(), QLocale::LongFormat);
        if (Is(format, "Short Date") || when.time() == QTime(0, 0))
            return ShortDate(when.date());
        return ShortDate(when.date()) + QLatin1Char(' ') + locale.toString(when.time(), QLocale::ShortFormat);
    }
    if (Is(format, "Currency") && value.canConvert<double>()) {
        bool ok = false;
        const double amount = value.toDouble(&ok);
        if (ok)
            return locale.toCurrencyString(amount);
    }
    if (value.typeId() == QMetaType::Bool || format.contains(QLatin1Char('/'))) {
        const bool on = IsTrue(value);
        if (Is(format, "Yes/No"))
            return on ? QStringLiteral("Yes") : QStringLiteral("No");
        if (Is(format, "On/Off"))
            return on ? QStringLiteral("On") : QStringLiteral("Off");
        if (Is(format, "True/False"))
            return on ? QStringLiteral("True") : QStringLiteral("False");
        if (value.typeId() == QMetaType::Bool)
            return CheckText(on);
    }
    if (Is(format, "Check Box"))
        return CheckText(IsTrue(value));
    if (value.typeId() == QMetaType::Double)
        return locale.toString(value.toDouble(), 'g', 15);
    if (value.typeId() == QMetaType::QByteArray)
        return QString::fromLatin1(value.toByteArray());
    return value.toString();
}

QString ValueFormat::FormatOf(int columnType)
{
    switch (columnType) {
    case clsColumn::Date:
    case clsColumn::DateSelection:
        return ShortDateFormat;
    case clsColumn::Currency:
        return CurrencyFormat;
    case clsColumn::Checkbox:
        return CheckBoxFormat;
    default:
        return QString();
    }
}

QString ValueFormat::ForColumnType(const QVariant& value, int columnType)
{
    return Format(value, FormatOf(columnType));
}
