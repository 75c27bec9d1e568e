#include "publish/clsHTMLOutput.h"

#include "app/clsCatalog.h"
#include "model/Category.h"
#include "model/ValueFormat.h"
#include "model/clsColumn.h"
#include "model/clsColumns.h"
#include "platform/Database.h"
#include "platform/JetSql.h"
#include "platform/Recordset.h"
#include "platform/RtfPlainText.h"
#include "platform/UserSettings.h"
#include "publish/HTMLFont.h"
#include "storage/modDBOperations.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>

namespace
{

const QLatin1String CRLF("\r\n");
const QLatin1String SP2("  ");
const QLatin1String SP4("    ");

int IntegerSetting(const QString& key, int defaultValue)
{
    bool ok = false;
    const int value = UserSettings::Get(key).trimmed().toInt(&ok);
    return ok ? value : defaultValue;
}

// A cell of a column's name (never empty).
QString Cell(const QString& attributes, const QString& textClass, const QString& html)
{
    return SP4 + QStringLiteral("<TD ") + attributes + QStringLiteral("><FONT CLASS=\"") + textClass +
           QStringLiteral("\">") + html + QStringLiteral("</FONT></TD>");
}

QString BgColor(quint32 color)
{
    return QStringLiteral("BGCOLOR=\"") + HTMLFont::ColorText(color) + QLatin1Char('"');
}

} // namespace

quint32 clsHTMLOutput::StoredColor(const QString& key)
{
    // Colours are kept as integers, red in the lowest byte.
    const quint32 defaultValue = key.endsWith(QLatin1String("CellColor")) ? 0xFFFFFF : 0;
    bool ok = false;
    const qlonglong value = UserSettings::Get(key).trimmed().toLongLong(&ok);
    return ok ? quint32(value) & 0xFFFFFF : defaultValue;
}

clsHTMLOutput::clsHTMLOutput()
    : m_bodyType(IntegerSetting(QStringLiteral("HTMLBodyType"), -1)),
      m_fontName(UserSettings::Get(QStringLiteral("HTMLFont"), Catalog().FontName())),
      m_fontSize(qint16(IntegerSetting(QStringLiteral("PublishFontSize"), 10))),
      m_columnCell(StoredColor(QStringLiteral("ColumnCellColor"))),
      m_columnText(StoredColor(QStringLiteral("ColumnTextColor"))),
      m_infoCell(StoredColor(QStringLiteral("InfoCellColor"))), m_infoText(StoredColor(QStringLiteral("InfoTextColor")))
{
}

clsHTMLOutput::~clsHTMLOutput() = default;

int clsHTMLOutput::BodyType() const
{
    return m_bodyType == TitleList || m_bodyType == IndividualEntry ? m_bodyType : StandardHorizontalList;
}

QString clsHTMLOutput::OutputPath()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return QDir(folder).filePath(QStringLiteral("catalog.htm"));
}

QString clsHTMLOutput::StyleSheet() const
{
    // The font name goes into a style block, where entities are not read: only characters that could end
    // the rule or the block are dropped.
    QString font = m_fontName;
    font.remove(QRegularExpression(QStringLiteral("[<>{};]")));
    const QString size = QString::number(m_fontSize);
    const auto rule = [&](const char* name, const char* weight, quint32 color) {
        return QLatin1Char('.') + QLatin1String(name) + QStringLiteral(" {font-family: ") + font +
               QStringLiteral("; font-size: ") + size + QStringLiteral("pt; font-weight: ") + QLatin1String(weight) +
               QStringLiteral("; color: ") + HTMLFont::ColorText(color) + QLatin1Char('}');
    };
    const QStringList lines = {QStringLiteral("<STYLE TYPE=\"text/css\">"),
                               QStringLiteral("<!--"),
                               QStringLiteral("body {"),
                               QStringLiteral("background: #FFFFFF;"),
                               QStringLiteral("color: #000000;"),
                               QStringLiteral("}"),
                               QStringLiteral("a:link {color: #ff8080}"),
                               QStringLiteral("a:visited {color: #ff0000}"),
                               rule("columntext", "bold", m_columnText),
                               rule("titletext", "bold", m_columnText),
                               rule("infotext", "normal", m_infoText),
                               QStringLiteral("--> </STYLE>")};
    return lines.join(CRLF);
}

QString clsHTMLOutput::BodyOpening() const
{
    // HTML 4 asks a table for a summary; the category's name says what the rows are.
    const QString table = QStringLiteral("<TABLE BORDER=\"0\" CELLPADDING=\"2\" WIDTH=\"100%\" SUMMARY=\"") +
                          HTMLFont::Escape(m_category ? m_category->Name() : QString()) + QStringLiteral("\">") + CRLF;
    switch (BodyType()) {
    case TitleList:
        return QStringLiteral("<FONT CLASS=\"infotext\">") + CRLF;
    case IndividualEntry:
        return table;
    default: {
        QString header = table + SP2 + QStringLiteral("<TR>") + CRLF + SP4 + QStringLiteral("<TD></TD>") + CRLF;
        for (const auto& column : m_columns)
            header +=
                Cell(BgColor(m_columnCell), QStringLiteral("columntext"), HTMLFont::Escape(column->Name())) + CRLF;
        return header + SP2 + QStringLiteral("</TR>") + CRLF;
    }
    }
}

