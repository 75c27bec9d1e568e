#pragma once
#include "search/QuickSearch.h"

#include <QAbstractListModel>
#include <QHash>
#include <QPixmap>
#include <QWidget>

class GuiEditorWindows;
class QListView;

// The hits of a quick search as a list model: the hit list is a plain array of category and item IDs, and a
// row's title is read only when the row is drawn, so a hundred thousand hits list at once.
class QuickSearchHitModel : public QAbstractListModel
{
    Q_OBJECT

public:
    using QAbstractListModel::QAbstractListModel;
    void SetHits(QList<QuickSearch::Hit> hits, QHash<int, QPixmap> icons);
    QuickSearch::Hit HitAt(int row) const { return m_hits.value(row); }
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    QList<QuickSearch::Hit> m_hits;
    QHash<int, QPixmap> m_icons; // by category ID, made afresh at every search
    mutable QHash<int, QString> m_titles;
};

// The result list of a quick search window: the hits by title with their category's picture, in category
// order; a double-click opens the hit's item in its editor window.
class ctlQuickSearch : public QWidget
{
    Q_OBJECT

public:
    explicit ctlQuickSearch(QWidget* parent = nullptr);
    void SetEditorWindows(GuiEditorWindows* windows) { m_editorWindows = windows; }

    // Runs a search and lists its hits; a blank text leaves the hits listed before.
    void Search(const QString& SearchText);
    // Opens the hit of that row (from 1) in its editor window, or brings its open window forward.
    void OpenItem(int RowIndexToOpen);
    void SetFont(const QFont& font);

    int HitCount() const { return m_model->rowCount(); }
    QString TitleAt(int row) const; // row from 1
    QListView* List() const { return m_list; }

private:
    QuickSearchHitModel* m_model;
    QListView* m_list;
    GuiEditorWindows* m_editorWindows = nullptr;
};
