#pragma once
#include "exchange/DelimitedText.h"
#include "platform/Result.h"

#include <QObject>
#include <QStringList>

#include <optional>

class Category;

// What the import wizard shows before anything is imported: read from the whole file once.
struct ImportPreview {
    TextEncoding encoding = TextEncoding::Utf8;
    QStringList headerNames; // when the first line holds field names
    QStringList firstRecord; // the first data record's fields
    qint64 recordCount = 0;  // data records, the header line not counted
};

struct ImportSettings {
    QString path;
    DelimitedFormat format;
    TextEncoding encoding = TextEncoding::Utf8;
    bool header = false;
    // The column each field feeds, by the field's position; an empty name leaves the field unused.
    QStringList assignment;
};

// A value that did not convert to its column: left empty, the rest of its line imported. Or a value stored only in
// part (change says how): a text longer than its column keeps its start, and control characters other than tab and
// line breaks are left out (a NUL would end the text for the quick-search index).
struct ImportRefusal {
    qint64 line = 0; // where the record begins in the file, from 1
    QString column;
    QString value;  // as the file has it
    QString change; // empty for a value left empty; else "cut to 255 characters", ...
};

struct ImportSummary {
    qint64 items = 0;
    qint64 refused = 0;            // values left empty
    qint64 changed = 0;            // values stored only in part
    QList<ImportRefusal> refusals; // the first MaxListedRefusals of both, in file order

    static constexpr int MaxListedRefusals = 100;
    // "N values could not be stored ..." with the line and column of each listed value; empty without any.
    QString RefusalReport() const;
};

// Appends one item per record of a delimited text file to a category's data table.
class DelimitedImport : public QObject
{
    Q_OBJECT

public:
    // Reads the file for the wizard's field list: its encoding (detected unless given), header names, first
    // data record and number of records. Errors: a missing, unreadable or empty file, no data record.
    static Result<ImportPreview> Preview(const QString& path, DelimitedFormat format, bool header,
                                         std::optional<TextEncoding> encoding = std::nullopt);

    // The columns a field can be assigned to: the category's editable columns but Media ones, sorted by name.
    static QStringList ImportableColumns(Category& category);

    // The column each header name goes to by itself: the last column, in the sorted list, whose name the
    // header name contains (letter case counting); empty when none.
    static QStringList AutoAssign(const QStringList& headerNames, const QStringList& sortedColumns);

    // Runs the import in one transaction: all of the file's items, or (cancelled or failed) none. A value that
    // does not convert to its column is left empty and reported in the summary. Text is cut to the column's
    // 255 characters and control characters are left out (both reported in the summary as well), memos are kept
    // whole, and names in People columns join the People category.
    Result<ImportSummary> Run(Category& category, const ImportSettings& settings);

public Q_SLOTS:
    // Stops a running import at its next step; nothing of it stays.
    void Cancel() { m_cancel = true; }

Q_SIGNALS:
    // Now and then during Run: how much of the file is done (bytes of total bytes).
    void Progress(qint64 done, qint64 total);

private:
    bool m_cancel = false;
};