DbError clsHTMLOutput::Begin(Category& category)
{
    m_category = &category;
    m_title.reset();
    m_columns.clear();
    const QString titleColumn = category.TitleColumn();
    const int bodyType = BodyType();
    const clsColumns editable = category.EditableColumns();
    for (const auto& column : editable) {
        if (column->Name().compare(titleColumn, Qt::CaseInsensitive) == 0) {
            m_title = column;
            continue;
        }
        if (bodyType != TitleList) {
            const FieldType type = column->Field().type;
            if (bodyType == StandardHorizontalList && (type == FieldType::LongBinary || type == FieldType::Memo))
                continue;
            if (bodyType == IndividualEntry && column->ColumnType() == clsColumn::Media)
                continue;
            m_columns.push_back(column);
        }
    }

    PrepareRows();
    m_indexedFor = nullptr;
    m_buffer.clear();
    const QString path = m_outputPath.isEmpty() ? OutputPath() : m_outputPath;
    QDir().mkpath(QFileInfo(path).absolutePath());
    m_file = std::make_unique<QSaveFile>(path);
    if (!m_file->open(QIODevice::WriteOnly)) {
        const DbError error = WriteError(*m_file);
        m_file.reset();
        return error;
    }
    // The page is written in UTF-8 and says so, and its markup is HTML 4.01 Transitional (FONT, BGCOLOR).
    WriteLine(QStringLiteral("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\" "
                             "\"http://www.w3.org/TR/html4/loose.dtd\">"));
    WriteLine(QStringLiteral("<HTML>") + CRLF + QStringLiteral("<HEAD>") + CRLF +
              QStringLiteral("<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=utf-8\">") + CRLF +
              QStringLiteral("<TITLE>") + HTMLFont::Escape(category.Name()) + QStringLiteral("</TITLE>") + CRLF +
              StyleSheet() + CRLF + QStringLiteral("</HEAD>") + CRLF + QStringLiteral("<BODY>") + CRLF);
    WriteLine(BodyOpening());
    return {};
}

DbError clsHTMLOutput::AddIDs(const QList<int>& ids, const std::function<void()>& itemDone)
{
    Database* db = m_category ? m_category->database() : nullptr;
    if (!db || !m_file)
        return {DbErrorNumber::NotOpen, QStringLiteral("The page was not begun.")};
    for (qsizetype start = 0; start < ids.size(); start += ReadBatch) {
        const QList<int> batch = ids.mid(start, ReadBatch);
        QStringList list;
        for (const int id : batch)
            list << QString::number(id);
        // The rows come in the table's order; the page takes them in the order asked for.
        Result<std::unique_ptr<Recordset>> opened =
            db->OpenRecordset(QStringLiteral("SELECT * FROM %1 WHERE [ID] IN (%2)")
                                  .arg(JetSql::Bracket(m_category->DBName()), list.join(QLatin1Char(','))),
                              RecordsetType::Snapshot, true);
        if (!opened)
            return opened.error();
        Recordset& rs = **opened;
        const int idField = rs.FieldIndex(QStringLiteral("ID"));
        QHash<int, QVariant> rowOf;
        for (DbError moved; !rs.Eof(); moved = rs.MoveNext()) {
            if (!moved.ok())
                return moved;
            rowOf.insert(rs.Value(idField).toInt(), rs.Bookmark());
        }
        m_indexedFor = nullptr; // a new result set, whatever its address
        for (const int id : batch) {
            if (const auto row = rowOf.constFind(id); row != rowOf.constEnd()) {
                if (DbError error = rs.SetBookmark(*row); !error.ok())
                    return error;
                if (DbError error = AddRecord(rs); !error.ok())
                    return error;
            }
            if (itemDone)
                itemDone();
        }
    }
    return {};
}

void clsHTMLOutput::PrepareRows()
{
    // Everything of an item's rows that does not depend on its values is made once, as bytes.
    const auto latin = [](const QString& text) { return text.toLatin1(); };
    const QByteArray columnCell = latin(BgColor(m_columnCell));
    const QByteArray infoCell = latin(BgColor(m_infoCell));
    m_prepared.clear();
    switch (BodyType()) {
    case StandardHorizontalList:
        m_prepared.titleCell = "    <TD " + columnCell;
        m_prepared.valueCell = "    <TD " + infoCell;
        break;
    case IndividualEntry: {
        m_prepared.titleCell = "    <TD VALIGN=\"top\" ALIGN=\"left\" COLSPAN=\"2\" " + columnCell;
        m_prepared.valueCell = "    <TD VALIGN=\"top\" WIDTH=\"70%\" ALIGN=\"left\" " + infoCell;
        for (const auto& column : m_columns)
            m_prepared.nameRows.push_back(
                "  <TR>\r\n" +
                latin(Cell(QStringLiteral("VALIGN=\"top\" WIDTH=\"30%\" ALIGN=\"left\" ") + BgColor(m_columnCell),
                           QStringLiteral("columntext"), HTMLFont::Escape(column->Name()))) +
                "\r\n");
        break;
    }
    default:
        break;
    }
}

