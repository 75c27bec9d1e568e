#include "search/frmQuickSearch.h"

#include "app/clsCatalog.h"
#include "controls/GridTwips.h"
#include "controls/WindowHelpers.h"
#include "search/ctlQuickSearch.h"

#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>

frmQuickSearch::frmQuickSearch(QWidget* owner, GuiEditorWindows* editorWindows)
    : QWidget(owner, Qt::Window), m_text(new QLineEdit(this)), m_results(new ctlQuickSearch(this))
{
    setWindowTitle(QStringLiteral("Quick Search"));
    setAttribute(Qt::WA_DeleteOnClose);
    m_text->setObjectName(QStringLiteral("txtSearch"));
    auto* go = new QPushButton(QStringLiteral("Go!"), this);
    go->setObjectName(QStringLiteral("Go"));
    m_results->SetEditorWindows(editorWindows);
    auto* layout = new QGridLayout(this);
    layout->addWidget(m_text, 0, 0);
    layout->addWidget(go, 0, 1);
    layout->addWidget(m_results, 1, 0, 1, 2);
    connect(go, &QPushButton::clicked, this, [this] { m_results->Search(m_text->text()); });
    connect(m_text, &QLineEdit::returnPressed, this, [this] { m_results->Search(m_text->text()); });
    // Its hits belong to the catalog open now.
    connect(&Catalog(), &clsCatalog::CatalogClosing, this, &QWidget::close);
    WindowHelpers::ApplyFont(this);
    m_results->SetFont(font());
    resize(360, 420);
    if (owner)
        move(owner->pos() + QPoint(GridTwips::ToPixelsX(300, owner), GridTwips::ToPixelsY(300, owner)));
}

frmQuickSearch* frmQuickSearch::ShowQuickSearch(QWidget* owner, GuiEditorWindows* editorWindows)
{
    auto* window = new frmQuickSearch(owner, editorWindows);
    window->show();
    window->raise();
    window->activateWindow();
    window->m_text->setFocus();
    return window;
}
