#include "exchange/frmImport.h"

#include "app/clsCatalog.h"
#include "app/frmMessage.h"
#include "controls/IconLibrary.h"
#include "controls/WindowHelpers.h"
#include "controls/clsCommonDialog.h"
#include "model/Category.h"
#include "model/ctlCategorySelect.h"
#include "platform/UserInterface.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace
{
const QString Unassigned = QStringLiteral("Unassigned");
constexpr int ProgressSteps = 1000;

// The field list's columns.
enum FieldColumn { FieldName = 0, PreviewValue = 1, ToFieldName = 2 };

void FillChoices(QComboBox* box, const QList<DelimiterChoice>& choices)
{
    for (const DelimiterChoice& choice : choices)
        box->addItem(QString::fromLatin1(choice.caption), QVariant(QChar(choice.character)));
    box->setCurrentIndex(0);
}

QChar Chosen(const QComboBox* box)
{
    return box->currentData().value<QChar>();
}
} // namespace

void frmImport::ShowImport(QWidget* owner)
{
    frmImport wizard(owner ? owner->window() : nullptr);
    wizard.exec();
}

frmImport::frmImport(QWidget* owner) : QDialog(owner)
{
    setWindowTitle(QStringLiteral("Import"));
    setObjectName(QStringLiteral("frmImport"));
    auto* layout = new QVBoxLayout(this);
    m_pages = new QStackedWidget(this);
    m_pages->addWidget(BuildFilePage());
    m_pages->addWidget(BuildCategoryPage());
    m_pages->addWidget(BuildSettingsPage());
    m_pages->addWidget(BuildFieldsPage());
    m_pages->addWidget(BuildReadyPage());
    layout->addWidget(m_pages, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_next = new QPushButton(QStringLiteral("&Next >>"), this);
    m_next->setObjectName(QStringLiteral("Next"));
    m_next->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("Cancel"));
    buttons->addWidget(m_next);
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);
    connect(m_next, &QPushButton::clicked, this, &frmImport::Next);
    connect(m_cancel, &QPushButton::clicked, this, &frmImport::reject);
    resize(760, 440);
    WindowHelpers::ApplyFont(this);
}

QWidget* frmImport::BuildPage(const QString& title, const QString& text, QWidget* content)
{
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    auto* heading = new QLabel(title, page);
    QFont bold = heading->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.3);
    heading->setFont(bold);
    auto* info = new QLabel(text, page);
    info->setWordWrap(true);
    auto* line = new QFrame(page);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    layout->addWidget(heading);
    layout->addWidget(info);
    layout->addWidget(line);
    layout->addWidget(content, 1);
    return page;
}

QWidget* frmImport::BuildFilePage()
{
    auto* content = new QWidget(this);
    auto* row = new QHBoxLayout(content);
    m_fileName = new QLineEdit(content);
    m_fileName->setObjectName(QStringLiteral("FileName"));
    auto* open = new QToolButton(content);
    open->setObjectName(QStringLiteral("OpenFile"));
    open->setIcon(IconLibrary::Icon(QStringLiteral("Open")));
    open->setText(QStringLiteral("Open File"));
    open->setToolTip(QStringLiteral("Select Import File"));
    row->addWidget(m_fileName, 1);
    row->addWidget(open);
    row->setAlignment(Qt::AlignTop);
    connect(open, &QToolButton::clicked, this, &frmImport::ChooseFile);
    return BuildPage(QStringLiteral("Data Import Wizard"),
                     QStringLiteral("This wizard will take you step by step through the process of importing text "
                                    "based data.  Any type of delimited text data can be imported.  To begin, choose "
                                    "the file you wish to import below:"),
                     content);
}

QWidget* frmImport::BuildCategoryPage()
{
    auto* content = new QWidget(this);
    auto* column = new QVBoxLayout(content);
    m_category = new ctlCategorySelect(content);
    m_category->setObjectName(QStringLiteral("Category"));
    m_category->Refresh(true);
    column->addWidget(new QLabel(QStringLiteral("Select the category to import to:"), content));
    column->addWidget(m_category);
    column->addStretch(1);
    return BuildPage(QStringLiteral("Import Category"),
                     QStringLiteral("Because of Kestrowan's multi-category nature, choose the category you would like "
                                    "to import the data to."),
                     content);
}

