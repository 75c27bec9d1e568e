#include "controls/ctlDataGrid.h"

#include "controls/GridDelegate.h"
#include "controls/GridModel.h"
#include "controls/GridTableView.h"
#include "platform/UserInterface.h"

#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>

namespace
{
using RowKind = GridModel::RowKind;

bool IsEmptyValue(const QVariant& value)
{
    return !value.isValid() || value.isNull() || (value.typeId() == QMetaType::QString && value.toString().isEmpty());
}

// Whether an edit left a value as it was (then nothing is written).
bool Unchanged(const QVariant& before, const QVariant& after)
{
    if (IsEmptyValue(before) || IsEmptyValue(after))
        return IsEmptyValue(before) == IsEmptyValue(after);
    if (after.typeId() == QMetaType::QString && before.typeId() != QMetaType::QString)
        return GridDelegate::EditText(before) == after.toString();
    return before == after;
}
} // namespace

bool ctlDataGrid::AskBeforeEdit(const QModelIndex& index)
{
    if (!m_model->CanEdit(index))
        return false;
    bool cancel = false;
    Q_EMIT BeforeColEdit(index.column() + 1, &cancel);
    return !cancel;
}

bool ctlDataGrid::ReportError(const DbError& error)
{
    m_lastError = error;
    bool show = true;
    Q_EMIT DataError(error.number, error.message, &show);
    if (show)
        Ui().ShowMessage(error.message);
    return show;
}

bool ctlDataGrid::CommitCell(const QModelIndex& index, const QVariant& value)
{
    m_commitFailed = false;
    const GridModel::RowRef ref = m_model->Ref(index.row());
    const int column = index.column() + 1;
    if (ref.kind != RowKind::Record && ref.kind != RowKind::NewRow)
        return true;
    // Leaving a new-row cell at the value it started with adds no row.
    const QVariant oldValue = ref.kind == RowKind::NewRow ? m_model->NewRowValue(index.column())
                                                          : m_model->CellValue(index.row(), index.column());
    if (Unchanged(oldValue, value))
        return true; // leaving a cell one did not change writes nothing
    QVariant newValue = value;
    bool cancel = false;
    Q_EMIT BeforeColUpdate(column, oldValue, &newValue, &cancel);
    if (cancel)
        return true; // the edit is dropped; the old value stays
    if (ref.kind == RowKind::NewRow) {
        QHash<int, QVariant> values;
        values.insert(index.column(), newValue);
        for (int c = 0; c < ColumnCount(); ++c)
            if (c != index.column() && Column(c + 1)->DefaultValue().isValid())
                values.insert(c, Column(c + 1)->DefaultValue());
        const Result<qint64> key = m_model->InsertRecord(values);
        if (!key) {
            ReportError(key.error());
            m_commitFailed = true;
            return false;
        }
        m_model->Appended(*key);
        m_insertedCell = m_model->index(m_model->rowCount() - 1, index.column());
        Q_EMIT CellCommitted(column);
        Q_EMIT RowInserted();
        return true;
    }
    if (DbError error = m_model->WriteCell(index.row(), index.column(), newValue); !error.ok()) {
        ReportError(error);
        m_commitFailed = true;
        return false;
    }
    Q_EMIT CellCommitted(column);
    return true;
}

QModelIndex ctlDataGrid::TakeInsertedCell()
{
    const QModelIndex cell = m_insertedCell;
    m_insertedCell = QPersistentModelIndex();
    return cell;
}

void ctlDataGrid::MoveAfterInsert(QAbstractItemView* view, const QModelIndex& cell, int hint)
{
    // Only when the person stayed on the new-row line: a click elsewhere goes where it was aimed.
    if (!cell.isValid() || m_model->Ref(view->currentIndex().row()).kind != RowKind::NewRow)
        return;
    QModelIndex target = cell;
    if (hint == QAbstractItemDelegate::EditNextItem) {
        QHeaderView* header = m_table->horizontalHeader();
        for (int visual = header->visualIndex(cell.column()) + 1; visual < header->count(); ++visual) {
            const int logical = header->logicalIndex(visual);
            if (!header->isSectionHidden(logical)) {
                target = m_model->index(cell.row(), logical);
                break;
            }
        }
    }
    view->selectionModel()->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    view->scrollTo(target);
    if (hint == QAbstractItemDelegate::EditNextItem && target != cell)
        view->edit(target);
}

