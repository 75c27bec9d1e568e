#include "publish/HTMLFont.h"

#include "items/InternetAddress.h"

#include <QList>
#include <QUrl>

void HTMLFont::AppendEscaped(QByteArray& html, QStringView text)
{
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        char32_t code = text[i].unicode();
        if (QChar::isSurrogate(code)) {
            const bool pair =
                QChar::isHighSurrogate(code) && i + 1 < size && QChar::isLowSurrogate(text[i + 1].unicode());
            code = pair ? QChar::surrogateToUcs4(text[i], text[i + 1]) : char32_t(QChar::ReplacementCharacter);
            i += pair ? 1 : 0;
        }
        switch (code) {
        case U'&':
            html += "&amp;";
            break;
        case U'<':
            html += "&lt;";
            break;
        case U'>':
            html += "&gt;";
            break;
        case U'"':
            html += "&quot;";
            break;
        default:
            // Control characters have no place in a page (not even as references); tab and line breaks do.
            if (code < 0x20 && code != U'\t' && code != U'\r' && code != U'\n')
                break;
            if (code < 0x80) {
                html += char(code);
            } else {
                html += "&#";
                html += QByteArray::number(uint(code));
                html += ';';
            }
        }
    }
}

QString HTMLFont::Escape(const QString& text)
{
    QByteArray html;
    html.reserve(text.size());
    AppendEscaped(html, text);
    return QString::fromLatin1(html);
}

QString HTMLFont::ColorText(quint32 color)
{
    const auto part = [color](int shift) {
        return QStringLiteral("%1").arg((color >> shift) & 0xFF, 2, 16, QLatin1Char('0')).toUpper();
    };
    return QLatin1Char('#') + part(0) + part(8) + part(16);
}

QString HTMLFont::Address(const QString& text)
{
    // Characters a URI may hold stay as they are (an address's own %-escapes too); blanks, backslashes,
    // quotes and letters outside ASCII are %-escaped as UTF-8.
    QString address = InternetAddress(text);
    address.removeIf([](QChar ch) { return ch.unicode() < 0x20; });
    return QString::fromLatin1(QUrl::toPercentEncoding(address, QByteArrayLiteral("!#$%&'()*+,/:;=?@[]~")));
}

QString HTMLFont::CreateHyperlink(const QString& text)
{
    if (text.trimmed().isEmpty())
        return QString();
    return QStringLiteral("<A HREF=\"") + Escape(Address(text)) + QStringLiteral("\">") + Escape(text) +
           QStringLiteral("</A>");
}

QString HTMLFont::CreateFontTag(const QString& text) const
{
    QString html = Escape(text).replace(QLatin1String("\r\n"), QLatin1String("<BR>"));
    if (m_bold)
        html = QStringLiteral("<STRONG>") + html + QStringLiteral("</STRONG>");
    if (m_italic)
        html = QStringLiteral("<EM>") + html + QStringLiteral("</EM>");
    if (m_underline)
        html = QStringLiteral("<U>") + html + QStringLiteral("</U>");
    if (!m_fontTag)
        return html;
    QString attributes;
    if (!m_face.isEmpty())
        attributes += QStringLiteral(" FACE=\"") + Escape(m_face.toUpper()) + QLatin1Char('"');
    if (m_size)
        attributes += QStringLiteral(" SIZE=\"") + QString::number(*m_size) + QLatin1Char('"');
    if (m_color)
        attributes += QStringLiteral(" COLOR=\"") + ColorText(*m_color) + QLatin1Char('"');
    return QStringLiteral("<FONT") + attributes + QLatin1Char('>') + html + QStringLiteral("</FONT>");
}
