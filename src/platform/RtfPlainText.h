#pragma once
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// The plain text of a memo, for publishing and searching.
//
// Paragraphs and the line breaks inside them become CR LF, the catalog's line break; the last paragraph gets none,
// so "{\rtf1 one\par two\par}" gives "one\r\ntwo" (word processors end every paragraph, the last one too, with \par).
// Tabs stay tabs, optional hyphens (\-) vanish, and everything else is the text as the reader shows it.
// Text that is not RTF comes back unchanged.
namespace RtfPlainText
{
QString FromRtf(QStringView text);
// The bytes of an .rtf file; plain text given this way is read in code page 1252.
QString FromRtf(QByteArrayView bytes);

// Plain text as a memo the editor writes it: one paragraph per line (CR LF, LF or a lone CR ends one), the text
// escaped, so FromRtf gives it back with CR LF line ends.
QString ToRtf(QStringView text);

// Text as RTF writes it inside a run: \, { and } escaped, tabs as \tab, characters above ASCII as \uN?, other
// control characters left out.
QString Escaped(QStringView text);
} // namespace RtfPlainText
