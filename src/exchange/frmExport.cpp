#include "exchange/frmExport.h"

#include "app/clsCatalog.h"
#include "app/frmMessage.h"
#include "controls/IconLibrary.h"
#include "controls/WindowHelpers.h"
#include "controls/clsCommonDialog.h"
#include "model/Category.h"
#include "model/ctlCategorySelect.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace
{
constexpr int ProgressSteps = 1000;

QComboBox* ChoiceBox(QWidget* parent, const QString& name, const QList<DelimiterChoice>& choices)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    for (const DelimiterChoice& choice : choices)
        box->addItem(QString::fromLatin1(choice.caption), QVariant(QChar(choice.character)));
    return box;
}
} // namespace

void frmExport::ShowExport(QWidget* owner)
{
    frmExport dialog(owner ? owner->window() : nullptr);
    dialog.exec();
}

frmExport::frmExport(QWidget* owner) : QDialog(owner)
{
    setWindowTitle(QStringLiteral("Export"));
    setObjectName(QStringLiteral("frmExport"));
    auto* layout = new QVBoxLayout(this);

    auto* fileRow = new QHBoxLayout;
    m_fileName = new QLineEdit(this);
    m_fileName->setObjectName(QStringLiteral("FileName"));
    auto* open = new QToolButton(this);
    open->setObjectName(QStringLiteral("OpenFile"));
    open->setIcon(IconLibrary::Icon(QStringLiteral("Open")));
    open->setText(QStringLiteral("Open File"));
    open->setToolTip(QStringLiteral("Select Export File"));
    fileRow->addWidget(m_fileName, 1);
    fileRow->addWidget(open);
    layout->addLayout(fileRow);

    auto* grid = new QGridLayout;
    m_category = new ctlCategorySelect(this);
    m_category->setObjectName(QStringLiteral("Category"));
    m_fields = new QListWidget(this);
    m_fields->setObjectName(QStringLiteral("Fields"));
    auto* selectAll = new QPushButton(QStringLiteral("&Select All"), this);
    auto* deselectAll = new QPushButton(QStringLiteral("&Deselect All"), this);
    auto* tickButtons = new QHBoxLayout;
    tickButtons->addWidget(selectAll);
    tickButtons->addWidget(deselectAll);
    tickButtons->addStretch(1);

    auto* options = new QFormLayout;
    m_delimiter = ChoiceBox(this, QStringLiteral("Delimiter"), DelimiterChoices());
    m_qualifier = ChoiceBox(this, QStringLiteral("Qualifier"), QualifierChoices());
    m_encoding = new QComboBox(this);
    m_encoding->setObjectName(QStringLiteral("Encoding"));
    for (TextEncoding encoding : {TextEncoding::Utf8, TextEncoding::Windows1252})
        m_encoding->addItem(EncodingName(encoding), int(encoding));
    m_header = new QCheckBox(this);
    m_header->setObjectName(QStringLiteral("Header"));
    options->addRow(QStringLiteral("Text delimiter to separate fields:"), m_delimiter);
    options->addRow(QStringLiteral("String Qualifier:"), m_qualifier);
    options->addRow(QStringLiteral("Character set:"), m_encoding);
    options->addRow(QStringLiteral("Include field names on first row:"), m_header);

    grid->addWidget(new QLabel(QStringLiteral("Category to export:"), this), 0, 0);
    grid->addWidget(m_category, 1, 0);
    grid->addWidget(new QLabel(QStringLiteral("Fields to export:"), this), 2, 0);
    grid->addWidget(m_fields, 3, 0);
    grid->addLayout(tickButtons, 4, 0);
    grid->addLayout(options, 1, 1, 4, 1, Qt::AlignTop);
    layout->addLayout(grid, 1);

    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("Progress"));
    m_progress->setRange(0, ProgressSteps);
    m_progress->setValue(0);
    layout->addWidget(m_progress);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_export = new QPushButton(QStringLiteral("&Export"), this);
    m_export->setObjectName(QStringLiteral("Export"));
    m_export->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    cancel->setObjectName(QStringLiteral("Cancel"));
    buttons->addWidget(m_export);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);

    connect(open, &QToolButton::clicked, this, &frmExport::ChooseFile);
    connect(m_category, &ctlCategorySelect::SelectionChanged, this, &frmExport::FillFields);
    connect(selectAll, &QPushButton::clicked, this, [this] { TickAll(true); });
    connect(deselectAll, &QPushButton::clicked, this, [this] { TickAll(false); });
    connect(m_export, &QPushButton::clicked, this, &frmExport::Export);
    connect(cancel, &QPushButton::clicked, this, &frmExport::reject);
    m_category->Refresh(true);
    FillFields();
    resize(560, 420);
    WindowHelpers::ApplyFont(this);
}

void frmExport::ChooseFile()
{
    clsCommonDialog dialog;
    dialog.DialogTitle = QStringLiteral("Export File Name");
    dialog.Filter = QStringLiteral("Text Files (*.txt)|*.txt");
    dialog.InitDir = Catalog().LastDirectory();
    const clsFile file = dialog.ShowOpen(this);
    if (file.Valid())
        m_fileName->setText(file.Path(QStringLiteral("txt")));
}

void frmExport::FillFields()
{
    m_fields->clear();
    Category* category = m_category->Selected();
    if (!category)
        return;
    for (const QString& name : DelimitedExport::ExportableColumns(*category)) {
        auto* item = new QListWidgetItem(name, m_fields);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    m_fields->setCurrentRow(0);
}

void frmExport::TickAll(bool ticked)
{
    for (int i = 0; i < m_fields->count(); ++i)
        m_fields->item(i)->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
}

void frmExport::Export()
{
    Category* category = m_category->Selected();
    if (!category)
        return;
    ExportSettings settings;
    settings.path = m_fileName->text().trimmed();
    for (int i = 0; i < m_fields->count(); ++i)
        if (m_fields->item(i)->checkState() == Qt::Checked)
            settings.columns << m_fields->item(i)->text();
    settings.format = {m_delimiter->currentData().value<QChar>(), m_qualifier->currentData().value<QChar>()};
    settings.encoding = TextEncoding(m_encoding->currentData().toInt());
    settings.header = m_header->isChecked();

    m_export->setEnabled(false);
    DelimitedExport exporter;
    m_running = &exporter;
    connect(&exporter, &DelimitedExport::Progress, this, [this](qint64 done, qint64 total) {
        m_progress->setValue(total > 0 ? int(done * ProgressSteps / total) : ProgressSteps);
    });
    const Result<qint64> written = exporter.Run(*category, settings);
    m_running = nullptr;
    m_progress->setValue(0);
    m_export->setEnabled(true);
    if (written) {
        frmMessage::ShowMessage(QStringLiteral("The data has been successfully exported."), this);
        accept();
        return;
    }
    if (written.error().number == DbErrorNumber::Cancelled) {
        frmMessage::ShowMessage(written.error().message, this);
        QDialog::reject();
        return;
    }
    // The dialog stays open, so another file name can be given.
    frmMessage::ShowMessage(QStringLiteral("The data could not be exported.\r\n\r\n") + written.error().message, this);
}

void frmExport::reject()
{
    if (m_running) {
        m_running->Cancel();
        return;
    }
    QDialog::reject();
}
