#pragma once
#include <QTreeWidget>

// The tree of column types the new-column dialog offers; each node carries its column type code.
class ctlColumnTypeSelect : public QTreeWidget
{
    Q_OBJECT

public:
    explicit ctlColumnTypeSelect(QWidget* parent = nullptr);

    // The column type of the selected node.
    int Selected() const;
    // Selects the first node of that type; false when there is none.
    bool Select(int columnType);

Q_SIGNALS:
    // The person clicked a node.
    void TypeChosen(int columnType);
};
