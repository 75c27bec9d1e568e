#include "model/ctlCategoryProperties.h"

#include "controls/CategoryPicture.h"
#include "controls/GridTwips.h"
#include "controls/clsCommonDialog.h"
#include "controls/ctlDataGrid.h"
#include "model/Category.h"
#include "model/CategoryProperties.h"
#include "platform/UserInterface.h"

#include <QPainter>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QVBoxLayout>

ctlCategoryProperties::ctlCategoryProperties(QWidget* parent) : QWidget(parent), m_grid(new ctlDataGrid(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(m_grid);
    m_grid->setObjectName(QStringLiteral("PropertyGrid"));
    const auto checkBox = [this](const QString& caption) {
        GridColumn* column = m_grid->AddColumn(caption, QString(), caption);
        column->SetColumnKind(GridColumn::Kind::CheckBox);
        column->SetColumnEditKind(GridColumn::EditKind::CheckBox);
        return column;
    };
    checkBox(QStringLiteral("Visible in Subject View"));
    m_grid->AddColumn(QStringLiteral("Name"), QString(), QStringLiteral("Name"))->SetMaxLength(50);
    m_grid->AddColumn(QStringLiteral("Behaves as a Sub Category of"), QString(), QStringLiteral("Parent"))
        ->SetColumnEditKind(GridColumn::EditKind::DropDownList);
    checkBox(QStringLiteral("Use Parent Category for People and Values"));
    m_grid->AddColumn(QStringLiteral("Singular Display"), QString(), QStringLiteral("Singular Display"))
        ->SetMaxLength(50);
    GridColumn* icon = m_grid->AddColumn(QStringLiteral("Icon"), QString(), QStringLiteral("Icon"));
    icon->SetColumnKind(GridColumn::Kind::Icon);
    icon->SetColumnEditKind(GridColumn::EditKind::None);
    icon->SetCellButton(true);
    m_grid->SetLayout(ctlDataGrid::Layout::Card);
    m_grid->SetCardCaptionColumn(NameField);
    m_grid->SetMultiSelect(false);

    connect(m_grid, &ctlDataGrid::UnboundReadData, this, &ctlCategoryProperties::ReadData);
    connect(m_grid, &ctlDataGrid::UnboundUpdate, this, &ctlCategoryProperties::SaveRow);
    connect(m_grid, &ctlDataGrid::CellButtonClicked, this, [this](int column) {
        if (column == IconField)
            ChooseIcon();
    });
    connect(m_grid, &ctlDataGrid::BeforeColUpdate, this,
            [](int column, const QVariant&, QVariant* newValue, bool* cancel) {
                static const QRegularExpression allowed(QStringLiteral("^[A-Za-z0-9 ]*$"));
                const QString text = newValue->toString();
                // An empty name is dropped without a word; names take letters, digits and spaces only.
                if (column == NameField && text.isEmpty())
                    *cancel = true;
                else if ((column == NameField || column == SingleDisplayField) && !allowed.match(text).hasMatch()) {
                    Ui().ShowMessage(QStringLiteral("A name may hold only the letters a to z, the digits 0 to 9 and "
                                                    "spaces."));
                    *cancel = true;
                }
            });
}

void ctlCategoryProperties::Refresh()
{
    if (!m_category)
        return;
    QList<GridValueListItem> parents;
    for (const auto& [id, name] : CategoryProperties::ParentChoices(*m_category))
        parents.append({id, name, 0});
    m_grid->Column(ParentField)->SetValueList(parents);
    m_grid->ClearImages();
    m_grid->Column(IconField)->SetImage(m_grid->AddImage(CategoryPicture::Of(*m_category)));
    const int type = m_category->CType();
    m_grid->Column(IconField)->SetVisible(type == Category::Ordinary);
    m_grid->Column(ParentField)->SetVisible(type != Category::Relational);
    m_grid->Column(DrawFromParentField)->SetVisible(type != Category::Relational);
    m_grid->SetItemCount(1);
    m_grid->SetRow(1);
}

bool ctlCategoryProperties::Update()
{
    return m_grid->CommitPendingEdit();
}

void ctlCategoryProperties::ReadData(GridRowBuffer* row)
{
    if (!m_category)
        return;
    const CategoryProperties::Values values = CategoryProperties::Read(*m_category);
    row->SetValue(VisibleField, values.visible);
    row->SetValue(NameField, values.name);
    row->SetValue(ParentField, values.parent);
    row->SetValue(DrawFromParentField, values.drawFromParent);
    row->SetValue(SingleDisplayField, values.singleDisplay);
}

void ctlCategoryProperties::SaveRow(GridRowBuffer* row)
{
    if (!m_category)
        return;
    const CategoryProperties::Values edited{row->Value(VisibleField).toBool(), row->Value(NameField).toString(),
                                            row->Value(ParentField).toInt(), row->Value(DrawFromParentField).toBool(),
                                            row->Value(SingleDisplayField).toString()};
    if (DbError error = CategoryProperties::Save(*m_category, edited, m_view); !error.ok())
        Ui().ShowMessage(QStringLiteral("The category's properties could not all be saved.\n\n") + error.message);
}

void ctlCategoryProperties::ChooseIcon()
{
    if (!m_category || !Update())
        return;
    clsCommonDialog chooser;
    chooser.DialogTitle = QStringLiteral("Select an Icon...");
    chooser.Filter = QStringLiteral("Icons (*.ico)|*.ico");
    const clsFile file = chooser.ShowOpen(window());
    if (!file.Valid())
        return;
    if (DbError error = m_category->SetIconFile(file.Path()); !error.ok()) {
        Ui().ShowMessage(QStringLiteral("The icon could not be stored.\n\n") + error.message);
        return;
    }
    Refresh();
    Q_EMIT IconChanged();
}

void ctlCategoryProperties::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_grid->SetCardWidth(GridTwips::FromPixelsX(m_grid->width() * 9 / 10, this));
}

void ctlCategoryProperties::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    QPainter painter(this);
    QStyleOptionFrame frame;
    frame.initFrom(this);
    frame.rect = rect();
    frame.lineWidth = 2;
    frame.state |= QStyle::State_Sunken;
    style()->drawPrimitive(QStyle::PE_Frame, &frame, &painter, this);
}
