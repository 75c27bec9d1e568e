#include "ModelFixture.h"

#include "app/frmMessage.h"
#include "exchange/CategoryTemplate.h"
#include "exchange/ctlPluginSelect.h"
#include "model/frmNewCategory.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

// The new-category wizard: its page checks and messages, and the category it makes, checked in the file.
class TestFrmNewCategory : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_fx = std::make_unique<ModelFixture>();
        QVERIFY(m_fx->Setup());
        QVERIFY(QDir(m_fx->dir.path()).mkdir("templates"));
        QVERIFY(m_fx->NewSubject(m_fx->books, "Novels") != QString());
        QVERIFY(m_fx->books->Export(m_fx->path("templates/Books.kpf")).ok());
        CategoryTemplate::SetFoldersForTesting({m_fx->path("templates")});
        frmMessage::PendingAnswersForTesting().clear();
        frmMessage::ShownMessagesForTesting().clear();
    }
    void cleanup()
    {
        CategoryTemplate::SetFoldersForTesting({});
        m_fx.reset();
    }

    void pagesAreCheckedInTurn()
    {
        frmNewCategory wizard;
        QStringList& shown = frmMessage::ShownMessagesForTesting();
        const auto next = [&wizard, &shown](int answers = 1) {
            for (int i = 0; i < answers; ++i)
                frmMessage::QueueAnswerForTesting(1);
            shown.clear();
            wizard.NextClicked();
            return shown.value(0);
        };
        QCOMPARE(next(), QString("Please enter a value for the category's name."));
        wizard.NameBox()->setText("BOOKS");
        QCOMPARE(next(), QString("A category with this name already exists."));
        wizard.NameBox()->setText("Shelf");
        QCOMPARE(next(), QString());
        QCOMPARE(wizard.Page(), 1);
        QCOMPARE(next(), QString("Please enter a value for the title column's name."));
        QCOMPARE(wizard.Page(), 1);
        wizard.TitleBox()->setText("Name");
        QCOMPARE(next(), QString());
        QCOMPARE(wizard.Plugins()->PluginList().size(), 1); // filled on leaving the title page
        wizard.UsePlugin()->setChecked(true);
        QCOMPARE(next(), QString("Please choose a category or uncheck the checkbox."));
        QCOMPARE(wizard.Page(), 2);
        wizard.Plugins()->SetSelectedItem(1);
        QCOMPARE(next(), QString());
        QCOMPARE(wizard.Page(), 3);
        QCOMPARE(wizard.NextButton()->text(), QString("Finish"));
        QCOMPARE(m_fx->Count("SELECT COUNT(*) FROM [Categories] WHERE [Name] = 'Shelf'"), 0); // nothing yet

        QCOMPARE(next(), QString());
        QCOMPARE(wizard.result(), int(QDialog::Accepted));
        const QString id = QString::number(wizard.CreatedCategory());
        QCOMPARE(m_fx->Value("SELECT [Name] & '|' & [TitleColumn] FROM [Categories] WHERE [ID] = " + id),
                 QString("Shelf|Name"));
        QVERIFY(Catalog().categories().Item(id.toInt())->Columns().Item("Genre"));
        QVERIFY(!Catalog().categories().Item(id.toInt())->Columns().Item("Title"));
        QCOMPARE(m_fx->Column("SELECT [Subject] FROM [Tree] WHERE [CID] = " + id), QStringList{"Novels"});
    }

    void withoutTemplateOrIconTheCategoryStartsEmpty()
    {
        frmNewCategory wizard;
        wizard.NameBox()->setText("Shelf");
        wizard.NextClicked();
        wizard.TitleBox()->setText("Label");
        for (int i = 0; i < 3; ++i)
            wizard.NextClicked();
        QVERIFY(frmMessage::ShownMessagesForTesting().isEmpty());
        Category* shelf = Catalog().categories().Item(wizard.CreatedCategory());
        QVERIFY(shelf);
        QCOMPARE(shelf->EditableColumns().Count(), 1);
        QCOMPARE(shelf->StoredIcon().value(), QByteArray());
        QCOMPARE(m_fx->Count("SELECT COUNT(*) FROM [Tree] WHERE [CID] = " + QString::number(shelf->ID())), 0);
    }

private:
    std::unique_ptr<ModelFixture> m_fx;
};

QTEST_MAIN(TestFrmNewCategory)
#include "tst_frmNewCategory.moc"
