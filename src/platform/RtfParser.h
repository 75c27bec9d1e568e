#pragma once
#include <QStringView>

class RtfSink;

// The RTF parser behind RtfReader: reads a document that starts with "{\rtf" into the sink. With literalBytes the
// characters above 0x7F stand for bytes in the document's code page (an .rtf file read as Latin-1); otherwise
// they are the characters they are (text as the catalog stores it).
namespace RtfParser
{
void Parse(RtfSink& sink, QStringView input, bool literalBytes);
} // namespace RtfParser
