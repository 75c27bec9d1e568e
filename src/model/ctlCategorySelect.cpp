#include "model/ctlCategorySelect.h"

#include "app/clsCatalog.h"
#include "model/Category.h"
#include "platform/SqlFunctions.h"

#include <QSignalBlocker>

#include <algorithm>
#include <utility>
#include <vector>

ctlCategorySelect::ctlCategorySelect(QWidget* parent) : QComboBox(parent)
{
    setEditable(false);
    connect(this, &QComboBox::currentIndexChanged, this, [this] { Q_EMIT SelectionChanged(Selected()); });
}

void ctlCategorySelect::Refresh(bool noRelational)
{
    std::vector<std::pair<QString, int>> entries;
    if (Catalog().Loaded()) {
        const Category* relational = Catalog().categories().RelationalCategory();
        for (const auto& category : Catalog().categories())
            if (!(noRelational && category.get() == relational))
                entries.emplace_back(category->Name(), category->ID());
    }
    // Sorted as the catalog compares names, so the list reads as the subject tree does.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto& a, const auto& b) { return CompareNoCase(a.first, b.first) < 0; });
    {
        // One announcement for the whole refill, made below for the first entry.
        const QSignalBlocker quiet(this);
        clear();
        for (const auto& [name, id] : entries)
            addItem(name, id);
        setCurrentIndex(entries.empty() ? -1 : 0);
    }
    Q_EMIT SelectionChanged(Selected());
}

Category* ctlCategorySelect::Selected() const
{
    if (currentIndex() < 0 || !Catalog().Loaded())
        return nullptr;
    return Catalog().categories().Item(currentData().toInt());
}

void ctlCategorySelect::SetSelected(const Category* category)
{
    if (!category)
        return;
    const int index = findData(category->ID());
    if (index < 0)
        return;
    if (index == currentIndex())
        Q_EMIT SelectionChanged(Selected());
    else
        setCurrentIndex(index);
}
