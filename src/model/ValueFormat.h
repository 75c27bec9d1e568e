#pragma once
#include <QDate>
#include <QLocale>
#include <QString>
#include <QVariant>

// How a value reads wherever the program shows it as text: grid cells, group headers, the item card and
// editor, and the published page. Dates, currency and check boxes follow the person's locale, so the same
// value never reads two ways in two places.
class ValueFormat
{
public:
    // The display formats a column can carry (clsColumn::Format, GridColumn::Format).
    static inline const QString ShortDateFormat = QStringLiteral("Short Date");
    static inline const QString CurrencyFormat = QStringLiteral("Currency");
    static inline const QString CheckBoxFormat = QStringLiteral("Check Box");

    // The person's locale; the bare "C" locale of a session without one reads as United States English, the
    // form the program's users always saw.
    static QLocale Locale();

    // The locale's short date with the whole year: a catalog holds dates of any century.
    static QString ShortDate(const QDate& date);
    // A date typed or stored as text: the locale's short date first, then the catalog's own forms
    // (month/day/year, year-month-day, the stored date-time). Invalid when the text is no date.
    static QDate ParseDate(const QString& text);

    // A stored value as text in a display format ("Short Date", "Long Date", "General Date", "Currency",
    // "Yes/No", "True/False", "On/Off", "Check Box", or empty for the value's own kind). Null gives the empty text.
    static QString Format(const QVariant& value, const QString& format);
    // The display format of a column type: a short date for Date and Date Selection, currency for Currency, a
    // check box for Checkbox.
    static QString FormatOf(int columnType);
    // A stored value of a column of that type (clsColumn::Type), as the column's cells show it.
    static QString ForColumnType(const QVariant& value, int columnType);

    // Whether a check box value is ticked: Yes/No as stored, or a number (-1) or text ("True", "Yes", "1").
    static bool IsTrue(const QVariant& value);
    // A check box's state as text: a ticked or an empty ballot box, as the cell draws it.
    static QString CheckText(bool on);
};
