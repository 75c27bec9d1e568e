#include "model/ctlColumnEditor.h"

#include "controls/IconLibrary.h"
#include "controls/ctlDataGrid.h"
#include "model/Category.h"
#include "model/ColumnEditing.h"
#include "platform/UserInterface.h"

#include <QRegularExpression>
#include <QVBoxLayout>

namespace
{
// Names typed into a card take what the new-column dialog's name box takes.
bool IsNameText(const QString& text)
{
    static const QRegularExpression allowed(QStringLiteral("^[A-Za-z0-9 ]*$"));
    return allowed.match(text).hasMatch();
}
} // namespace

ctlColumnEditor::ctlColumnEditor(QWidget* parent) : QWidget(parent), m_grid(new ctlDataGrid(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_grid);
    m_grid->setObjectName(QStringLiteral("ColumnGrid"));
    for (const char* icon : {"Plain Document", "Properties", "People", "Home Page", "Delete", "Magnify"})
        m_grid->AddImage(IconLibrary::Icon(QString::fromUtf8(icon)).pixmap(16, 16));
    m_grid->AddColumn(QStringLiteral("Name"), QString(), QStringLiteral("Name"))->SetMaxLength(50);
    m_grid->AddColumn(QStringLiteral("Default Value"), QString(), QStringLiteral("Default Value"))->SetMaxLength(255);
    GridColumn* hidden = m_grid->AddColumn(QStringLiteral("Hidden"), QString(), QStringLiteral("Hidden"));
    hidden->SetColumnKind(GridColumn::Kind::CheckBox);
    hidden->SetColumnEditKind(GridColumn::EditKind::CheckBox);
    hidden->SetFormat(QStringLiteral("Yes/No"));
    GridColumn* specialty = m_grid->AddColumn(QStringLiteral("Specialty"), QString(), QStringLiteral("Specialty"));
    specialty->SetColumnKind(GridColumn::Kind::IconWithText);
    specialty->SetColumnEditKind(GridColumn::EditKind::DropDownList);
    OfferAllSpecialties();
    m_grid->SetAllowAddNew(false);
    m_grid->SetMultiSelect(false);
    m_grid->SetLayout(ctlDataGrid::Layout::Card);
    m_grid->SetCardCaptionColumn(NameField);
    m_grid->SetCardWidth(5040);

    connect(m_grid, &ctlDataGrid::UnboundReadData, this, &ctlColumnEditor::ReadData);
    connect(m_grid, &ctlDataGrid::UnboundUpdate, this, &ctlColumnEditor::SaveRow);
    connect(m_grid, &ctlDataGrid::BeforeColEdit, this, &ctlColumnEditor::BeforeEdit);
    connect(m_grid, &ctlDataGrid::BeforeColUpdate, this, &ctlColumnEditor::BeforeUpdate);
    connect(m_grid, &ctlDataGrid::CellEditEnded, this, [this](int column) {
        if (column == SpecialtyField)
            OfferAllSpecialties();
    });
    connect(m_grid, &ctlDataGrid::CurrentCellChanged, this, &ctlColumnEditor::ReportEditable);
}

void ctlColumnEditor::OfferAllSpecialties()
{
    QList<GridValueListItem> items;
    for (const ColumnEditing::Specialty& entry : ColumnEditing::Specialties())
        items.append({entry.value, entry.caption, entry.picture});
    m_grid->Column(SpecialtyField)->SetValueList(items);
}

void ctlColumnEditor::Refresh()
{
    m_columns = m_category ? ColumnEditing::Ordered(*m_category) : clsColumns();
    m_grid->SetItemCount(m_columns.Count());
    if (m_columns.Count() > 0) {
        m_grid->SetRow(1);
        m_grid->SetCol(NameField);
    }
    ReportEditable();
}

void ctlColumnEditor::RefreshCategoryColumns()
{
    // A category whose columns cannot be read lists none; the next action says why.
    if (m_category)
        static_cast<void>(m_category->ResetColumns());
}

bool ctlColumnEditor::Update()
{
    return m_grid->CommitPendingEdit();
}

clsColumn* ctlColumnEditor::ColumnOfRow(int row) const
{
    return m_columns.Item(row);
}

