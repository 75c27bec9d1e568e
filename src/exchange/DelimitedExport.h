#pragma once
#include "exchange/DelimitedText.h"
#include "platform/FieldDef.h"
#include "platform/Result.h"

#include <QObject>
#include <QStringList>

class Category;

struct ExportSettings {
    QString path;
    QStringList columns; // in the order they are written
    DelimitedFormat format;
    TextEncoding encoding = TextEncoding::Utf8;
    bool header = false; // a first line of column names
};

// Writes every item of a category to a delimited text file, one line per item.
class DelimitedExport : public QObject
{
    Q_OBJECT

public:
    // The columns that can be written: the category's editable columns in data table order, all but pictures
    // and other binary ones. Memos are written as their plain text.
    static QStringList ExportableColumns(Category& category);

    // The text a stored value is written as, in a form the import and spreadsheets read back: dates as
    // "yyyy-MM-dd" (with " HH:mm:ss" when there is a time), check boxes as True or False, numbers with a
    // point and as many digits as they need.
    static QString ValueText(const FieldDef& field, const QVariant& stored);

    // Writes the file under a temporary name and puts it in place only when it is whole, so a failure or a
    // cancel leaves whatever was there before. Returns the number of items written.
    Result<qint64> Run(Category& category, const ExportSettings& settings);

public Q_SLOTS:
    // Stops a running export at its next step; the file is then not written.
    void Cancel() { m_cancel = true; }

Q_SIGNALS:
    // Now and then during Run: items written of all items.
    void Progress(qint64 done, qint64 total);

private:
    bool m_cancel = false;
};