void clsHTMLOutput::AppendCell(const QByteArray& opening, const char* textClass, const QByteArray& html)
{
    // An empty value gives an empty cell: an empty FONT element is no markup a checker lets pass.
    m_buffer += opening;
    if (html.isEmpty()) {
        m_buffer += "></TD>";
        return;
    }
    m_buffer += "><FONT CLASS=\"";
    m_buffer += textClass;
    m_buffer += "\">";
    m_buffer += html;
    m_buffer += "</FONT></TD>";
}

DbError clsHTMLOutput::AddRecord(const Recordset& rs)
{
    if (!m_category || !m_file)
        return {DbErrorNumber::NotOpen, QStringLiteral("The page was not begun.")};
    if (&rs != m_indexedFor) {
        m_indexedFor = &rs;
        m_titleField = m_title ? rs.FieldIndex(m_title->Name()) : -1;
        m_fields.clear();
        for (const auto& column : m_columns)
            m_fields.push_back(rs.FieldIndex(column->Name()));
    }
    // Values read as the item view shows them: dates, currency and check boxes in the person's locale.
    QByteArray html;
    const auto escaped = [&html](const QString& text) -> const QByteArray& {
        html.clear();
        HTMLFont::AppendEscaped(html, text);
        return html;
    };
    const auto text = [&rs](int field, const clsColumn& column) {
        return field < 0 ? QString() : ValueFormat::ForColumnType(rs.Value(field), column.ColumnType());
    };
    const QString title = m_title ? text(m_titleField, *m_title) : QString();

    switch (BodyType()) {
    case StandardHorizontalList:
        m_buffer += "  <TR>\r\n";
        AppendCell(m_prepared.titleCell, "titletext", escaped(title));
        m_buffer += "\r\n";
        for (size_t i = 0; i < m_columns.size(); ++i)
            AppendCell(m_prepared.valueCell, "infotext", escaped(text(m_fields[i], *m_columns[i])));
        m_buffer += "  </TR>\r\n";
        break;
    case TitleList:
        m_buffer += escaped(title);
        m_buffer += "<BR>";
        break;
    case IndividualEntry:
        m_buffer += "  <TR>\r\n";
        AppendCell(m_prepared.titleCell, "titletext", escaped(title));
        m_buffer += "\r\n  </TR>\r\n";
        for (size_t i = 0; i < m_columns.size(); ++i) {
            const clsColumn& column = *m_columns[i];
            if (column.ColumnType() == clsColumn::Memo) {
                const QVariant memo = m_fields[i] < 0 ? QVariant() : rs.Value(m_fields[i]);
                escaped(RtfPlainText::FromRtf(modDBOperations::ValueText(memo)));
            } else if (column.ColumnType() == clsColumn::InternetFile) {
                html = HTMLFont::CreateHyperlink(text(m_fields[i], column)).toLatin1();
            } else {
                escaped(text(m_fields[i], column));
            }
            m_buffer += m_prepared.nameRows[i];
            AppendCell(m_prepared.valueCell, "infotext", html);
            m_buffer += "\r\n  </TR>\r\n\r\n";
        }
        m_buffer += "<TR><TD HEIGHT=\"20\"></TD><TD HEIGHT=\"10\"></TD></TR>\r\n";
        break;
    }
    if (m_buffer.size() >= FlushSize)
        Flush();
    return {};
}

Result<QString> clsHTMLOutput::Finish()
{
    if (!m_file)
        return DbError{DbErrorNumber::NotOpen, QStringLiteral("The page was not begun.")};
    WriteLine(BodyType() == TitleList ? QStringLiteral("</FONT>") : QStringLiteral("</TABLE>"));
    WriteLine(CRLF + QStringLiteral("</BODY>") + CRLF + QStringLiteral("</HTML>"));
    Flush();
    const std::unique_ptr<QSaveFile> file = std::move(m_file);
    if (!file->commit())
        return WriteError(*file);
    return file->fileName();
}

void clsHTMLOutput::Write(const QString& text)
{
    m_buffer += text.toUtf8();
    if (m_buffer.size() >= FlushSize)
        Flush();
}

void clsHTMLOutput::Flush()
{
    // A failed write is remembered by the file and makes Finish fail; the page is never left half written.
    if (m_file)
        m_file->write(m_buffer);
    m_buffer.clear();
}

DbError clsHTMLOutput::WriteError(const QSaveFile& file)
{
    return {DbErrorNumber::Io, QStringLiteral("The page \"%1\" could not be written: %2")
                                   .arg(QDir::toNativeSeparators(file.fileName()), file.errorString())};
}