QString ctlColumnEditor::CurrentName() const
{
    const clsColumn* column = ColumnOfRow(m_grid->Row());
    return column ? column->Name() : QString();
}

void ctlColumnEditor::ReadData(GridRowBuffer* row)
{
    const clsColumn* column = ColumnOfRow(row->RecordNumber());
    if (!column)
        return;
    row->SetValue(NameField, column->Name());
    row->SetValue(DefaultValueField, column->DefaultValue());
    row->SetValue(HiddenField, column->Hidden());
    row->SetValue(SpecialtyField, ColumnEditing::SpecialtyOf(column->ColumnType()));
}

void ctlColumnEditor::BeforeEdit(int column, bool* cancel)
{
    const clsColumn* edited = ColumnOfRow(m_grid->Row());
    if (!edited) {
        *cancel = true;
        return;
    }
    if (column != SpecialtyField)
        return;
    QList<GridValueListItem> items;
    for (const ColumnEditing::Specialty& entry : ColumnEditing::SpecialtiesOffered(edited->ColumnType()))
        items.append({entry.value, entry.caption, entry.picture});
    m_grid->Column(SpecialtyField)->SetValueList(items);
}

void ctlColumnEditor::BeforeUpdate(int column, const QVariant& oldValue, QVariant* newValue, bool* cancel)
{
    Q_UNUSED(oldValue);
    const clsColumn* edited = ColumnOfRow(m_grid->Row());
    if (!edited || !m_category)
        return;
    ColumnEditing::Verdict verdict;
    if (column == NameField) {
        const QString name = newValue->toString();
        verdict = IsNameText(name) ? ColumnEditing::CheckRename(*m_category, edited->Name(), name)
                                   : ColumnEditing::Verdict{false, QStringLiteral("A column name may hold only the "
                                                                                  "letters a to z, the digits 0 to 9 "
                                                                                  "and spaces.")};
    } else if (column == HiddenField) {
        verdict = ColumnEditing::CheckHidden(*m_category, edited->Name(), newValue->toBool());
    }
    if (verdict.accepted)
        return;
    *cancel = true;
    if (!verdict.message.isEmpty())
        Ui().ShowMessage(verdict.message);
}

void ctlColumnEditor::SaveRow(GridRowBuffer* row)
{
    clsColumn* column = ColumnOfRow(row->RecordNumber());
    if (!column || !m_category)
        return;
    const QString name = column->Name();
    const DbError error = ColumnEditing::SaveRecord(*m_category, name, row->Value(NameField).toString(),
                                                    row->Value(DefaultValueField).toString(),
                                                    row->Value(SpecialtyField), row->Value(HiddenField).toBool());
    // The column's own setters have said what failed; what the file holds shows again.
    if (!error.ok()) {
        if (!error.message.isEmpty())
            Ui().ShowMessage(error.message);
        m_columns = ColumnEditing::Ordered(*m_category);
    }
}

void ctlColumnEditor::ReportEditable()
{
    const int row = m_grid->Row();
    const clsColumn* column = ColumnOfRow(row);
    const bool editable = column && row > 1 && m_category && ColumnEditing::IsMovable(*m_category, column->Name());
    Q_EMIT Editable(editable, editable && row > 2, editable && row < m_columns.Count());
}

void ctlColumnEditor::DeleteSelected()
{
    const QString name = CurrentName();
    if (name.isEmpty() || !m_category)
        return;
    if (!m_category->Columns().Delete(name).ok())
        Ui().ShowMessage(QStringLiteral("An error occurred while trying to delete this column.  Please close the "
                                        "program, and then try again."));
    RefreshCategoryColumns();
    Refresh();
}

void ctlColumnEditor::MoveSelected(int delta)
{
    const QString name = CurrentName();
    if (name.isEmpty() || !m_category || !Update())
        return;
    if (DbError error = ColumnEditing::Move(*m_category, name, delta); !error.ok())
        Ui().ShowMessage(QStringLiteral("The column could not be moved.\n\n") + error.message);
    Refresh();
    for (int row = 1; row <= m_columns.Count(); ++row)
        if (m_columns.Item(row)->Name().compare(name, Qt::CaseInsensitive) == 0) {
            m_grid->SetRow(row);
            break;
        }
    ReportEditable();
}
