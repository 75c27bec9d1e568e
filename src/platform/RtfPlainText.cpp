#include "platform/RtfPlainText.h"

#include "platform/RtfCodePage.h"
#include "platform/RtfReader.h"
#include "platform/RtfSink.h"

namespace
{
class PlainTextSink : public RtfSink
{
public:
    void Text(const QString& text, const RtfCharFormat&) override
    {
        for (QChar c : text) {
            if (c == QChar::LineSeparator)
                m_paragraph += QStringLiteral("\r\n");
            else if (c != QChar::SoftHyphen)
                m_paragraph += c;
        }
    }

    void ParagraphEnd(const RtfParagraphFormat&) override
    {
        if (m_paragraphs++ > 0)
            m_text += QStringLiteral("\r\n");
        m_text += m_paragraph;
        m_paragraph.clear();
    }

    QString Result() const { return m_text; }

private:
    QString m_text;
    QString m_paragraph;
    int m_paragraphs = 0;
};
} // namespace

QString RtfPlainText::FromRtf(QStringView text)
{
    if (!RtfReader::IsRtf(text))
        return text.toString();
    PlainTextSink sink;
    RtfReader(sink).Read(text);
    return sink.Result();
}

QString RtfPlainText::FromRtf(QByteArrayView bytes)
{
    if (!RtfReader::IsRtf(bytes))
        return RtfCodePage().Decode(bytes);
    PlainTextSink sink;
    RtfReader(sink).Read(bytes);
    return sink.Result();
}

QString RtfPlainText::Escaped(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        switch (c.unicode()) {
        case u'\\':
        case u'{':
        case u'}':
            out += u'\\';
            out += c;
            break;
        case u'\t':
            out += QStringLiteral("\\tab ");
            break;
        case QChar::LineSeparator:
            out += QStringLiteral("\\line ");
            break;
        case QChar::Nbsp:
            out += QStringLiteral("\\~");
            break;
        case QChar::SoftHyphen:
            out += QStringLiteral("\\-");
            break;
        case 0x2011: // non-breaking hyphen
            out += QStringLiteral("\\_");
            break;
        case QChar::ObjectReplacementCharacter:
            break; // a picture or other object, which a memo does not keep
        default:
            if (c.unicode() >= 0x20 && c.unicode() < 0x7F)
                out += c;
            else if (c.unicode() >= 0x80)
                // RTF numbers are signed 16-bit; characters beyond the BMP go as their two surrogates.
                out += QStringLiteral("\\u%1?").arg(qint16(c.unicode()));
            break; // other control characters are no text
        }
    }
    return out;
}

QString RtfPlainText::ToRtf(QStringView text)
{
    QString rtf = QStringLiteral("{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\r\n");
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != u'\r' && text[i] != u'\n')
            continue;
        rtf += QStringLiteral("\\pard ") + Escaped(text.sliced(start, i - start)) + QStringLiteral("\\par\r\n");
        if (i + 1 < text.size() && text[i] == u'\r' && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    return rtf + u'}';
}
