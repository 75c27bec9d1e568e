#include "model/Categories.h"

#include "app/clsCatalog.h"
#include "platform/Database.h"
#include "platform/UserInterface.h"
#include "storage/modDBOperations.h"

#include <algorithm>

Category* Categories::Add(int id, Database* db)
{
    if (Item(id))
        return nullptr;
    m_items.push_back(std::make_unique<Category>(id, db));
    Category* category = m_items.back().get();
    category->LoadValues();
    return category;
}

Category* Categories::Item(int id) const
{
    for (const auto& category : m_items)
        if (category->ID() == id)
            return category.get();
    return nullptr;
}

DbError Categories::Remove(int id, bool destroy)
{
    const auto found = std::find_if(m_items.begin(), m_items.end(), [id](const auto& c) { return c->ID() == id; });
    if (found == m_items.end())
        return {};
    if (!destroy) {
        m_items.erase(found);
        return {};
    }
    BusyPointer busy;
    // Windows showing its items close and let go of its rows first: a table being read cannot be dropped.
    Q_EMIT Catalog().CategoryRemoving(id);
    QList<int> formerChildren;
    if (DbError error = Destroy(**found, &formerChildren); !error.ok())
        return error;
    m_items.erase(std::find_if(m_items.begin(), m_items.end(), [id](const auto& c) { return c->ID() == id; }));
    for (int child : formerChildren)
        Q_EMIT Catalog().CategoryChanged(child);
    Q_EMIT Catalog().CategoryRemoved(id);
    return {};
}

DbError Categories::Destroy(Category& removed, QList<int>* formerChildren)
{
    Database* db = removed.database();
    if (!db)
        return {DbErrorNumber::NotOpen, QStringLiteral("The category belongs to no open catalog.")};
    const QString id = QString::number(removed.ID());
    Transaction transaction(*db);
    if (!transaction.error().ok())
        return transaction.error();
    // Former sub categories move to the root; their items lose their parent items.
    for (const auto& category : m_items) {
        if (category.get() == &removed || category->Parent() != removed.ID())
            continue;
        if (DbError error = category->StoreParent(0); !error.ok())
            return error;
        formerChildren->append(category->ID());
    }
    QStringList statements{QStringLiteral("DELETE * FROM [Tree] WHERE [CID] = ") + id};
    const QString relational =
        modDBOperations::QueryValue(db, QStringLiteral("SELECT [ID] FROM [Categories] WHERE [Type] = 2"));
    if (!relational.isEmpty() && db->TableExists(QStringLiteral("ktbl") + relational))
        statements << QStringLiteral("DELETE * FROM [ktbl") + relational + QStringLiteral("] WHERE [Category] = '") +
                          id + QLatin1Char('\'');
    statements << QStringLiteral("DELETE * FROM [Categories] WHERE [ID] = ") + id;
    // Column settings of a category that is gone can only mislead; the people it named stay.
    statements << QStringLiteral("DELETE * FROM [Columns] WHERE [CID] = ") + id;
    for (const QString& statement : statements)
        if (const Result<int> done = db->Execute(statement); !done)
            return done.error();
    // A data table already missing (a damaged catalog) must not keep the rest from going.
    if (db->TableExists(removed.DBName()))
        if (DbError error = db->DeleteTable(removed.DBName()); !error.ok())
            return error;
    return transaction.Commit();
}

void Categories::Clear()
{
    m_items.clear();
}

Category* Categories::FirstOfType(int type) const
{
    if (m_items.empty())
        return nullptr;
    const QString id = modDBOperations::QueryValue(m_items.front()->database(),
                                                   QStringLiteral("SELECT [ID] FROM [Categories] WHERE [Type] = ") +
                                                       QString::number(type));
    return id.isEmpty() ? nullptr : Item(id.toInt());
}

Category* Categories::PeopleCategory() const
{
    return FirstOfType(Category::People);
}
Category* Categories::RelationalCategory() const
{
    return FirstOfType(Category::Relational);
}
