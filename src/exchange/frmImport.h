#pragma once
#include "exchange/DelimitedImport.h"

#include <QDialog>
#include <QPointer>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTreeWidget;
class ctlCategorySelect;

// "Import": the five-page wizard that reads a delimited text file into a category. It only moves forward;
// the field list is built when the settings page is left, and Finish on the last page runs the import.
class frmImport : public QDialog
{
    Q_OBJECT

public:
    enum Page { FilePage = 0, CategoryPage = 1, SettingsPage = 2, FieldsPage = 3, ReadyPage = 4 };

    explicit frmImport(QWidget* owner = nullptr);

    // Opens the wizard modally over the owner.
    static void ShowImport(QWidget* owner);

    int CurrentPage() const;
    // The "Next >>" button, also while it reads "Finish"; what a person (or a test) presses.
    void Next();

    void reject() override;

private:
    QWidget* BuildPage(const QString& title, const QString& text, QWidget* content);
    QWidget* BuildFilePage();
    QWidget* BuildCategoryPage();
    QWidget* BuildSettingsPage();
    QWidget* BuildFieldsPage();
    QWidget* BuildReadyPage();
    void ChooseFile();
    bool CheckFilePage();
    bool BuildFieldList();
    void Assign(const QString& column);
    void RunImport();

    QStackedWidget* m_pages = nullptr;
    QPushButton* m_next = nullptr;
    QPushButton* m_cancel = nullptr;
    QLineEdit* m_fileName = nullptr;
    ctlCategorySelect* m_category = nullptr;
    QComboBox* m_delimiter = nullptr;
    QComboBox* m_qualifier = nullptr;
    QComboBox* m_encoding = nullptr;
    QLabel* m_encodingFound = nullptr;
    QCheckBox* m_header = nullptr;
    QListWidget* m_columns = nullptr;
    QTreeWidget* m_fields = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_count = nullptr;

    ImportPreview m_preview;
    QPointer<DelimitedImport> m_running; // while Finish runs the import
};
