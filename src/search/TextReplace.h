#pragma once
#include <QString>

// Replacing a piece of text by another wherever it occurs, letter case ignored as the catalog ignores it
// (FoldForSearch: é matches É).
namespace TextReplace
{
// Every occurrence of find in text replaced; text unchanged when find is empty or absent.
QString InText(const QString& text, const QString& find, const QString& replaceWith);

// The same in the text a person reads in a rich-text memo, leaving its formatting codes as they were: replacing
// "b" never touches \b, a font table or a picture. An occurrence interrupted by a code (a word half bold) stays
// as it is, since the code between its letters could not be kept. Text that is not RTF is replaced as text.
QString InRtf(const QString& rtf, const QString& find, const QString& replaceWith);
} // namespace TextReplace
