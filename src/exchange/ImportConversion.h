#pragma once
#include <QStringView>

#include <optional>

// Quick readings of the values spreadsheets write most, for the import's million-line files. Each gives exactly what
// the general conversion (FieldValue::ToStorage) gives for the same text, or nullopt when the text is not of its
// plain form and must go the general way.
namespace ImportConversion
{
// "-12", "3.25": an optional minus, digits, and optionally a point and digits; the number the C locale reads.
std::optional<double> PlainDecimal(QStringView text);

// "2024-12-31": a valid day of the years 100 to 9999, as its stored form "2024-12-31 00:00:00" (19 characters
// written to stored).
bool StoredIsoDate(QStringView text, char (&stored)[19]);
} // namespace ImportConversion