void ctlDataGrid::ToggleCheck(const QModelIndex& index)
{
    if (IsEditing() && !CommitPendingEdit())
        return;
    ActiveView()->selectionModel()->setCurrentIndex(index,
                                                    QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    if (!AskBeforeEdit(index))
        return;
    const int column = index.column() + 1;
    const QVariant value = m_model->CellValue(index.row(), index.column());
    Q_EMIT CellChanged(column);
    CommitCell(index, QVariant(!GridModel::IsTrue(value)));
    Q_EMIT CellEditEnded(column);
}

void ctlDataGrid::EditorOpened(QWidget* editor, const QModelIndex& index)
{
    m_editor = editor;
    m_editIndex = index;
    const int column = index.column() + 1;
    if (auto* box = qobject_cast<QLineEdit*>(editor))
        connect(box, &QLineEdit::textEdited, this, [this, column] { Q_EMIT CellChanged(column); });
    else if (auto* list = qobject_cast<QComboBox*>(editor))
        connect(list, &QComboBox::activated, this, [this, column] { Q_EMIT CellChanged(column); });
}

void ctlDataGrid::EditorClosed(QWidget* editor)
{
    if (editor != m_editor)
        return;
    const int column = m_editIndex.column() + 1;
    m_editor = nullptr;
    m_editIndex = QPersistentModelIndex();
    Q_EMIT CellEditEnded(column);
}

bool ctlDataGrid::EditorKey(QKeyEvent* event, bool press)
{
    if (!press) {
        Q_EMIT KeyUp(event->key(), event->modifiers());
        return false;
    }
    bool handled = false;
    Q_EMIT KeyDown(event->key(), event->modifiers(), &handled);
    return handled;
}

bool ctlDataGrid::HoldRefusedEditor(QAbstractItemView* view, QWidget* editor, int hint)
{
    const bool refused = m_commitFailed;
    m_commitFailed = false;
    if (!refused || hint == QAbstractItemDelegate::RevertModelCache)
        return false;
    if (m_editIndex.isValid() && view->currentIndex() != QModelIndex(m_editIndex)) {
        m_restoringCurrent = true;
        view->selectionModel()->setCurrentIndex(m_editIndex,
                                                QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        m_restoringCurrent = false;
    }
    editor->setFocus();
    return true;
}

bool ctlDataGrid::IsEditing() const
{
    return m_editor != nullptr;
}

bool ctlDataGrid::StartEdit()
{
    QAbstractItemView* view = ActiveView();
    if (!view->currentIndex().isValid())
        return false;
    view->edit(view->currentIndex());
    return IsEditing();
}

bool ctlDataGrid::CommitPendingEdit()
{
    if (m_editor) {
        QWidget* editor = m_editor;
        m_commitFailed = false;
        Q_EMIT ActiveDelegate()->commitData(editor);
        if (m_commitFailed) {
            Q_EMIT ActiveDelegate()->closeEditor(editor, QAbstractItemDelegate::NoHint); // held open
            return false;
        }
        Q_EMIT ActiveDelegate()->closeEditor(editor, QAbstractItemDelegate::SubmitModelCache);
    }
    if (GridSource* source = m_model->Source(); source && !source->IsBound())
        static_cast<void>(source->Flush()); // an unbound row goes to its host, which reports its own failures
    return true;
}

void ctlDataGrid::CancelEdit()
{
    if (m_editor)
        Q_EMIT ActiveDelegate()->closeEditor(m_editor, QAbstractItemDelegate::RevertModelCache);
    m_commitFailed = false;
}

QLineEdit* ctlDataGrid::EditBox() const
{
    return qobject_cast<QLineEdit*>(m_editor.data());
}

QString ctlDataGrid::EditText() const
{
    if (QLineEdit* box = EditBox())
        return box->text();
    if (auto* list = qobject_cast<QComboBox*>(m_editor.data()))
        return list->currentText();
    return QString();
}

void ctlDataGrid::SetEditText(const QString& text)
{
    if (QLineEdit* box = EditBox())
        box->setText(text);
}

int ctlDataGrid::EditSelStart() const
{
    const QLineEdit* box = EditBox();
    if (!box)
        return 0;
    return box->hasSelectedText() ? box->selectionStart() : box->cursorPosition();
}

int ctlDataGrid::EditSelLength() const
{
    const QLineEdit* box = EditBox();
    return box ? int(box->selectedText().size()) : 0;
}

QString ctlDataGrid::EditSelText() const
{
    const QLineEdit* box = EditBox();
    return box ? box->selectedText() : QString();
}

void ctlDataGrid::SetEditSelection(int start, int length)
{
    if (QLineEdit* box = EditBox())
        box->setSelection(start, length);
}

void ctlDataGrid::ReplaceEditSelection(const QString& text)
{
    if (QLineEdit* box = EditBox())
        box->insert(text);
}

void ctlDataGrid::RecordAppended(qint64 key)
{
    m_model->Appended(key);
}

void ctlDataGrid::RecordChanged(qint64 key)
{
    m_model->Changed(key);
}
