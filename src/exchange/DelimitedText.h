#pragma once
#include "platform/DbError.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <QStringDecoder>
#include <QStringList>

#include <optional>

// Delimited text as spreadsheets read and write it (RFC 4180), with a chosen delimiter and qualifier.
//
// Reading: a field may be enclosed in the qualifier or not; an enclosed field may hold delimiters and line
// breaks, and a doubled qualifier in it stands for one. A record ends at CR LF, LF or CR outside an enclosed
// field. A qualifier inside an unenclosed field is an ordinary character. Files written by older versions
// (every field enclosed, nothing escaped) read exactly as they always did.
//
// Writing: every field is enclosed and qualifiers in it are doubled, so older versions, which expect every field
// enclosed, still read what has no qualifier in it. Lines end with CR LF.

enum class TextEncoding { Utf8, Windows1252 };

QString EncodingName(TextEncoding encoding);
// "utf-8" or "windows-1252" (letter case ignored, "utf8" and "cp1252" too); nullopt for anything else.
std::optional<TextEncoding> EncodingFromName(const QString& name);

struct DelimitedFormat {
    QChar delimiter = QLatin1Char(',');
    QChar qualifier = QLatin1Char('"');
};

// The delimiter and qualifier lists the import and export offer, in their order: caption and character.
struct DelimiterChoice {
    const char* caption;
    char16_t character;
};
const QList<DelimiterChoice>& DelimiterChoices();
const QList<DelimiterChoice>& QualifierChoices();

// UTF-8 when the whole stream is valid UTF-8 (with or without a byte order mark), Windows-1252 otherwise.
// Reads the device to its end in blocks and leaves it at its start.
TextEncoding DetectEncoding(QIODevice& device);

// Reads records one at a time from a device, in blocks, so a file of any size takes little memory.
class DelimitedReader
{
public:
    DelimitedReader(QIODevice& device, DelimitedFormat format, TextEncoding encoding);

    // The next record's fields; false at the end of the input. A line with nothing on it is no record.
    bool ReadRecord(QStringList* fields);
    // The line (from 1) on which the record last read began.
    qint64 RecordLine() const { return m_recordLine; }
    // Bytes consumed from the device so far, for progress.
    qint64 BytesRead() const { return m_bytesRead; }
    // A failed read from the device; none at a normal end.
    const DbError& error() const { return m_error; }

private:
    bool Fill();
    // Takes the rest of a line break whose first character c was just read.
    void EndLine(QChar c);

    QIODevice& m_device;
    DelimitedFormat m_format;
    TextEncoding m_encoding;
    QStringDecoder m_utf8{QStringDecoder::Utf8};
    QString m_buffer;
    qsizetype m_pos = 0;
    bool m_atEnd = false;
    bool m_first = true;
    bool m_lastWasCr = false;
    qint64 m_line = 1;
    qint64 m_recordLine = 0;
    qint64 m_bytesRead = 0;
    DbError m_error;
};

// Writes records to a device: UTF-8 (no byte order mark) or Windows-1252, where a character that page has
// no byte for becomes "?".
class DelimitedWriter
{
public:
    DelimitedWriter(QIODevice& device, DelimitedFormat format, TextEncoding encoding);

    void WriteRecord(const QStringList& fields);
    // Writes what is buffered; the first failed write of the device, if any.
    DbError Flush();

private:
    void AppendField(const QString& field);

    QIODevice& m_device;
    DelimitedFormat m_format;
    TextEncoding m_encoding;
    QByteArray m_out;
    DbError m_error;
};