QWidget* frmImport::BuildSettingsPage()
{
    auto* content = new QWidget(this);
    auto* grid = new QGridLayout(content);
    m_delimiter = new QComboBox(content);
    m_delimiter->setObjectName(QStringLiteral("Delimiter"));
    FillChoices(m_delimiter, DelimiterChoices());
    m_qualifier = new QComboBox(content);
    m_qualifier->setObjectName(QStringLiteral("Qualifier"));
    FillChoices(m_qualifier, QualifierChoices());
    m_encoding = new QComboBox(content);
    m_encoding->setObjectName(QStringLiteral("Encoding"));
    for (TextEncoding encoding : {TextEncoding::Utf8, TextEncoding::Windows1252})
        m_encoding->addItem(EncodingName(encoding), int(encoding));
    m_encodingFound = new QLabel(content);
    m_header = new QCheckBox(QStringLiteral("Field names appear on the first line of text"), content);
    m_header->setObjectName(QStringLiteral("Header"));
    grid->addWidget(new QLabel(QStringLiteral("Select the text delimiter of the data being imported:"), content), 0, 0);
    grid->addWidget(m_delimiter, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Select the string qualifier of the data being imported:"), content), 1,
                    0);
    grid->addWidget(m_qualifier, 1, 1);
    // Files that are not UTF-8 are read as Windows-1252; the person sees which, and can say otherwise.
    grid->addWidget(new QLabel(QStringLiteral("Select the character set of the data being imported:"), content), 2, 0);
    grid->addWidget(m_encoding, 2, 1);
    grid->addWidget(m_encodingFound, 3, 0, 1, 2);
    grid->addWidget(m_header, 4, 0, 1, 2);
    grid->setRowStretch(5, 1);
    return BuildPage(QStringLiteral("Settings"),
                     QStringLiteral("The settings below will help Kestrowan determine the best method of importing the "
                                    "data.  Incorrect settings may cause the import process to fail."),
                     content);
}

QWidget* frmImport::BuildFieldsPage()
{
    auto* content = new QWidget(this);
    auto* row = new QHBoxLayout(content);
    m_columns = new QListWidget(content);
    m_columns->setObjectName(QStringLiteral("Columns"));
    m_columns->setMaximumWidth(170);
    auto* buttons = new QVBoxLayout;
    auto* assign = new QPushButton(QStringLiteral("Assign"), content);
    assign->setObjectName(QStringLiteral("Assign"));
    auto* unassign = new QPushButton(QStringLiteral("Unassign"), content);
    unassign->setObjectName(QStringLiteral("Unassign"));
    buttons->addWidget(assign);
    buttons->addWidget(unassign);
    buttons->addStretch(1);
    m_fields = new QTreeWidget(content);
    m_fields->setObjectName(QStringLiteral("Fields"));
    m_fields->setRootIsDecorated(false);
    m_fields->setHeaderLabels({QStringLiteral("Field"), QStringLiteral("Preview"), QStringLiteral("to Field Name")});
    row->addWidget(m_columns);
    row->addLayout(buttons);
    row->addWidget(m_fields, 1);
    connect(assign, &QPushButton::clicked, this, [this] {
        if (const QListWidgetItem* column = m_columns->currentItem())
            Assign(column->text());
    });
    connect(unassign, &QPushButton::clicked, this, [this] { Assign(QString()); });
    connect(m_columns, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) { Assign(item->text()); });
    return BuildPage(QStringLiteral("Select/Assign Import Fields"),
                     QStringLiteral("Below you can associate columns in the Kestrowan database with fields in the "
                                    "database that you are importing.  Any unassigned fields will not be used in the "
                                    "import."),
                     content);
}

QWidget* frmImport::BuildReadyPage()
{
    auto* content = new QWidget(this);
    auto* column = new QVBoxLayout(content);
    m_progress = new QProgressBar(content);
    m_progress->setObjectName(QStringLiteral("Progress"));
    m_progress->setRange(0, ProgressSteps);
    m_progress->setValue(0);
    m_count = new QLabel(content);
    column->addWidget(m_count);
    column->addWidget(m_progress);
    column->addStretch(1);
    return BuildPage(QStringLiteral("Ready to Import!"),
                     QStringLiteral("Kestrowan now has all of the information necessary to import the data.  To begin "
                                    "importing, press the 'Finish' button below.  The progress bar will indicate the "
                                    "current progress of the import."),
                     content);
}

int frmImport::CurrentPage() const
{
    return m_pages->currentIndex();
}

void frmImport::ChooseFile()
{
    clsCommonDialog dialog;
    dialog.Filter = QStringLiteral("Delimited Text Files (*.txt *.csv *.tab *.asc)|*.txt;*.csv;*.tab;*.asc");
    dialog.InitDir = Catalog().LastDirectory();
    const clsFile file = dialog.ShowOpen(this);
    if (file.Valid())
        m_fileName->setText(file.Path());
}

void frmImport::Next()
{
    const int page = CurrentPage();
    if (page == FilePage && !CheckFilePage())
        return;
    if (page == CategoryPage && !m_category->Selected()) {
        frmMessage::ShowMessage(QStringLiteral("Please choose the category to import to."), this);
        return;
    }
    if (page == SettingsPage && !BuildFieldList())
        return;
    if (page == ReadyPage) {
        RunImport();
        return;
    }
    m_pages->setCurrentIndex(page + 1);
    if (page + 1 == ReadyPage) {
        m_next->setText(QStringLiteral("&Finish"));
        m_count->setText(QStringLiteral("%1 items to import into '%2'.")
                             .arg(m_preview.recordCount)
                             .arg(m_category->Selected() ? m_category->Selected()->Name() : QString()));
    }
}

