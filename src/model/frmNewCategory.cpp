#include "model/frmNewCategory.h"

#include "app/ProgramInfo.h"
#include "app/clsCatalog.h"
#include "app/frmMessage.h"
#include "controls/IconLibrary.h"
#include "controls/ShellOpen.h"
#include "controls/WindowHelpers.h"
#include "controls/clsCommonDialog.h"
#include "exchange/CategoryTemplate.h"
#include "exchange/ctlPluginSelect.h"
#include "model/Category.h"
#include "platform/SchemaSql.h"
#include "platform/UserInterface.h"
#include "storage/modDBCreation.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace
{
struct PageText {
    const char* title;
    const char* info;
};
const PageText Texts[frmNewCategory::Pages] = {
    {"Create A New Category!",
     "This wizard will take you step by step through the process of creating a custom category for storing your "
     "information.  To begin, choose a name for the category you are creating:"},
    {"Title Column and Icon", "Type in a name for the main title column of the data.  For example, \"Title.\""},
    {"Use An Existing Category",
     "Kestrowan has several built in categories to choose from. If you leave the check box below blank, then the "
     "category you are creating will begin as a clean slate ready for you to add new data storing columns to.  "
     "Otherwise, Kestrowan will use the columns of the selected category below."},
    {"Finish!",
     "Kestrowan now has all of the information needed to create the new category.  Simply click the 'Finish' "
     "button below to complete the process! You can then proceed to the Column Manager to add any additional "
     "information storing columns you may need."},
};

QLineEdit* MakeNameBox(QWidget* parent, const QString& objectName)
{
    auto* box = new QLineEdit(parent);
    box->setObjectName(objectName);
    box->setMaxLength(50);
    WindowHelpers::FilterNameKeys(box);
    return box;
}
} // namespace

frmNewCategory::frmNewCategory(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setWindowTitle(QStringLiteral("New Category Wizard"));
    auto* layout = new QVBoxLayout(this);
    m_pageTitle = new QLabel(this);
    QFont bold = m_pageTitle->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.3);
    m_pageTitle->setFont(bold);
    layout->addWidget(m_pageTitle);
    m_pageInfo = new QLabel(this);
    m_pageInfo->setWordWrap(true);
    layout->addWidget(m_pageInfo);
    m_pages = new QStackedWidget(this);
    layout->addWidget(m_pages, 1);

    auto* namePage = new QWidget;
    auto* nameLayout = new QGridLayout(namePage);
    nameLayout->addWidget(new QLabel(QStringLiteral("Category Name:"), namePage), 0, 0);
    m_name = MakeNameBox(namePage, QStringLiteral("txtName"));
    nameLayout->addWidget(m_name, 0, 1);
    nameLayout->setRowStretch(1, 1);
    m_pages->addWidget(namePage);

    auto* titlePage = new QWidget;
    auto* titleLayout = new QGridLayout(titlePage);
    m_title = MakeNameBox(titlePage, QStringLiteral("txtTitle"));
    titleLayout->addWidget(m_title, 0, 0, 1, 2);
    m_icon = new QLabel(titlePage);
    m_icon->setPixmap(IconLibrary::Icon(QStringLiteral("Plain Document")).pixmap(32, 32));
    m_icon->setToolTip(QStringLiteral("Default icon"));
    titleLayout->addWidget(m_icon, 1, 0);
    auto* chooseIcon = new QPushButton(QStringLiteral("&Choose Icon"), titlePage);
    titleLayout->addWidget(chooseIcon, 1, 1, Qt::AlignLeft);
    auto* iconText = new QLabel(
        QStringLiteral("You can select a custom icon to denote the category, or you can use Kestrowan's default.  If "
                       "you're planning to use a category plugin (the next step), then the plugin's icon will be used "
                       "regardless of what you choose here.  If unsure, simply leave the icon unchanged.  You can "
                       "always change the icon later by accessing the category's properties.  For best results, use "
                       "a 16x16 icon."),
        titlePage);
    iconText->setWordWrap(true);
    titleLayout->addWidget(iconText, 2, 0, 1, 2);
    titleLayout->setRowStretch(3, 1);
    m_pages->addWidget(titlePage);
    connect(chooseIcon, &QPushButton::clicked, this, &frmNewCategory::ChooseIcon);

    auto* pluginPage = new QWidget;
    auto* pluginLayout = new QVBoxLayout(pluginPage);
    auto* link = new QLabel(
        QStringLiteral("<a href=\"%1\">Download More Categories!</a>").arg(ProgramInfo::TemplatesPage()), pluginPage);
    connect(link, &QLabel::linkActivated, this, [](const QString& url) { ShellOpen::Open(url); });
    pluginLayout->addWidget(link);
    m_usePlugin = new QCheckBox(QStringLiteral("Use an existing category plugin"), pluginPage);
    m_usePlugin->setObjectName(QStringLiteral("chkUsePlugin"));
    pluginLayout->addWidget(m_usePlugin);
    m_plugins = new ctlPluginSelect(pluginPage);
    m_plugins->SetCheckboxes(false);
    pluginLayout->addWidget(m_plugins, 1);
    m_pages->addWidget(pluginPage);

    m_pages->addWidget(new QWidget);

    auto* buttons = new QDialogButtonBox(this);
    m_next = buttons->addButton(QStringLiteral("&Next >>"), QDialogButtonBox::ActionRole);
    m_next->setObjectName(QStringLiteral("Next"));
    m_next->setDefault(true);
    QPushButton* cancel = buttons->addButton(QStringLiteral("&Cancel"), QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
    connect(m_next, &QPushButton::clicked, this, &frmNewCategory::NextClicked);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    WindowHelpers::ApplyFont(this);
    ShowPage(0);
    resize(520, 400);
}

