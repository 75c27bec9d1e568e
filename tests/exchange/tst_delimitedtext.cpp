#include "exchange/DelimitedText.h"

#include <QBuffer>
#include <QtTest>

// The delimited text reader and writer on bytes in memory: what spreadsheets and Python's csv module write
// must read back field for field, and what the writer writes must read back as it was.
class TestDelimitedText : public QObject
{
    Q_OBJECT

private:
    static QList<QStringList> Read(const QByteArray& bytes, DelimitedFormat format = {},
                                   TextEncoding encoding = TextEncoding::Utf8, QList<qint64>* lines = nullptr)
    {
        QByteArray data = bytes;
        QBuffer buffer(&data);
        buffer.open(QIODevice::ReadOnly);
        DelimitedReader reader(buffer, format, encoding);
        QList<QStringList> records;
        QStringList fields;
        while (reader.ReadRecord(&fields)) {
            records << fields;
            if (lines)
                *lines << reader.RecordLine();
        }
        return records;
    }

    static QByteArray Write(const QList<QStringList>& records, DelimitedFormat format = {},
                            TextEncoding encoding = TextEncoding::Utf8)
    {
        QByteArray data;
        QBuffer buffer(&data);
        buffer.open(QIODevice::WriteOnly);
        DelimitedWriter writer(buffer, format, encoding);
        for (const QStringList& record : records)
            writer.WriteRecord(record);
        if (!writer.Flush().ok())
            return "flush failed";
        return data;
    }

private Q_SLOTS:
    void readsStandardDelimitedText_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QList<QStringList>>("records");
        using R = QList<QStringList>;
        QTest::newRow("unquoted") << QByteArray("a,b\r\nc,d\r\n") << R{{"a", "b"}, {"c", "d"}};
        QTest::newRow("quoted with a comma") << QByteArray("\"a\",\"b,c\",\"\"\r\n") << R{{"a", "b,c", ""}};
        QTest::newRow("doubled quotes") << QByteArray("\"say \"\"hi\"\"\",x\n") << R{{"say \"hi\"", "x"}};
        QTest::newRow("line breaks inside quotes") << QByteArray("\"one\r\ntwo\",\"three\nfour\"\r\nnext,line\r\n")
                                                   << R{{"one\r\ntwo", "three\nfour"}, {"next", "line"}};
        QTest::newRow("empty fields") << QByteArray(",,\r\na,,b\r\n") << R{{"", "", ""}, {"a", "", "b"}};
        QTest::newRow("final line without line end") << QByteArray("a,b\r\nc,\"d\"") << R{{"a", "b"}, {"c", "d"}};
        QTest::newRow("LF and lone CR end lines") << QByteArray("a\nb\rc") << R{{"a"}, {"b"}, {"c"}};
        QTest::newRow("blank lines hold no record") << QByteArray("a\r\n\r\n\nb\r\n\r\n") << R{{"a"}, {"b"}};
        QTest::newRow("quote inside an unquoted field") << QByteArray("5\" disk,x\r\n") << R{{"5\" disk", "x"}};
        QTest::newRow("text after the closing quote") << QByteArray("\"ab\"cd,e\r\n") << R{{"abcd", "e"}};
        QTest::newRow("unclosed quote runs to the end") << QByteArray("\"a,b\r\nc") << R{{"a,b\r\nc"}};
        // What older versions wrote: every field enclosed, nothing escaped.
        QTest::newRow("older export") << QByteArray(
                                             "\"Title\",\"Author\"\r\n\"Dune\",\"Herbert, Frank\"\r\n\"\",\"\"\r\n")
                                      << R{{"Title", "Author"}, {"Dune", "Herbert, Frank"}, {"", ""}};
    }
    void readsStandardDelimitedText()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QList<QStringList>, records);
        QCOMPARE(Read(bytes), records);
    }

    void otherDelimitersAndQualifiers()
    {
        QCOMPARE(Read("'a;b';c\r\n", {QLatin1Char(';'), QLatin1Char('\'')}), (QList<QStringList>{{"a;b", "c"}}));
        QCOMPARE(Read("a\t\"b\tc\"\r\n", {QLatin1Char('\t'), QLatin1Char('"')}), (QList<QStringList>{{"a", "b\tc"}}));
    }

    void recordsKnowTheLineTheyBeginOn()
    {
        QList<qint64> lines;
        Read("a\r\n\"b\r\nc\"\r\n\r\nd\n\"e\nf\"\rg", {}, TextEncoding::Utf8, &lines);
        QCOMPARE(lines, (QList<qint64>{1, 2, 5, 6, 8}));
    }

    void encodings_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("encoding");
        QTest::addColumn<QString>("first");
        QTest::newRow("UTF-8") << QByteArray("\xc3\x89mile,\xe2\x82\xac\r\n") << int(TextEncoding::Utf8)
                               << QStringLiteral("Émile");
        QTest::newRow("UTF-8 with BOM") << QByteArray("\xef\xbb\xbf\xc3\x89mile,\xe2\x82\xac\r\n")
                                        << int(TextEncoding::Utf8) << QStringLiteral("Émile");
        QTest::newRow("Windows-1252") << QByteArray("\xc9mile,\x80\r\n") << int(TextEncoding::Windows1252)
                                      << QStringLiteral("Émile");
    }
    void encodings()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, encoding);
        QFETCH(QString, first);
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QCOMPARE(int(DetectEncoding(buffer)), encoding);
        QCOMPARE(buffer.pos(), 0);
        QCOMPARE(Read(bytes, {}, TextEncoding(encoding)), (QList<QStringList>{{first, QStringLiteral("€")}}));
    }

    void invalidUtf8LateInALargeFileIsWindows1252()
    {
        QByteArray bytes = QByteArray("abc,def\r\n").repeated(20000);
        bytes += "caf\xe9\r\n";
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QCOMPARE(DetectEncoding(buffer), TextEncoding::Windows1252);
        const QList<QStringList> records = Read(bytes, {}, TextEncoding::Windows1252);
        QCOMPARE(records.size(), 20001);
        QCOMPARE(records.last(), QStringList{QStringLiteral("café")});
    }

    void writesEveryFieldEnclosedWithCrLf()
    {
        QCOMPARE(Write({{"a", "", "say \"hi\""}, {"b,c", "x\r\ny"}}),
                 QByteArray("\"a\",\"\",\"say \"\"hi\"\"\"\r\n\"b,c\",\"x\r\ny\"\r\n"));
        QCOMPARE(Write({{"it's"}}, {QLatin1Char('|'), QLatin1Char('\'')}), QByteArray("'it''s'\r\n"));
    }

    void writesWindows1252WithQuestionMarksForTheRest()
    {
        QCOMPARE(Write({{QStringLiteral("Émile €"), QStringLiteral("日本")}}, {}, TextEncoding::Windows1252),
                 QByteArray("\"\xc9mile \x80\",\"??\"\r\n"));
    }

    void whatIsWrittenReadsBack_data()
    {
        QTest::addColumn<QChar>("delimiter");
        QTest::addColumn<QChar>("qualifier");
        QTest::newRow("comma, double quote") << QChar(',') << QChar('"');
        QTest::newRow("tab, single quote") << QChar('\t') << QChar('\'');
        QTest::newRow("space, double quote") << QChar(' ') << QChar('"');
    }
    void whatIsWrittenReadsBack()
    {
        QFETCH(QChar, delimiter);
        QFETCH(QChar, qualifier);
        const QList<QStringList> records = {
            {"plain", "with, comma", "with \"double\" and 'single'", "", "tab\there"},
            {"line\r\nbreak", "lf\nonly", "\"", "'", " spaces "},
            {QStringLiteral("Émile Zola — ½"), "a\"\"b", "end"},
        };
        for (TextEncoding encoding : {TextEncoding::Utf8, TextEncoding::Windows1252})
            QCOMPARE(Read(Write(records, {delimiter, qualifier}, encoding), {delimiter, qualifier}, encoding), records);
    }
};

QTEST_GUILESS_MAIN(TestDelimitedText)
#include "tst_delimitedtext.moc"
