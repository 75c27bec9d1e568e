#include "search/TextReplace.h"

#include "platform/RtfCodePage.h"
#include "platform/SqlFunctions.h"

#include <QList>

namespace TextReplace
{
namespace
{

// One character of the readable text and the source it came from: [begin, end) in the RTF, so that a run of
// characters whose sources touch can be replaced in place.
struct SourceChar {
    char32_t c;
    qsizetype begin;
    qsizetype end;
};

bool IsLetter(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}

// Groups whose content is no text of the document.
bool IsHiddenDestination(const QString& word)
{
    static const QStringList hidden{"fonttbl",  "colortbl",  "stylesheet", "info",      "pict",
                                    "object",   "header",    "footer",     "listtable", "listoverridetable",
                                    "rsidtbl",  "generator", "themedata",  "datastore", "latentstyles",
                                    "xmlnstbl", "filetbl",   "revtbl"};
    return hidden.contains(word);
}

// The readable characters of an RTF text with their sources. Paragraph marks and other codes yield no character,
// so no occurrence is found across them.
QList<SourceChar> ReadableChars(const QString& rtf)
{
    QList<SourceChar> chars;
    const RtfCodePage codePage;
    QList<bool> hidden{false}; // per open group
    bool groupStart = false;   // the last token opened a group: its first code may make it a hidden destination
    int skipAfterUnicode = 0;
    bool unicodeShown = false; // the \u character whose fallback is being skipped is in chars.last()
    const qsizetype n = rtf.size();
    for (qsizetype i = 0; i < n;) {
        const QChar ch = rtf[i];
        const qsizetype begin = i;
        if (ch == QLatin1Char('{')) {
            hidden.append(hidden.last());
            groupStart = true;
            ++i;
            continue;
        }
        if (ch == QLatin1Char('}')) {
            if (hidden.size() > 1)
                hidden.removeLast();
            groupStart = false;
            ++i;
            continue;
        }
        const bool opening = groupStart;
        groupStart = false;
        if (ch == QLatin1Char('\r') || ch == QLatin1Char('\n')) {
            ++i;
            continue;
        }
        char32_t text = 0;
        bool isText = false;
        bool isUnicode = false;
        if (ch == QLatin1Char('\\') && i + 1 < n) {
            const QChar next = rtf[i + 1];
            if (IsLetter(next)) {
                qsizetype j = i + 1;
                while (j < n && IsLetter(rtf[j]))
                    ++j;
                const QString word = rtf.mid(i + 1, j - i - 1);
                const qsizetype numberStart = j;
                if (j < n && rtf[j] == QLatin1Char('-'))
                    ++j;
                while (j < n && rtf[j].isDigit())
                    ++j;
                const int number = rtf.mid(numberStart, j - numberStart).toInt();
                if (j < n && rtf[j] == QLatin1Char(' '))
                    ++j;
                i = j;
                if (opening && IsHiddenDestination(word))
                    hidden.last() = true;
                if (word == QLatin1String("u")) {
                    text = char32_t(number < 0 ? number + 65536 : number);
                    isText = isUnicode = true;
                    skipAfterUnicode = 1;
                }
                if (!isText)
                    continue;
            } else if (next == QLatin1Char('\'') && i + 3 < n) {
                i += 4;
                if (skipAfterUnicode > 0) {
                    --skipAfterUnicode; // the fallback of a \u character before it
                    if (unicodeShown)
                        chars.last().end = i;
                    continue;
                }
                bool ok = false;
                const int byte = rtf.mid(begin + 2, 2).toInt(&ok, 16);
                if (!ok)
                    continue;
                const QString decoded = codePage.Decode(QByteArray(1, char(byte)));
                if (decoded.size() != 1)
                    continue;
                text = decoded[0].unicode();
                isText = true;
            } else if (next == QLatin1Char('\\') || next == QLatin1Char('{') || next == QLatin1Char('}')) {
                text = next.unicode();
                isText = true;
                i += 2;
            } else {
                if (opening && next == QLatin1Char('*'))
                    hidden.last() = true;
                i += 2; // a control symbol: no text of its own
                continue;
            }
        } else {
            if (skipAfterUnicode > 0) {
                --skipAfterUnicode;
                ++i;
                if (unicodeShown)
                    chars.last().end = i;
                continue;
            }
            if (ch.isHighSurrogate() && i + 1 < n && rtf[i + 1].isLowSurrogate()) {
                text = QChar::surrogateToUcs4(ch, rtf[i + 1]);
                i += 2;
            } else {
                text = ch.unicode();
                ++i;
            }
            isText = true;
        }
        const bool shown = isText && !hidden.last();
        if (shown)
            chars.append({text, begin, i});
        if (isUnicode)
            unicodeShown = shown;
    }
    return chars;
}

QString AsRtf(const QString& text)
{
    QString out;
    for (const char32_t c : text.toUcs4()) {
        if (c == U'\\' || c == U'{' || c == U'}') {
            out += QLatin1Char('\\') + QChar(char16_t(c));
        } else if (c == U'\t') {
            out += QLatin1String("\\tab ");
        } else if (c < 0x80) {
            out += QChar(char16_t(c));
        } else {
            // \u takes a signed 16-bit number; characters beyond it go as their two surrogates.
            const char32_t one[1] = {c};
            for (const QChar unit : QString::fromUcs4(one, 1))
                out += QStringLiteral("\\u%1?").arg(qint16(unit.unicode()));
        }
    }
    return out;
}

QList<char32_t> Folded(const QString& text)
{
    QList<char32_t> folded;
    for (const char32_t c : FoldForSearch(text).toUcs4())
        folded.append(c);
    return folded;
}

} // namespace

QString InText(const QString& text, const QString& find, const QString& replaceWith)
{
    if (find.isEmpty())
        return text;
    const QList<uint> source = text.toUcs4();
    const QList<char32_t> folded = Folded(text);
    const QList<char32_t> needle = Folded(find);
    QList<uint> out;
    qsizetype i = 0;
    const QList<uint> replacement = replaceWith.toUcs4();
    while (i < source.size()) {
        if (i + needle.size() <= folded.size() && std::equal(needle.begin(), needle.end(), folded.begin() + i)) {
            out.append(replacement);
            i += needle.size();
        } else {
            out.append(source[i++]);
        }
    }
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(out.constData()), out.size());
}