void frmNewCategory::ShowPage(int page)
{
    m_page = page;
    m_pages->setCurrentIndex(page);
    m_pageTitle->setText(QString::fromUtf8(Texts[page].title));
    m_pageInfo->setText(QString::fromUtf8(Texts[page].info));
    m_next->setText(page == Pages - 1 ? QStringLiteral("Finish") : QStringLiteral("&Next >>"));
    if (page == 0)
        m_name->setFocus();
    else if (page == 1)
        m_title->setFocus();
}

bool frmNewCategory::CheckPage()
{
    const auto refuse = [this](const QString& message) {
        frmMessage::ShowMessage(message, this);
        return false;
    };
    switch (m_page) {
    case 0:
        for (const auto& category : Catalog().categories())
            if (category->Name().compare(m_name->text(), Qt::CaseInsensitive) == 0)
                return refuse(QStringLiteral("A category with this name already exists."));
        if (m_name->text().isEmpty())
            return refuse(QStringLiteral("Please enter a value for the category's name."));
        return true;
    case 1:
        if (m_title->text().isEmpty())
            return refuse(QStringLiteral("Please enter a value for the title column's name."));
        // A fixed field's name cannot also be the title: the table has that field already.
        if (Catalog().IsIDField(m_title->text()))
            return refuse(QStringLiteral("'%1' is the name of a field every category keeps for itself; please choose "
                                         "a different name for the title column.")
                              .arg(m_title->text()));
        if (SchemaSql::IsRowIdName(m_title->text()))
            return refuse(SchemaSql::RowIdNameRefusal(m_title->text()));
        m_plugins->Refresh();
        return true;
    case 2:
        if (m_usePlugin->isChecked() && m_plugins->SelectedItem() == 0)
            return refuse(QStringLiteral("Please choose a category or uncheck the checkbox."));
        return true;
    default:
        return true;
    }
}

void frmNewCategory::NextClicked()
{
    if (!CheckPage())
        return;
    if (m_page < Pages - 1) {
        ShowPage(m_page + 1);
        return;
    }
    if (CreateCategory())
        accept();
}

void frmNewCategory::ChooseIcon()
{
    clsCommonDialog chooser;
    chooser.DialogTitle = QStringLiteral("Select an Icon...");
    chooser.Filter = QStringLiteral("Icons (*.ico)|*.ico");
    const clsFile file = chooser.ShowOpen(this);
    if (!file.Valid())
        return;
    const QPixmap picture(file.Path());
    if (!picture.isNull())
        m_icon->setPixmap(picture.scaled(32, 32, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    m_icon->setToolTip(file.Path());
    m_iconPath = file.Path();
}

bool frmNewCategory::CreateCategory()
{
    Database* db = Catalog().database();
    if (!db)
        return false;
    BusyPointer busy;
    const int chosen = m_usePlugin->isChecked() ? m_plugins->SelectedItem() : 0;
    // The category and what the template brings are made in one transaction: a failure leaves nothing behind.
    const Result<int> id =
        chosen > 0 ? CategoryTemplate::CreateCategory(*db, m_name->text(), m_title->text(),
                                                      m_plugins->PluginList().at(chosen - 1), false)
                   : modDBCreation::CreateCategory(*db, m_name->text(), m_title->text(), Category::Ordinary);
    if (!id) {
        frmMessage::ShowMessage(QStringLiteral("The category could not be created; nothing was changed.\n\nError "
                                               "number %1: %2")
                                    .arg(id.error().number)
                                    .arg(id.error().message),
                                this);
        return false;
    }
    m_created = *id;
    Category* category = Catalog().categories().Add(*id, db);
    // The icon chosen here replaces the template's; one that cannot be stored leaves the category with its own.
    if (category && !m_iconPath.isEmpty() && QFileInfo(m_iconPath).size() > 0)
        if (DbError error = category->SetIconFile(m_iconPath); !error.ok())
            frmMessage::ShowMessage(QStringLiteral("The category was created, but its icon could not be stored.\n\n") +
                                        error.message,
                                    this);
    Q_EMIT Catalog().CategoryChanged(*id);
    Ui().ProcessEvents();
    return true;
}
