#include "model/frmCategory.h"

#include "app/frmMessage.h"
#include "controls/WindowHelpers.h"
#include "model/ctlCategoryProperties.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>

void frmCategory::OpenProperties(Category& category, QWidget* mainWindow, SubjectViewInterface* view)
{
    frmCategory dialog(mainWindow);
    dialog.Properties()->SetCategory(&category);
    dialog.Properties()->SetSubjectView(view);
    dialog.Properties()->Refresh();
    dialog.exec();
}

frmCategory::frmCategory(QWidget* owner) : QDialog(owner)
{
    setWindowTitle(QStringLiteral("Category Properties"));
    auto* layout = new QVBoxLayout(this);
    m_properties = new ctlCategoryProperties(this);
    layout->addWidget(m_properties, 1);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole);
    ok->setDefault(true);
    layout->addWidget(buttons);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_properties, &ctlCategoryProperties::IconChanged, this, [this] {
        frmMessage::ShowMessage(QStringLiteral("Because the icon for this category has changed, you may need to "
                                               "refresh views before the new icon is displayed in Kestrowan."),
                                this);
    });
    WindowHelpers::ApplyFont(this);
    // Wide enough for the card's longest caption, which the card keeps below half its width.
    resize(720, 330);
}

void frmCategory::done(int result)
{
    // Closing in any way keeps what was typed into the card.
    m_properties->Update();
    QDialog::done(result);
}
