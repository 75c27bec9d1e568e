#pragma once
#include "model/clsColumns.h"

#include <QWidget>

class Category;
class GridRowBuffer;
class ctlDataGrid;

// The column manager's grid: one card per editable column of a category (title column first), with its name,
// default value, hidden flag and text specialty edited in place. A card is written when it is left.
class ctlColumnEditor : public QWidget
{
    Q_OBJECT

public:
    enum Field { NameField = 1, DefaultValueField, HiddenField, SpecialtyField };

    explicit ctlColumnEditor(QWidget* parent = nullptr);

    Category* category() const { return m_category; }
    void SetCategory(Category* category) { m_category = category; }
    // Lists the category's columns afresh and makes the first card's name current.
    void Refresh();
    // Reads the category's own columns again from the file.
    void RefreshCategoryColumns();
    // Saves the card being edited, if any; false when a value was refused.
    bool Update();
    // Deletes the current card's column with its data; says so when it cannot.
    void DeleteSelected();
    // Moves the current card's column one place up (-1) or down (+1), and keeps it current.
    void MoveSelected(int delta);
    // The current card's column name; empty for none.
    QString CurrentName() const;
    ctlDataGrid* ColumnGrid() const { return m_grid; }

Q_SIGNALS:
    // Whether the current card's column may be deleted and moved up or down.
    void Editable(bool deletable, bool canMoveUp, bool canMoveDown);

private:
    void ReadData(GridRowBuffer* row);
    void SaveRow(GridRowBuffer* row);
    void BeforeEdit(int column, bool* cancel);
    void BeforeUpdate(int column, const QVariant& oldValue, QVariant* newValue, bool* cancel);
    void ReportEditable();
    void OfferAllSpecialties();
    clsColumn* ColumnOfRow(int row) const;

    ctlDataGrid* m_grid;
    Category* m_category = nullptr;
    clsColumns m_columns;
};