QString InRtf(const QString& rtf, const QString& find, const QString& replaceWith)
{
    if (!rtf.startsWith(QLatin1String("{\\rtf")))
        return InText(rtf, find, replaceWith);
    if (find.isEmpty())
        return rtf;
    const QList<SourceChar> chars = ReadableChars(rtf);
    const QList<char32_t> needle = Folded(find);
    QList<char32_t> foldedChars;
    foldedChars.reserve(chars.size());
    for (const SourceChar& c : chars) {
        const char32_t one[1] = {c.c};
        foldedChars.append(FoldForSearch(QString::fromUcs4(one, 1)).toUcs4().value(0));
    }
    QString out;
    qsizetype copied = 0; // source copied so far
    const QString encoded = AsRtf(replaceWith);
    for (qsizetype i = 0; i + needle.size() <= chars.size();) {
        bool match = std::equal(needle.begin(), needle.end(), foldedChars.begin() + i);
        for (qsizetype k = i + 1; match && k < i + needle.size(); ++k)
            match = chars[k].begin == chars[k - 1].end; // nothing but text between its characters
        if (!match) {
            ++i;
            continue;
        }
        out += rtf.mid(copied, chars[i].begin - copied);
        out += encoded;
        copied = chars[i + needle.size() - 1].end;
        i += needle.size();
    }
    out += rtf.mid(copied);
    return out;
}

} // namespace TextReplace
