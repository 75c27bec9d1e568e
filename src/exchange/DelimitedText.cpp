#include "exchange/DelimitedText.h"

#include "platform/RtfCodePage.h"

#include <QHash>

namespace
{
constexpr qint64 BlockSize = 1 << 16;

// The byte Windows-1252 has for each character it can write.
const QHash<char16_t, char>& Cp1252Bytes()
{
    static const QHash<char16_t, char> bytes = [] {
        QHash<char16_t, char> map;
        const RtfCodePage page(RtfCodePage::Western);
        for (int byte = 0x80; byte < 0x100; ++byte) {
            const char c = char(byte);
            const QString decoded = page.Decode(QByteArrayView(&c, 1));
            if (decoded.size() == 1)
                map.insert(decoded.at(0).unicode(), c);
        }
        return map;
    }();
    return bytes;
}

void AppendEncoded(QByteArray& out, QStringView text, TextEncoding encoding)
{
    if (encoding == TextEncoding::Utf8) {
        // Plain ASCII, the usual case, goes in as it is; the rest through the converter.
        const qsizetype start = out.size();
        out.resize(start + text.size());
        char* to = out.data() + start;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const char16_t c = text[i].unicode();
            if (c >= 0x80) {
                out.resize(start + i);
                out.append(text.sliced(i).toUtf8());
                return;
            }
            to[i] = char(c);
        }
        return;
    }
    const QHash<char16_t, char>& high = Cp1252Bytes();
    for (const QChar c : text) {
        if (c.unicode() < 0x80)
            out.append(char(c.unicode()));
        else
            out.append(high.value(c.unicode(), '?'));
    }
}
} // namespace

QString EncodingName(TextEncoding encoding)
{
    return encoding == TextEncoding::Utf8 ? QStringLiteral("UTF-8") : QStringLiteral("Windows-1252");
}

std::optional<TextEncoding> EncodingFromName(const QString& name)
{
    const QString key = name.trimmed().toLower();
    if (key == QLatin1String("utf-8") || key == QLatin1String("utf8"))
        return TextEncoding::Utf8;
    if (key == QLatin1String("windows-1252") || key == QLatin1String("cp1252") || key == QLatin1String("1252"))
        return TextEncoding::Windows1252;
    return std::nullopt;
}

const QList<DelimiterChoice>& DelimiterChoices()
{
    static const QList<DelimiterChoice> choices = {{"Comma", 44}, {"Space", 32},     {"Tab", 9},
                                                   {"Pipe", 124}, {"Semicolon", 59}, {"Colon", 58}};
    return choices;
}

const QList<DelimiterChoice>& QualifierChoices()
{
    static const QList<DelimiterChoice> choices = {{"Double Quote", 34}, {"Single Quote", 39}};
    return choices;
}

TextEncoding DetectEncoding(QIODevice& device)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    TextEncoding found = TextEncoding::Utf8;
    device.seek(0);
    while (!device.atEnd()) {
        const QByteArray block = device.read(BlockSize);
        if (block.isEmpty())
            break;
        const QString decoded = utf8.decode(block); // only its validity counts here
        if (utf8.hasError()) {
            found = TextEncoding::Windows1252;
            break;
        }
    }
    // A character cut off by the end of the file is no valid UTF-8 either.
    if (found == TextEncoding::Utf8) {
        const QString rest = utf8.decode(QByteArrayView());
        if (utf8.hasError())
            found = TextEncoding::Windows1252;
    }
    device.seek(0);
    return found;
}

DelimitedReader::DelimitedReader(QIODevice& device, DelimitedFormat format, TextEncoding encoding)
    : m_device(device), m_format(format), m_encoding(encoding)
{
}

bool DelimitedReader::Fill()
{
    m_buffer.clear();
    m_pos = 0;
    while (m_buffer.isEmpty() && !m_atEnd) {
        const QByteArray block = m_device.read(BlockSize);
        if (block.isEmpty()) {
            if (!m_device.atEnd())
                m_error = {DbErrorNumber::Io, m_device.errorString()};
            m_atEnd = true;
            if (m_encoding == TextEncoding::Utf8)
                m_buffer = m_utf8.decode(QByteArrayView()); // what a cut-off character leaves
            break;
        }
        m_bytesRead += block.size();
        m_buffer =
            m_encoding == TextEncoding::Utf8 ? m_utf8.decode(block) : RtfCodePage(RtfCodePage::Western).Decode(block);
        if (m_first && !m_buffer.isEmpty()) {
            m_first = false;
            if (m_buffer.at(0) == QChar(0xFEFF))
                m_pos = 1; // a byte order mark is no part of the first field
        }
        if (m_pos >= m_buffer.size()) {
            m_buffer.clear();
            m_pos = 0;
        }
    }
    return m_pos < m_buffer.size();
}

