#include "platform/RtfReader.h"

#include "platform/RtfCodePage.h"
#include "platform/RtfParser.h"
#include "platform/RtfSink.h"

namespace
{

template <class View> qsizetype LeadingBlanks(View text)
{
    qsizetype i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n'))
        ++i;
    return i;
}

} // namespace

bool RtfReader::IsRtf(QStringView text)
{
    return text.sliced(LeadingBlanks(text)).startsWith(QLatin1String("{\\rtf"));
}

bool RtfReader::IsRtf(QByteArrayView bytes)
{
    return bytes.sliced(LeadingBlanks(bytes)).startsWith("{\\rtf");
}

void RtfReader::Read(QStringView text)
{
    if (!IsRtf(text)) {
        ReadPlainText(text);
        return;
    }
    RtfParser::Parse(m_sink, text, false);
}

void RtfReader::Read(QByteArrayView bytes)
{
    if (!IsRtf(bytes)) {
        ReadPlainText(RtfCodePage().Decode(bytes));
        return;
    }
    // Latin-1 keeps every byte as the character of the same number; the parser decodes those above 0x7F.
    const QString text = QString::fromLatin1(bytes);
    RtfParser::Parse(m_sink, text, true);
}

void RtfReader::ReadPlainText(QStringView text)
{
    if (text.isEmpty())
        return;
    const RtfCharFormat format;
    const RtfParagraphFormat paragraph;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != u'\r' && text[i] != u'\n')
            continue;
        if (i > start)
            m_sink.Text(text.sliced(start, i - start).toString(), format);
        m_sink.ParagraphEnd(paragraph);
        if (i + 1 < text.size() && text[i] == u'\r' && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
}
