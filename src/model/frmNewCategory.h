#pragma once
#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class ctlPluginSelect;

// The "New Category Wizard": a category's name, its title column and icon, optionally a template to start from;
// the category is made on the last page, all at once.
class frmNewCategory : public QDialog
{
    Q_OBJECT

public:
    static constexpr int Pages = 4;

    explicit frmNewCategory(QWidget* owner = nullptr);

    int Page() const { return m_page; }
    // Checks the current page and goes on to the next; on the last page makes the category and closes.
    void NextClicked();
    // The new category's ID once it is made; 0 before.
    int CreatedCategory() const { return m_created; }

    QLineEdit* NameBox() const { return m_name; }
    QLineEdit* TitleBox() const { return m_title; }
    QCheckBox* UsePlugin() const { return m_usePlugin; }
    ctlPluginSelect* Plugins() const { return m_plugins; }
    QPushButton* NextButton() const { return m_next; }
    // The icon file chosen on the second page; empty for the default.
    QString IconPath() const { return m_iconPath; }
    void ChooseIcon();

private:
    bool CheckPage();
    void ShowPage(int page);
    bool CreateCategory();

    int m_page = 0;
    int m_created = 0;
    QStackedWidget* m_pages;
    QLabel* m_pageTitle;
    QLabel* m_pageInfo;
    QLineEdit* m_name;
    QLineEdit* m_title;
    QLabel* m_icon;
    QString m_iconPath;
    QCheckBox* m_usePlugin;
    ctlPluginSelect* m_plugins;
    QPushButton* m_next;
};
