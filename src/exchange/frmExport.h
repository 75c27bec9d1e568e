#pragma once
#include "exchange/DelimitedExport.h"

#include <QDialog>
#include <QPointer>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class ctlCategorySelect;

// "Export": writes every item of a category, with the ticked columns, to a delimited text file.
class frmExport : public QDialog
{
    Q_OBJECT

public:
    explicit frmExport(QWidget* owner = nullptr);

    // Opens the dialog modally over the owner.
    static void ShowExport(QWidget* owner);

    // The "Export" button.
    void Export();
    void reject() override;

private:
    void ChooseFile();
    void FillFields();
    void TickAll(bool ticked);

    QLineEdit* m_fileName = nullptr;
    ctlCategorySelect* m_category = nullptr;
    QListWidget* m_fields = nullptr;
    QComboBox* m_delimiter = nullptr;
    QComboBox* m_qualifier = nullptr;
    QComboBox* m_encoding = nullptr;
    QCheckBox* m_header = nullptr;
    QProgressBar* m_progress = nullptr;
    QPushButton* m_export = nullptr;
    QPointer<DelimitedExport> m_running; // while the export runs
};
