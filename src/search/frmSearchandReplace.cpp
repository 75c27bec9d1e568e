#include "search/frmSearchandReplace.h"

#include "app/frmMessage.h"
#include "controls/WindowHelpers.h"
#include "model/Category.h"
#include "model/ctlCategorySelect.h"
#include "platform/UserInterface.h"
#include "search/ReplaceValues.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

frmSearchandReplace::frmSearchandReplace(QWidget* owner)
    : QDialog(owner), m_category(new ctlCategorySelect), m_find(new QLineEdit), m_column(new QComboBox),
      m_replace(new QLineEdit), m_progress(new QProgressBar)
{
    setWindowTitle(QStringLiteral("Search and Replace"));
    m_category->setObjectName(QStringLiteral("Category"));
    m_find->setObjectName(QStringLiteral("Find"));
    m_column->setObjectName(QStringLiteral("Column"));
    m_replace->setObjectName(QStringLiteral("ReplaceWith"));
    m_progress->setObjectName(QStringLiteral("Progress"));
    m_progress->setValue(0);

    auto* criteria = new QWidget;
    auto* form = new QFormLayout(criteria);
    const auto row = [&](const QString& caption, QWidget* field) {
        auto* label = new QLabel(caption);
        label->setBuddy(field);
        form->addRow(label, field);
    };
    row(QStringLiteral("&Category:"), m_category);
    row(QStringLiteral("&Find:"), m_find);
    row(QStringLiteral("&In the Column:"), m_column);
    row(QStringLiteral("&Replace With:"), m_replace);
    row(QStringLiteral("&Progress:"), m_progress);
    auto* tabs = new QTabWidget;
    tabs->addTab(criteria, QStringLiteral("Criteria"));

    auto* buttons = new QDialogButtonBox;
    QPushButton* ok = buttons->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("OK"));
    ok->setDefault(true);
    QPushButton* cancel = buttons->addButton(QStringLiteral("&Cancel"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("Cancel"));
    connect(ok, &QPushButton::clicked, this, &frmSearchandReplace::Replace);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs);
    layout->addWidget(buttons);
    connect(m_category, &ctlCategorySelect::SelectionChanged, this, &frmSearchandReplace::FillColumns);
    m_category->Refresh(true);
    FillColumns();
    WindowHelpers::ApplyFont(this);
}

void frmSearchandReplace::FillColumns()
{
    m_column->clear();
    if (Category* category = m_category->Selected())
        m_column->addItems(SearchAndReplace::ReplaceableColumns(*category));
}

void frmSearchandReplace::Replace()
{
    Category* category = m_category->Selected();
    if (!category || m_column->currentText().isEmpty()) {
        frmMessage::ShowMessage(QStringLiteral("Please select valid criteria."), this);
        return;
    }
    BusyPointer busy;
    const Result<int> changed = SearchAndReplace::ReplaceValues(
        m_find->text(), *category, m_column->currentText(), m_replace->text(), [this](int done, int total) {
            m_progress->setMaximum(total);
            m_progress->setValue(done);
            // The bar moves while the replacement runs; input stays with this modal dialog.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        });
    m_progress->setValue(0);
    if (!changed) {
        frmMessage::ShowMessage(QStringLiteral("Error number %1 replacing the values; nothing was changed: %2")
                                    .arg(changed.error().number)
                                    .arg(changed.error().message),
                                this);
        return;
    }
    frmMessage::ShowMessage(QStringLiteral("%1 records were queried.").arg(*changed), this);
}
