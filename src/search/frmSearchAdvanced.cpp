#include "search/frmSearchAdvanced.h"

#include "app/clsCatalog.h"
#include "app/frmMessage.h"
#include "controls/WindowHelpers.h"
#include "items/ctlItemView.h"
#include "model/Category.h"
#include "model/SubjectViewInterface.h"
#include "model/ctlQueryBuilder.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>

frmSearchAdvanced* frmSearchAdvanced::OpenSearchDialog(Category& category, QWidget* mainWindow,
                                                       SubjectViewInterface& view, GuiEditorWindows* editors)
{
    frmSearchAdvanced* window = nullptr;
    if (mainWindow)
        window = mainWindow->findChild<frmSearchAdvanced*>(QString(), Qt::FindDirectChildrenOnly);
    if (!window) {
        window = new frmSearchAdvanced(mainWindow);
        if (editors)
            window->Items()->SetEditorWindows(editors);
    }
    window->Prepare(category, view);
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

frmSearchAdvanced::frmSearchAdvanced(QWidget* owner) : QWidget(owner, Qt::Window)
{
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 4, 0, 0);

    auto* top = new QHBoxLayout;
    top->setContentsMargins(6, 0, 6, 0);
    m_tabs = new QTabWidget(this);
    m_builder = new ctlQueryBuilder(m_tabs);
    m_tabs->addTab(m_builder, QStringLiteral("Criteria"));
    top->addWidget(m_tabs, 1);
    auto* buttons = new QVBoxLayout;
    m_search = new QPushButton(QStringLiteral("&Search"), this);
    m_search->setObjectName(QStringLiteral("Search"));
    m_clear = new QPushButton(QStringLiteral("&Clear"), this);
    m_clear->setObjectName(QStringLiteral("Clear"));
    buttons->addSpacing(22);
    buttons->addWidget(m_search);
    buttons->addWidget(m_clear);
    buttons->addStretch(1);
    top->addLayout(buttons);
    layout->addLayout(top);

    m_items = new ctlItemView(this);
    layout->addWidget(m_items, 1);
    auto* statusBar = new QStatusBar(this);
    m_status = new QLabel(statusBar);
    m_status->setObjectName(QStringLiteral("Count"));
    statusBar->addWidget(m_status, 1);
    layout->addWidget(statusBar);

    connect(m_search, &QPushButton::clicked, this, &frmSearchAdvanced::Search);
    connect(m_clear, &QPushButton::clicked, this, &frmSearchAdvanced::Clear);
    connect(m_items, &ctlItemView::UpdateCount, this, &frmSearchAdvanced::ShowCount);
    // The criteria name the category's columns: they go with it.
    connect(&Catalog(), &clsCatalog::CategoryRemoving, this, [this](int categoryId) {
        if (categoryId == m_categoryId)
            close();
    });
    connect(&Catalog(), &clsCatalog::CatalogClosing, this, &QWidget::close);

    WindowHelpers::ApplyFont(this);
    m_items->SetViewType(ctlItemView::QueryResults);
    m_items->Setup();
    resize(760, 520);
}

void frmSearchAdvanced::Prepare(Category& category, SubjectViewInterface& view)
{
    // Items found in another category do not belong under this one's criteria.
    if (m_categoryId != category.ID()) {
        m_items->Reset();
        m_status->clear();
    }
    m_categoryId = category.ID();
    setWindowTitle(QStringLiteral("Search for items in '") + category.Name() + QStringLiteral("'"));
    // A root subject's query starts empty and is never read from or written to the file.
    m_query = clsQuery(view.Item(category.DBName()));
    m_builder->SetCategory(&category);
    m_builder->SetQuery(&m_query);
    m_builder->Refresh();
}

void frmSearchAdvanced::Search()
{
    if (!m_builder->Update())
        return;
    if (m_query.Count() == 0) {
        frmMessage::ShowMessage(
            QStringLiteral("Please enter search criteria in the top bar and press 'enter' to add it to the list."),
            this);
        return;
    }
    m_items->SetSubject(m_query.subject());
    m_items->SetViewType(ctlItemView::QueryResults);
    m_items->RefreshView(&m_query);
}

void frmSearchAdvanced::Clear()
{
    m_query.Clear();
    m_builder->Refresh();
}

void frmSearchAdvanced::ShowCount(int count)
{
    m_status->setText(QString::number(count) + (count == 1 ? QStringLiteral(" Item") : QStringLiteral(" Items")));
}

QString frmSearchAdvanced::StatusText() const
{
    return m_status->text();
}
