#pragma once
#include <QComboBox>

class Category;

// A drop-down list of the open catalog's categories, sorted by name. It keeps only category IDs, so a
// category removed since the last Refresh simply reads as none.
class ctlCategorySelect : public QComboBox
{
    Q_OBJECT

public:
    explicit ctlCategorySelect(QWidget* parent = nullptr);

    // Lists every category of the open catalog (without the Relational one when noRelational) and
    // selects the first; empty when no catalog is open.
    void Refresh(bool noRelational);

    // The selected entry's category; nullptr when nothing is selected or it is no longer in the catalog.
    Category* Selected() const;
    // Selects the entry of that category; no change when the list does not hold it.
    void SetSelected(const Category* category);

Q_SIGNALS:
    // Whenever the selection changes, also when the program changes it.
    void SelectionChanged(Category* category);
};
