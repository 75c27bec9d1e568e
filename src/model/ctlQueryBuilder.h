#pragma once
#include <QFrame>

class Category;
class GridRowBuffer;
class clsQuery;
class ctlDataGrid;

// Edits a query's criteria as rows of a grid: the column to search, the condition and the value. Rows and
// criteria correspond one to one by position, and every row is read from the query when shown, so the grid
// never holds a copy. The host owns the category and the query and keeps them alive while the builder
// uses them; the builder stores nothing.
class ctlQueryBuilder : public QFrame
{
    Q_OBJECT

public:
    enum Field { MarkerField = 1, ColumnField, ConditionField, ValueField };
    // The most criteria a query takes through the builder.
    static constexpr int MaxCriteria = 35;

    explicit ctlQueryBuilder(QWidget* parent = nullptr);

    void SetCategory(Category* category) { m_category = category; }
    Category* category() const { return m_category; }
    void SetQuery(clsQuery* query) { m_query = query; }
    clsQuery* query() const { return m_query; }

    // Lists the category's columns and the conditions, and shows the query's criteria afresh.
    void Refresh();
    // Hands the row being edited, if any, to the query; hosts call it before they use the query.
    bool Update();

    ctlDataGrid* Grid() const { return m_grid; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Whether the grid's row is one of the query's criteria; when the grid shows more rows than there are
    // criteria, it is told the right count (once the current event is over) and the row is passed over.
    bool RowExists(int record);
    void ReadRow(GridRowBuffer* row);
    void SaveRow(GridRowBuffer* row);
    void AddRow(GridRowBuffer* row);
    void DeleteRow(int record);
    void BeforeEdit(int column, bool* cancel);
    void BeforeUpdate(int column, const QVariant& oldValue, QVariant* newValue, bool* cancel);
    void ColumnChosen(int column);
    void OfferConditions(const QList<int>& conditions);
    void ShowLimitMessage();
    // The condition a criterion on the column starts with.
    int DefaultCondition(const QString& column) const;
    void FitColumns();

    ctlDataGrid* m_grid;
    Category* m_category = nullptr;
    clsQuery* m_query = nullptr;
    int m_chosenCondition = 0; // set while a newly chosen column's condition waits to be applied
    bool m_recountQueued = false;
};
