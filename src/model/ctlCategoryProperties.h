#pragma once
#include <QWidget>

class Category;
class GridRowBuffer;
class SubjectViewInterface;
class ctlDataGrid;

// One category's settings as a single card: visibility in the subject view, name, the category it behaves as a
// sub category of, whether it draws people and values from it, the singular display name and the icon. The card
// is written when it is left or saved, and only what changed is written.
class ctlCategoryProperties : public QWidget
{
    Q_OBJECT

public:
    enum Field { VisibleField = 1, NameField, ParentField, DrawFromParentField, SingleDisplayField, IconField };

    explicit ctlCategoryProperties(QWidget* parent = nullptr);

    Category* category() const { return m_category; }
    void SetCategory(Category* category) { m_category = category; }
    // The subject view whose node follows a new name.
    void SetSubjectView(SubjectViewInterface* view) { m_view = view; }
    // Fills the parent list and the picture, shows the fields the category's type has and its values.
    void Refresh();
    // Saves the card if it was edited; false when a value was refused.
    bool Update();
    // Asks for an icon file and stores it as the category's picture.
    void ChooseIcon();
    ctlDataGrid* Grid() const { return m_grid; }

Q_SIGNALS:
    void IconChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void ReadData(GridRowBuffer* row);
    void SaveRow(GridRowBuffer* row);

    ctlDataGrid* m_grid;
    Category* m_category = nullptr;
    SubjectViewInterface* m_view = nullptr;
};