bool frmImport::CheckFilePage()
{
    const QString name = m_fileName->text().trimmed();
    if (name.size() < 2) {
        frmMessage::ShowMessage(QStringLiteral("Please enter a file name in the text box above."), this);
        return false;
    }
    const QFileInfo info(name);
    QFile file(name);
    if (!info.isFile() || info.size() == 0 || !file.open(QIODevice::ReadOnly)) {
        frmMessage::ShowMessage(
            QStringLiteral("The file name entered above does not exist.  Please choose a different file."), this);
        return false;
    }
    const BusyPointer busy;
    const TextEncoding found = DetectEncoding(file);
    m_encoding->setCurrentIndex(m_encoding->findData(int(found)));
    m_encodingFound->setText(found == TextEncoding::Utf8
                                 ? QStringLiteral("The file reads as UTF-8 text.")
                                 : QStringLiteral("The file is not UTF-8 text, so it is read as Windows-1252."));
    return true;
}

bool frmImport::BuildFieldList()
{
    Category* category = m_category->Selected();
    if (!category)
        return false;
    Result<ImportPreview> preview = [&] {
        const BusyPointer busy;
        return DelimitedImport::Preview(m_fileName->text().trimmed(), {Chosen(m_delimiter), Chosen(m_qualifier)},
                                        m_header->isChecked(), TextEncoding(m_encoding->currentData().toInt()));
    }();
    if (!preview) {
        frmMessage::ShowMessage(
            QStringLiteral("The file cannot be imported with these settings.\r\n\r\n") + preview.error().message, this);
        return false;
    }
    m_preview = *preview;

    const QStringList columns = DelimitedImport::ImportableColumns(*category);
    m_columns->clear();
    m_columns->addItems(columns);
    m_columns->setCurrentRow(0);

    const QStringList assigned = DelimitedImport::AutoAssign(m_preview.headerNames, columns);
    m_fields->clear();
    const qsizetype count = std::max(m_preview.firstRecord.size(), m_preview.headerNames.size());
    for (qsizetype i = 0; i < count; ++i) {
        auto* row = new QTreeWidgetItem(m_fields);
        row->setText(FieldName,
                     i < m_preview.headerNames.size() ? m_preview.headerNames.at(i) : QString::number(i + 1));
        // One line of the value is enough to recognise it.
        row->setText(PreviewValue, m_preview.firstRecord.value(i).section(QLatin1Char('\n'), 0, 0).trimmed());
        const QString column = assigned.value(i);
        row->setData(ToFieldName, Qt::UserRole, column);
        row->setText(ToFieldName, column.isEmpty() ? Unassigned : column);
    }
    m_fields->setCurrentItem(m_fields->topLevelItem(0));
    m_fields->header()->resizeSections(QHeaderView::ResizeToContents);
    return true;
}

void frmImport::Assign(const QString& column)
{
    QTreeWidgetItem* row = m_fields->currentItem();
    if (!row)
        return;
    // The assignment is kept apart from the caption, so that a column named "Unassigned" can take data too.
    row->setData(ToFieldName, Qt::UserRole, column);
    row->setText(ToFieldName, column.isEmpty() ? Unassigned : column);
}

void frmImport::RunImport()
{
    Category* category = m_category->Selected();
    if (!category)
        return;
    ImportSettings settings;
    settings.path = m_fileName->text().trimmed();
    settings.format = {Chosen(m_delimiter), Chosen(m_qualifier)};
    settings.encoding = TextEncoding(m_encoding->currentData().toInt());
    settings.header = m_header->isChecked();
    bool any = false;
    for (int i = 0; i < m_fields->topLevelItemCount(); ++i) {
        settings.assignment << m_fields->topLevelItem(i)->data(ToFieldName, Qt::UserRole).toString();
        any = any || !settings.assignment.constLast().isEmpty();
    }
    if (!any) {
        frmMessage::ShowMessage(QStringLiteral("No field is assigned to a column, so there is nothing to import."),
                                this);
        return;
    }

    m_next->setEnabled(false);
    DelimitedImport import;
    m_running = &import;
    connect(&import, &DelimitedImport::Progress, this, [this](qint64 done, qint64 total) {
        m_progress->setValue(total > 0 ? int(done * ProgressSteps / total) : ProgressSteps);
    });
    const Result<ImportSummary> summary = import.Run(*category, settings);
    m_running = nullptr;
    m_progress->setValue(0);
    if (summary) {
        QString message = QStringLiteral("The data has been successfully imported.");
        if (const QString report = summary->RefusalReport(); !report.isEmpty())
            message += QStringLiteral("\r\n\r\n") + report;
        frmMessage::ShowMessage(message, this);
        accept();
        return;
    }
    if (summary.error().number == DbErrorNumber::Cancelled)
        frmMessage::ShowMessage(QStringLiteral("The import was cancelled; nothing was imported."), this);
    else
        frmMessage::ShowMessage(QStringLiteral("The data could not be imported; nothing was imported.\r\n\r\n") +
                                    summary.error().message,
                                this);
    QDialog::reject();
}

void frmImport::reject()
{
    // While the import runs, Cancel (or closing the window) stops it; the run then closes the wizard.
    if (m_running) {
        m_running->Cancel();
        return;
    }
    QDialog::reject();
}