void DelimitedReader::EndLine(QChar c)
{
    ++m_line;
    if (c == QLatin1Char('\r') && (m_pos < m_buffer.size() || Fill()) && m_buffer.at(m_pos) == QLatin1Char('\n'))
        ++m_pos;
}

bool DelimitedReader::ReadRecord(QStringList* fields)
{
    const QChar delimiter = m_format.delimiter;
    const QChar qualifier = m_format.qualifier;
    // Lines with nothing on them hold no record.
    for (;;) {
        if (m_pos >= m_buffer.size() && !Fill()) {
            fields->clear();
            return false;
        }
        const QChar c = m_buffer.at(m_pos);
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            break;
        ++m_pos;
        EndLine(c);
    }
    m_recordLine = m_line;

    // The list's strings are filled again in place, so that a million lines do not allocate a string per field.
    qsizetype count = 0;
    const auto next = [&]() -> QString& {
        if (count == fields->size())
            fields->emplace_back();
        QString& text = (*fields)[count++];
        text.resize(0);
        return text;
    };
    const auto finish = [&] {
        if (fields->size() > count)
            fields->resize(count);
        return true;
    };

    enum class State { FieldStart, Plain, Enclosed, QualifierInEnclosed } state = State::FieldStart;
    QString* field = &next();
    for (;;) {
        if (m_pos >= m_buffer.size() && !Fill())
            return finish(); // the last line needs no line end
        if (state == State::Plain) {
            // Plain runs are the common case: take them whole up to the next character that matters.
            qsizetype end = m_pos;
            const qsizetype size = m_buffer.size();
            const QChar* data = m_buffer.constData();
            while (end < size && data[end] != delimiter && data[end] != QLatin1Char('\r') &&
                   data[end] != QLatin1Char('\n'))
                ++end;
            field->append(QStringView(data + m_pos, end - m_pos));
            m_pos = end;
            if (end == size)
                continue;
        }
        const QChar c = m_buffer.at(m_pos++);
        switch (state) {
        case State::FieldStart:
            if (c == qualifier) {
                state = State::Enclosed;
                m_lastWasCr = false;
                break;
            }
            state = State::Plain;
            [[fallthrough]];
        case State::Plain:
            if (c == delimiter) {
                field = &next();
                state = State::FieldStart;
            } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
                EndLine(c);
                return finish();
            } else {
                field->append(c);
            }
            break;
        case State::Enclosed:
            if (c == qualifier) {
                state = State::QualifierInEnclosed;
            } else {
                // Line breaks inside the field are kept; the count of lines goes on for the messages.
                if (c == QLatin1Char('\r') || (c == QLatin1Char('\n') && !m_lastWasCr))
                    ++m_line;
                m_lastWasCr = c == QLatin1Char('\r');
                field->append(c);
            }
            break;
        case State::QualifierInEnclosed:
            if (c == qualifier) {
                field->append(qualifier);
                m_lastWasCr = false;
                state = State::Enclosed;
            } else if (c == delimiter) {
                field = &next();
                state = State::FieldStart;
            } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
                EndLine(c);
                return finish();
            } else {
                // Text after the closing qualifier belongs to the field, as spreadsheets read it.
                field->append(c);
                state = State::Plain;
            }
            break;
        }
    }
}

DelimitedWriter::DelimitedWriter(QIODevice& device, DelimitedFormat format, TextEncoding encoding)
    : m_device(device), m_format(format), m_encoding(encoding)
{
}

void DelimitedWriter::AppendField(const QString& field)
{
    const QChar qualifier = m_format.qualifier;
    const QStringView q(&m_format.qualifier, 1);
    AppendEncoded(m_out, q, m_encoding);
    // Written in pieces between qualifiers, each of which is doubled; no copy of the field is made.
    qsizetype from = 0;
    for (qsizetype at = field.indexOf(qualifier); at >= 0; at = field.indexOf(qualifier, at + 1)) {
        AppendEncoded(m_out, QStringView(field).sliced(from, at + 1 - from), m_encoding);
        from = at; // the qualifier is written again as the start of the next piece
    }
    AppendEncoded(m_out, QStringView(field).sliced(from), m_encoding);
    AppendEncoded(m_out, q, m_encoding);
}

void DelimitedWriter::WriteRecord(const QStringList& fields)
{
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0)
            AppendEncoded(m_out, QStringView(&m_format.delimiter, 1), m_encoding);
        AppendField(fields.at(i));
    }
    m_out.append("\r\n");
    if (m_out.size() >= BlockSize)
        static_cast<void>(Flush()); // a failure is kept and reported by the final Flush
}

DbError DelimitedWriter::Flush()
{
    if (m_error.ok() && !m_out.isEmpty() && m_device.write(m_out) != m_out.size())
        m_error = {DbErrorNumber::Io, m_device.errorString()};
    m_out.clear();
    return m_error;
}
