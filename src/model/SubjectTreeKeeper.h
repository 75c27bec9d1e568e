#pragma once
#include "model/SubjectTreeBuilder.h"

#include <QObject>

class clsCatalog;
class SubjectViewInterface;

// Keeps the main subject tree in step with the catalog: built when the catalog has loaded, its category
// nodes moved, rebuilt or removed as the catalog announces changes to its categories.
class SubjectTreeKeeper : public QObject
{
    Q_OBJECT

public:
    SubjectTreeKeeper(clsCatalog& catalog, SubjectViewInterface& view, QObject* parent = nullptr);

private:
    clsCatalog& m_catalog;
    SubjectViewInterface& m_view;
    SubjectTreeBuilder m_builder;
};
