#include "model/frmColumnAdd.h"

#include "app/clsCatalog.h"
#include "app/frmMessage.h"
#include "controls/WindowHelpers.h"
#include "model/ColumnEditing.h"
#include "model/clsColumn.h"
#include "model/ctlColumnTypeSelect.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>

bool frmColumnAdd::AddColumn(QWidget* owner, Category& category)
{
    frmColumnAdd dialog(category, owner);
    return dialog.exec() == QDialog::Accepted;
}

frmColumnAdd::frmColumnAdd(Category& category, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_category(category)
{
    setWindowTitle(QStringLiteral("New Column"));
    auto* layout = new QGridLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Column Name:"), this), 0, 0);
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("txtName"));
    m_name->setMaxLength(50);
    WindowHelpers::FilterNameKeys(m_name);
    layout->addWidget(m_name, 0, 1);
    m_types = new ctlColumnTypeSelect(this);
    m_types->setObjectName(QStringLiteral("ColumnTypes"));
    layout->addWidget(m_types, 1, 0, 1, 1);
    m_description = new QTextEdit(this);
    m_description->setObjectName(QStringLiteral("txtDescription"));
    m_description->setReadOnly(true);
    layout->addWidget(m_description, 1, 1);
    layout->setColumnStretch(1, 1);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("&OK"), QDialogButtonBox::ActionRole);
    ok->setDefault(true);
    QPushButton* cancel = buttons->addButton(QStringLiteral("&Cancel"), QDialogButtonBox::RejectRole);
    layout->addWidget(buttons, 2, 0, 1, 2);
    connect(ok, &QPushButton::clicked, this, &frmColumnAdd::OkClicked);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_types, &ctlColumnTypeSelect::TypeChosen, this, &frmColumnAdd::ShowDescription);

    WindowHelpers::ApplyFont(this);
    ShowDescription(clsColumn::PlainText);
    resize(560, 320);
}

void frmColumnAdd::OkClicked()
{
    const QString name = m_name->text();
    if (const ColumnEditing::Verdict verdict = ColumnEditing::CheckNewColumn(m_category, name); !verdict.accepted) {
        frmMessage::ShowMessage(verdict.message, this);
        return;
    }
    // A column that cannot be added has said so itself; the dialog stays for another try.
    if (!ColumnEditing::AddColumn(m_category, name, m_types->Selected()).ok())
        return;
    accept();
}

void frmColumnAdd::ShowDescription(int columnType)
{
    const ColumnEditing::TypeDescription text = ColumnEditing::Describe(columnType);
    const auto escaped = [](const QString& plain) {
        return plain.toHtmlEscaped().replace(QStringLiteral("\r\n"), QStringLiteral("<br>"));
    };
    QString html = QStringLiteral("<div style=\"font-family:'%1'; font-size:8pt\"><b>(%2)</b><br>")
                       .arg(Catalog().FontName().toHtmlEscaped(), escaped(text.name));
    if (!text.range.isEmpty())
        html += QStringLiteral("<b><span style=\"color:#006400\">%1</span></b><br>").arg(escaped(text.range));
    html += QStringLiteral("<br>") + escaped(text.description);
    if (!text.notes.isEmpty())
        html += QStringLiteral("<br><br><i>Notes: %1</i>").arg(escaped(text.notes));
    m_description->setHtml(html + QStringLiteral("</div>"));
}
