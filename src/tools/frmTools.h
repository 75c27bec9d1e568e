#pragma once
#include "tools/DeweyTable.h"

#include <QWidget>

class QLineEdit;
class QTreeWidget;
class QTreeWidgetItem;

// The tools window: on its "Dewey Decimal" tab a class number shows the subject it stands for, and choosing a
// class or division in the tree fills in its number. Modeless; the main window keeps one.
class frmTools : public QWidget
{
    Q_OBJECT

public:
    explicit frmTools(QWidget* owner);
    // Shows the owner's tools window, made on first use; closing it releases the table.
    static frmTools* ShowTools(QWidget* owner);

    QLineEdit* DeweyNumber() const { return m_number; }
    QLineEdit* DeweySubject() const { return m_subject; }
    QTreeWidget* DeweyTree() const { return m_tree; }

private:
    void ShowSubject(const QString& number);
    void ChooseNode(QTreeWidgetItem* node);

    DeweyTable m_table;
    QLineEdit* m_number = nullptr;
    QLineEdit* m_subject = nullptr;
    QTreeWidget* m_tree = nullptr;
};
