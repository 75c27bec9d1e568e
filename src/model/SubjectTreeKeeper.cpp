#include "model/SubjectTreeKeeper.h"

#include "app/clsCatalog.h"
#include "model/SubjectViewInterface.h"

SubjectTreeKeeper::SubjectTreeKeeper(clsCatalog& catalog, SubjectViewInterface& view, QObject* parent)
    : QObject(parent), m_catalog(catalog), m_view(view), m_builder(view, true)
{
    connect(&catalog, &clsCatalog::CatalogLoaded, this, [this] { m_builder.BuildAll(m_catalog.categories()); });
    connect(&catalog, &clsCatalog::CategoryChanged, this, [this](int categoryId) {
        if (const Category* category = m_catalog.categories().Item(categoryId))
            m_builder.UpdateCategory(*category);
    });
    connect(&catalog, &clsCatalog::CategoryRemoved, this, [this](int categoryId) {
        m_builder.RemoveCategory(categoryId);
        // The highlight moved off the removed node: what it rests on now is opened.
        m_view.UseSelectedNode();
    });
}
