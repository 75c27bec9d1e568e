#include "model/ctlColumnTypeSelect.h"

#include "controls/IconLibrary.h"
#include "model/clsColumn.h"

#include <QHeaderView>

namespace
{
constexpr int TypeRole = Qt::UserRole;

struct Node {
    const char* caption;
    const char* under; // nullptr at the root
    int type;
    const char* icon;
};

const Node Nodes[] = {
    {"Text", nullptr, clsColumn::PlainText, "Plain Document"},
    {"Plain Text", "Text", clsColumn::PlainText, "Plain Document"},
    {"Auto-complete", "Text", clsColumn::AutoComplete, "Magnify"},
    {"People", "Text", clsColumn::People, "People"},
    {"Internet/File", "Text", clsColumn::InternetFile, "Home Page"},
    {"Memo/Rich Text", "Text", clsColumn::Memo, "Open Book"},
    {"Date", nullptr, clsColumn::Date, "Properties"},
    {"Currency", nullptr, clsColumn::Currency, "Properties"},
    {"Media", nullptr, clsColumn::Media, "Folder 256"},
    {"Checkbox", nullptr, clsColumn::Checkbox, "Properties"},
    {"Number", nullptr, clsColumn::Integer, "Columns"},
    {"Integer", "Number", clsColumn::Integer, "Columns"},
    {"Long Integer", "Number", clsColumn::LongInteger, "Columns"},
    {"Double Precision", "Number", clsColumn::DoublePrecision, "Columns"},
};
} // namespace

ctlColumnTypeSelect::ctlColumnTypeSelect(QWidget* parent) : QTreeWidget(parent)
{
    setHeaderHidden(true);
    setColumnCount(1);
    QHash<QString, QTreeWidgetItem*> made;
    for (const Node& node : Nodes) {
        const QString caption = QString::fromUtf8(node.caption);
        auto* item = node.under ? new QTreeWidgetItem(made.value(QString::fromUtf8(node.under)), {caption})
                                : new QTreeWidgetItem(this, {caption});
        item->setData(0, TypeRole, node.type);
        item->setIcon(0, IconLibrary::Icon(QString::fromUtf8(node.icon)));
        made.insert(caption, item);
    }
    made.value(QStringLiteral("Text"))->setExpanded(true);
    made.value(QStringLiteral("Number"))->setExpanded(true);
    setCurrentItem(topLevelItem(0));
    connect(this, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* item) { Q_EMIT TypeChosen(item->data(0, TypeRole).toInt()); });
}

int ctlColumnTypeSelect::Selected() const
{
    return currentItem() ? currentItem()->data(0, TypeRole).toInt() : clsColumn::PlainText;
}

bool ctlColumnTypeSelect::Select(int columnType)
{
    for (QTreeWidgetItemIterator it(const_cast<ctlColumnTypeSelect*>(this)); *it; ++it)
        if ((*it)->data(0, TypeRole).toInt() == columnType) {
            setCurrentItem(*it);
            return true;
        }
    return false;
}
