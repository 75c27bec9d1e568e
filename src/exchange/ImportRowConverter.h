#pragma once
#include "exchange/DelimitedImport.h"
#include "platform/FieldDef.h"

#include <QByteArray>
#include <QList>
#include <QStringEncoder>
#include <QStringList>
#include <QVariant>

// One column the file feeds.
struct ImportTarget {
    QString name;
    FieldDef field;
    bool people = false;
    QVariant defaultValue; // what the column gets when its field is empty or refused
};

// A record's value for one column, in the form it is bound to the insert statement.
struct ImportCell {
    enum class Kind : quint8 { Default, Text, Value };
    Kind kind = Kind::Default;
    QByteArray text; // Kind::Text: UTF-8; its capacity is kept for the next record
    QVariant value;  // Kind::Value: as FieldValue::ToStorage gives it
};

// A record converted for its columns: one cell per target, in the order of the targets.
struct ImportRow {
    qint64 line = 0; // where the record begins in the file, from 1
    QList<ImportCell> cells;
    bool unsettled = false; // holds a value the table's own rules (its triggers) may still change
};

// Turns a file's records into the values the columns store: text cut to the column's size and without control
// characters (both reported), memos as the editor stores them, dates and numbers as the catalog keeps them. A value
// that does not convert is refused: its column keeps what it has (its default, or an earlier field's value for a column
// assigned twice). Touches no database, so it may run on a thread of its own.
//
// A Currency column keeps four decimal places by a trigger of its table (SQLite's round), which a bulk insert sets
// aside and applies to all its rows at the end. That pass is needed only for rows marked unsettled: a plain decimal
// of at most 11 digits before the point and 4 after is bound as its text, which SQLite reads into the very number
// the general conversion and the trigger make of it, and which its round gives back unchanged (tested); so is a
// whole number; check boxes only ever get 0 or -1.
class ImportRowConverter
{
public:
    // targetOfField: the target each field feeds, by the field's position; -1 for a field not used.
    ImportRowConverter(QList<ImportTarget> targets, QList<int> targetOfField);

    const QList<ImportTarget>& targets() const { return m_targets; }

    // A character no value keeps: the control characters but tab, line feed and carriage return.
    static bool IsControlCharacter(QChar c)
    {
        const char16_t u = c.unicode();
        return u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r';
    }

    // Fills row (reusing its buffers) from the record's fields; each refused value, and each one stored only in
    // part, is appended to refusals.
    void Convert(const QStringList& fields, qint64 line, ImportRow* row, QList<ImportRefusal>* refusals);

private:
    void Encode(QByteArray* buffer, QStringView text);
    static bool CurrencySettled(const QVariant& value);

    QList<ImportTarget> m_targets;
    QList<int> m_targetOfField;
    QList<qsizetype> m_currencyTargets;
    QStringEncoder m_utf8{QStringEncoder::Utf8, QStringConverter::Flag::Stateless};
};
