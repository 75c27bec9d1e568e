#include "tree/ctlSubjectView.h"

#include "app/clsCatalog.h"
#include "app/frmMessage.h"
#include "controls/clsCommonDialog.h"
#include "exchange/CategoryTemplate.h"
#include "model/Categories.h"
#include "model/Category.h"
#include "model/frmCategory.h"
#include "model/frmNewCategory.h"
#include "platform/UserInterface.h"
#include "tree/SubjectTree.h"
#include "tree/frmSubjectProperties.h"

// The subject view's commands: add, rename, properties, delete, the new-category wizard and templates.

void ctlSubjectView::Add()
{
    if (!m_selected)
        return;
    Category* category = m_selected->category();
    QTreeWidgetItem* parent = Node(m_selected->NodeKey());
    if (!category || !parent)
        return;
    const QString name = QStringLiteral("New Subject");
    const Result<qint64> id = Subject::Create(*category, name, m_selected->IsCategory() ? QString() : m_selected->ID());
    if (!id) {
        frmMessage::ShowMessage(QStringLiteral("The subject could not be added.\n\n") + id.error().message, window());
        return;
    }
    const QString key = QString::number(*id);
    AddNode(KeyOf(parent), NodeKey(key), name, *id, category->ImageMain(), category->ImageMainSelected());
    SetSelected(key);
    StartRename();
}

void ctlSubjectView::StartRename()
{
    QTreeWidgetItem* node = m_tree->currentItem();
    if (!node || m_selectionOnly)
        return;
    m_tree->scrollToItem(node);
    m_tree->editItem(node, 0);
}

bool ctlSubjectView::CommitRename(QTreeWidgetItem* node, const QString& text)
{
    if (!node || text == node->text(0))
        return true; // nothing changed: nothing to write or check
    return Item(SubjectKeyOf(node)).Rename(text);
}

void ctlSubjectView::Properties()
{
    if (!m_selected)
        return;
    if (!m_selected->IsCategory()) {
        frmSubjectProperties::OpenSubjectProperties(window(), *this, m_selected->ID());
        return;
    }
    if (Category* category = m_selected->category())
        frmCategory::OpenProperties(*category, window(), this);
}

void ctlSubjectView::DeleteSelected()
{
    if (!m_selected)
        return;
    const Subject subject = *m_selected;
    Category* category = subject.category();
    QTreeWidgetItem* node = Node(subject.NodeKey());
    if (!category || !node)
        return;

    if (subject.IsCategory()) {
        if (category->CType() != Category::Ordinary) {
            frmMessage::ShowMessage(
                QStringLiteral(
                    "The 'People' and 'Relational' categories are special categories that cannot be deleted. "
                    "You can, however, hide them from this view by accessing their properties dialog."),
                window());
            return;
        }
        const int answer =
            frmMessage::ShowMessage(QStringLiteral("Are you sure you'd like to delete the category '") +
                                        category->Name() + QStringLiteral("' and all data contained within it?"),
                                    window(), frmMessage::YesNo);
        if (answer != UserInterface::No) {
            const QString name = category->Name();
            if (DbError error = Catalog().categories().Remove(category->ID(), true); !error.ok()) {
                frmMessage::ShowMessage(
                    QStringLiteral("The category '%1' could not be deleted.\n\n%2").arg(name, error.message), window());
                return;
            }
        }
        SetSelected(QString());
        return;
    }

    const int answer = frmMessage::ShowMessage(
        QStringLiteral("Delete '") + node->text(0) +
            QStringLiteral(
                "' and all Subjects beneath it on the tree?\r\n\r\nItems existing in this Subject will not be "
                "deleted but will be moved to the Subject's parent."),
        window(), frmMessage::YesNo);
    if (answer == UserInterface::No)
        return;

    const QString parentKey = SubjectKeyOf(node->parent());
    const qint64 newTreeId = Subject::IsNumericKey(parentKey) ? parentKey.toLongLong() : 0;
    QStringList keys;
    if (DbError error = subject.DeleteBranch(newTreeId, &keys); !error.ok()) {
        frmMessage::ShowMessage(
            QStringLiteral("The subject could not be deleted; nothing was changed.\n\nError number ") +
                QString::number(error.number) + QStringLiteral(": ") + error.message,
            window());
        return;
    }
    for (qsizetype i = 1; i < keys.size(); ++i)
        Remove(NodeKey(keys.at(i)));
    Remove(subject.NodeKey());
    SetSelected(parentKey);
}

void ctlSubjectView::NewCategoryWizard()
{
    if (!Catalog().Loaded())
        return;
    frmNewCategory wizard(window());
    wizard.exec();
}

void ctlSubjectView::CreatePlugin()
{
    Category* category = m_selected ? m_selected->category() : nullptr;
    if (!category)
        return;
    clsCommonDialog chooser;
    chooser.DialogTitle = QStringLiteral("Choose a Filename for the Plugin...");
    chooser.Filter = QStringLiteral("Plugin Files (*.kpf)|*.kpf");
    chooser.DefaultExt = QStringLiteral("kpf");
    chooser.InitDir = CategoryTemplate::UserFolder();
    chooser.FileName = category->Name() + QStringLiteral(".kpf");
    const clsFile file = chooser.ShowSave(window());
    if (!file.Valid())
        return;
    DbError error;
    {
        BusyPointer busy;
        error = category->Export(file.Path());
    }
    if (!error.ok())
        frmMessage::ShowMessage(QStringLiteral("The plugin '%1' could not be written; nothing was changed.\n\nError "
                                               "number %2: %3")
                                    .arg(file.Path())
                                    .arg(error.number)
                                    .arg(error.message),
                                window());
}
