#include "search/ctlQuickSearch.h"

#include "app/clsCatalog.h"
#include "app/frmMessage.h"
#include "controls/CategoryPicture.h"
#include "items/GuiEditorWindows.h"
#include "items/ItemCommands.h"
#include "model/Subject.h"
#include "platform/UserInterface.h"

#include <QListView>
#include <QVBoxLayout>

void QuickSearchHitModel::SetHits(QList<QuickSearch::Hit> hits, QHash<int, QPixmap> icons)
{
    beginResetModel();
    m_hits = std::move(hits);
    m_icons = std::move(icons);
    m_titles.clear();
    endResetModel();
}

int QuickSearchHitModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_hits.size());
}

QVariant QuickSearchHitModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_hits.size())
        return {};
    const QuickSearch::Hit& hit = m_hits[index.row()];
    if (role == Qt::DecorationRole)
        return m_icons.value(hit.categoryId);
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return {};
    const auto cached = m_titles.constFind(index.row());
    if (cached != m_titles.constEnd())
        return *cached;
    Category* category = Catalog().categories().Item(hit.categoryId);
    const QString title = category ? QuickSearch::Details(*category, hit.itemId).title : QString();
    m_titles.insert(index.row(), title);
    return title;
}

ctlQuickSearch::ctlQuickSearch(QWidget* parent)
    : QWidget(parent), m_model(new QuickSearchHitModel(this)), m_list(new QListView(this))
{
    m_list->setObjectName(QStringLiteral("Results"));
    m_list->setModel(m_model);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setAlternatingRowColors(true);
    m_list->setUniformItemSizes(true); // rows are measured once, not once each
    m_list->setFont(QFont(QStringLiteral("Tahoma")));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_list);
    connect(m_list, &QListView::doubleClicked, this, [this](const QModelIndex& index) { OpenItem(index.row() + 1); });
}

void ctlQuickSearch::Search(const QString& SearchText)
{
    if (QuickSearch::SearchWord(SearchText).isEmpty())
        return;
    BusyPointer busy;
    QHash<int, QPixmap> icons;
    for (const auto& category : Catalog().categories())
        icons.insert(category->ID(), CategoryPicture::Of(*category));
    Result<QList<QuickSearch::Hit>> hits = QuickSearch::Run(Catalog().categories(), SearchText);
    if (!hits) {
        m_model->SetHits({}, {});
        frmMessage::ShowMessage(QStringLiteral("Error number %1 searching the catalog: %2")
                                    .arg(hits.error().number)
                                    .arg(hits.error().message),
                                window());
        return;
    }
    m_model->SetHits(std::move(*hits), std::move(icons));
}

QString ctlQuickSearch::TitleAt(int row) const
{
    return m_model->data(m_model->index(row - 1)).toString();
}

void ctlQuickSearch::OpenItem(int RowIndexToOpen)
{
    if (RowIndexToOpen < 1 || RowIndexToOpen > m_model->rowCount())
        return;
    BusyPointer busy;
    const QuickSearch::Hit hit = m_model->HitAt(RowIndexToOpen - 1);
    Category* category = Catalog().categories().Item(hit.categoryId);
    if (!category || !ItemCommands::ItemExists(*category, hit.itemId)) {
        frmMessage::ShowMessage(ItemCommands::ItemGoneMessage(), window());
        return;
    }
    if (!m_editorWindows || m_editorWindows->BringEditorWindowToFront(hit.categoryId, hit.itemId))
        return;
    m_editorWindows->OpenEditorWindow(category->RootSubject(), hit.itemId, false);
}

void ctlQuickSearch::SetFont(const QFont& font)
{
    QFont own = m_list->font();
    own.setFamily(font.family());
    own.setPointSizeF(font.pointSizeF());
    own.setBold(font.bold());
    own.setItalic(font.italic());
    m_list->setFont(own);
}
