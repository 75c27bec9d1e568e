#include "exchange/ImportRowConverter.h"

#include "exchange/ImportConversion.h"

#include "platform/FieldValue.h"
#include "platform/RtfPlainText.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

namespace
{
// The text a text column keeps: its first size characters, never half of a character pair.
QStringView CutToSize(QStringView text, int size)
{
    if (size <= 0 || text.size() <= size)
        return text;
    qsizetype end = size;
    if (text.at(end - 1).isHighSurrogate())
        --end;
    return text.left(end);
}

// Without its control characters (tab and line breaks are text); nullopt when it has none, which is nearly always.
std::optional<QString> WithoutControlCharacters(QStringView text)
{
    const auto control = [](QChar c) { return ImportRowConverter::IsControlCharacter(c); };
    if (std::none_of(text.begin(), text.end(), control))
        return std::nullopt;
    QString kept;
    kept.reserve(text.size());
    for (const QChar c : text)
        if (!control(c))
            kept.append(c);
    return kept;
}

bool IsNumber(FieldType type)
{
    return type == FieldType::Integer || type == FieldType::Long || type == FieldType::Double ||
           type == FieldType::Currency;
}

// Whether a plain decimal (as ImportConversion::PlainDecimal reads it) is one SQLite reads into the very number the
// general conversion and the table's round(x, 4) make of it: up to 11 digits before the point and 4 after. (From 13
// digits before the point with decimals, SQLite's reading and its rounding differ in the last bit.)
bool KeepsCurrencyRounding(QStringView text)
{
    constexpr qsizetype MostWholeDigits = 11;
    constexpr qsizetype MostDecimals = 4;
    const qsizetype point = text.indexOf(u'.');
    const qsizetype whole = (point >= 0 ? point : text.size()) - (text.startsWith(u'-') ? 1 : 0);
    return whole <= MostWholeDigits && (point < 0 || text.size() - point - 1 <= MostDecimals);
}
} // namespace

ImportRowConverter::ImportRowConverter(QList<ImportTarget> targets, QList<int> targetOfField)
    : m_targets(std::move(targets)), m_targetOfField(std::move(targetOfField))
{
    for (qsizetype t = 0; t < m_targets.size(); ++t)
        if (m_targets.at(t).field.type == FieldType::Currency)
            m_currencyTargets << t;
}

void ImportRowConverter::Encode(QByteArray* buffer, QStringView text)
{
    // Resized, never freed: a million records reuse the same few buffers.
    buffer->resize(m_utf8.requiredSpace(text.size()));
    const char* end = m_utf8.appendToBuffer(buffer->data(), text);
    buffer->resize(end - buffer->constData());
}

bool ImportRowConverter::CurrencySettled(const QVariant& value)
{
    if (value.isNull())
        return true;
    const double number = value.toDouble();
    constexpr double LargestWhole = 1e13;
    return std::trunc(number) == number && std::fabs(number) <= LargestWhole;
}

void ImportRowConverter::Convert(const QStringList& fields, qint64 line, ImportRow* row, QList<ImportRefusal>* refusals)
{
    row->line = line;
    row->cells.resize(m_targets.size());
    for (ImportCell& cell : row->cells)
        cell.kind = ImportCell::Kind::Default;
    row->unsettled = false;
    const qsizetype used = std::min(fields.size(), qsizetype(m_targetOfField.size()));
    for (qsizetype f = 0; f < used; ++f) {
        const int t = m_targetOfField.at(f);
        const QString& text = fields.at(f);
        if (t < 0 || text.isEmpty())
            continue; // an empty value leaves the column its default
        const ImportTarget& target = m_targets.at(t);
        ImportCell& cell = row->cells[t];
        if (target.field.type == FieldType::Text || target.field.type == FieldType::Memo) {
            // A value stored otherwise than the file has it is reported with its line, as a refused one is.
            QStringList changes;
            const std::optional<QString> cleaned = WithoutControlCharacters(text);
            if (cleaned)
                changes << QStringLiteral("control characters left out");
            const QStringView value = cleaned ? QStringView(*cleaned) : QStringView(text);
            if (target.field.type == FieldType::Text) {
                const int size = target.field.size > 0 ? target.field.size : DefaultTextSize;
                const QStringView kept = CutToSize(value, size);
                if (kept.size() < value.size())
                    changes << QStringLiteral("cut to %1 characters").arg(size);
                Encode(&cell.text, kept);
            } else {
                // Stored as the editor stores memos (RTF), so that the editor, the export and the published page
                // read the file's text back as it was, even a note that itself begins like RTF.
                Encode(&cell.text, RtfPlainText::ToRtf(value));
            }
            cell.kind = ImportCell::Kind::Text;
            if (!changes.isEmpty())
                refusals->append({line, target.name, text, changes.join(QStringLiteral(", "))});
        } else if (char date[19];
                   target.field.type == FieldType::DateTime && ImportConversion::StoredIsoDate(text, date)) {
            cell.text.resize(sizeof date);
            std::memcpy(cell.text.data(), date, sizeof date);
            cell.kind = ImportCell::Kind::Text;
        } else {
            const std::optional<double> number =
                IsNumber(target.field.type) ? ImportConversion::PlainDecimal(text) : std::nullopt;
            if (number && target.field.type == FieldType::Currency && KeepsCurrencyRounding(text)) {
                Encode(&cell.text, text); // the column's NUMERIC affinity makes the number of it
                cell.kind = ImportCell::Kind::Text;
                continue;
            }
            Result<QVariant> stored = FieldValue::ToStorage(target.field, number ? QVariant(*number) : QVariant(text));
            if (!stored) {
                refusals->append({line, target.name, text});
                continue;
            }
            cell.value = std::move(*stored);
            cell.kind = ImportCell::Kind::Value;
        }
    }
    // Only Currency values can be unsettled: every other value the conversion gives is one its column's trigger
    // leaves as it is.
    for (const qsizetype t : std::as_const(m_currencyTargets)) {
        const ImportCell& cell = row->cells.at(t);
        if (cell.kind != ImportCell::Kind::Text &&
            !CurrencySettled(cell.kind == ImportCell::Kind::Value ? cell.value : m_targets.at(t).defaultValue)) {
            row->unsettled = true;
            break;
        }
    }
}
