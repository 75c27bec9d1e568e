#include "../controls/GridDriver.h"
#include "../model/MainWindowFixture.h"

#include "controls/IconLibrary.h"
#include "items/ctlItemView.h"
#include "model/ctlQueryBuilder.h"
#include "tree/ctlSubjectView.h"
#include "tree/frmSubjectProperties.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <functional>

// The subject properties dialog in the program's main window: what it shows, what OK and Cancel keep, and a
// subject turned into a query subject and back, checked in the catalog file, the tree and the item view.
class TestFrmSubjectProperties : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<MainWindowFixture> m_fx;
    QString m_fiction, m_crime;

    ctlSubjectView& Tree() { return *m_fx->window->SubjectView(); }
    QString TreeValue(const QString& field, const QString& id)
    {
        return m_fx->Value("SELECT [" + field + "] FROM [Tree] WHERE [ID] = " + id);
    }

    // Opens the dialog through the tree's menu for the subject, lets act work in it, then closes it with the
    // button named.
    void RunDialog(const QString& id, const std::function<void(frmSubjectProperties&)>& act, const QString& button)
    {
        Tree().SetSelected(id);
        bool seen = false;
        QTimer::singleShot(0, this, [&] {
            auto* dialog = qobject_cast<frmSubjectProperties*>(QApplication::activeModalWidget());
            if (!dialog) {
                if (QWidget* other = QApplication::activeModalWidget())
                    other->close();
                return;
            }
            seen = true;
            act(*dialog);
            dialog->findChild<QPushButton*>(button)->click();
        });
        Tree().MenuEntry("Properties")->trigger();
        QVERIFY(seen);
    }

    // The titles of the items the view's statement finds.
    QStringList Titles(const ctlItemView& items)
    {
        const QString source = items.RecordSource();
        return m_fx->Column("SELECT [Title]" + source.mid(source.indexOf(" FROM ")) + " ORDER BY [Title]");
    }

private Q_SLOTS:
    void init()
    {
        m_fx = std::make_unique<MainWindowFixture>();
        QVERIFY(m_fx->Setup());
        m_fiction = m_fx->NewSubject(m_fx->books, "Fiction");
        m_crime = m_fx->NewSubject(m_fx->books, "Crime", m_fiction);
        QVERIFY(m_fx->books->SetSingleDisplay("Book").ok());
        for (const auto& [title, tree] : {std::pair{"Dune", m_fiction}, std::pair{"Emma", m_fiction},
                                          std::pair{"Big Sleep", m_crime}, std::pair{"Loose", QString("0")}})
            QVERIFY(m_fx->AddItem(m_fx->books, "[Title],[Author],[TreeID]",
                                  QStringLiteral("'%1', 'Anon', %2").arg(title, tree)));
        QVERIFY(m_fx->db().Execute("UPDATE [Tree] SET [Notes] = 'Owner''s shelf' WHERE [ID] = " + m_fiction).ok());

        QVERIFY(m_fx->Show());
    }
    void cleanup()
    {
        m_fx.reset();
        QCOMPARE(frmMessage::PendingAnswersForTesting().size(), 0);
    }

    void showsTheSubjectsFacts()
    {
        frmSubjectProperties dialog;
        dialog.Load(Tree(), m_fiction);
        QCOMPARE(dialog.windowTitle(), QString("Subject Properties"));
        QCOMPARE(dialog.NameBox()->text(), QString("Fiction"));
        QCOMPARE(dialog.TypeLabel()->text(), QString("Book Subject"));
        QCOMPARE(dialog.LocationLabel()->text(), QString("Books"));
        // Only the items filed directly under the subject count.
        QCOMPARE(dialog.SizeLabel()->text(), QString("2 Item(s)"));
        QCOMPARE(dialog.NotesBox()->toPlainText(), QString("Owner's shelf"));
        QVERIFY(!dialog.QueryBox()->isChecked());
        QVERIFY(!dialog.Builder()->isEnabled());

        frmSubjectProperties nested;
        nested.Load(Tree(), m_crime);
        QCOMPARE(nested.LocationLabel()->text(), QString("Fiction"));
        QCOMPARE(nested.SizeLabel()->text(), QString("1 Item(s)"));
        QCOMPARE(nested.NotesBox()->toPlainText(), QString());
    }

    void okAndCancelKeepNameAndNotes_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("notes");
        QTest::addColumn<QString>("storedName");
        QTest::addColumn<QString>("storedNotes");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("OK keeps both, quotes intact") << "OK"
                                                      << "Novels"
                                                      << "It's 'mine'"
                                                      << "Novels"
                                                      << "It's 'mine'" << QStringList();
        QTest::newRow("Cancel drops both") << "Cancel"
                                           << "Novels"
                                           << "Other"
                                           << "Fiction"
                                           << "Owner's shelf" << QStringList();
        QTest::newRow("an empty name keeps the old one") << "OK"
                                                         << ""
                                                         << ""
                                                         << "Fiction"
                                                         << "" << QStringList();
        QTest::newRow("an invalid name is refused")
            << "OK"
            << "a.b"
            << "Kept"
            << "Fiction"
            << "Kept"
            << QStringList{"'a.b' is an invalid subject because of either a single quote or exclamation mark in "
                           "the name."};
    }
    void okAndCancelKeepNameAndNotes()
    {
        QFETCH(QString, button);
        QFETCH(QString, name);
        QFETCH(QString, notes);
        QFETCH(QString, storedName);
        QFETCH(QString, storedNotes);
        QFETCH(QStringList, messages);
        for (int i = 0; i < messages.size(); ++i)
            frmMessage::QueueAnswerForTesting(1);
        RunDialog(
            m_fiction,
            [&](frmSubjectProperties& dialog) {
                dialog.NameBox()->selectAll();
                if (name.isEmpty())
                    QTest::keyClick(dialog.NameBox(), Qt::Key_Delete);
                else
                    QTest::keyClicks(dialog.NameBox(), name);
                dialog.NotesBox()->setPlainText(notes);
            },
            button);
        QCOMPARE(TreeValue("Subject", m_fiction), storedName);
        QCOMPARE(TreeValue("Notes", m_fiction), storedNotes);
        QCOMPARE(Tree().NodeText(m_fiction + "A"), storedName);
        QCOMPARE(frmMessage::ShownMessagesForTesting(), messages);
    }

    void subjectBecomesAQueryAndBack()
    {
        const QString node = m_fiction + "A";
        const QString plainImage = Tree().NodeImage(node);
        RunDialog(
            m_fiction,
            [&](frmSubjectProperties& dialog) {
                dialog.Tabs()->setCurrentIndex(1);
                dialog.QueryBox()->click();
                // The switch is written at once.
                QCOMPARE(TreeValue("Type", m_fiction), QString("1"));
                QVERIFY(dialog.Builder()->isEnabled());
                QVERIFY(QTest::qWaitForWindowActive(&dialog));
                dialog.Builder()->Grid()->setFocus();
                GridDriver driver(*dialog.Builder()->Grid());
                driver.Enter(ctlDataGrid::NewRow, ctlQueryBuilder::ValueField, "Sleep");
                driver.Enter(ctlDataGrid::NewRow, ctlQueryBuilder::ValueField, "Emm");
            },
            "OK");
        QCOMPARE(TreeValue("Criteria", m_fiction),
                 QString("Field\nTitle\tCondition\n1\tValue\nSleep\rField\nTitle\tCondition\n1\tValue\nEmm"));
        QCOMPARE(Tree().NodeImage(node), QString("Magnify"));
        QCOMPARE(m_fx->window->HeaderPicture().toImage(), IconLibrary::Pixmap("Magnify").toImage());
        // The item view shows the query's items, from any subject.
        ctlItemView& items = *m_fx->window->ItemView();
        QCOMPARE(items.ViewType(), int(ctlItemView::QueryResults));
        QCOMPARE(items.subject()->ID(), m_fiction);
        QCOMPARE(Titles(items), (QStringList{"Big Sleep", "Emma"}));

        // Unticked, it is a plain subject again even though the dialog was cancelled.
        RunDialog(
            m_fiction,
            [&](frmSubjectProperties& dialog) {
                QVERIFY(dialog.QueryBox()->isChecked());
                QCOMPARE(dialog.Builder()->Grid()->RowCount(), 2);
                dialog.QueryBox()->click();
                QCOMPARE(dialog.Builder()->Grid()->RowCount(), 0);
            },
            "Cancel");
        QCOMPARE(TreeValue("Type", m_fiction), QString("0"));
        QCOMPARE(TreeValue("Criteria", m_fiction), QString());
        QCOMPARE(Tree().NodeImage(node), plainImage);
        QCOMPARE(m_fx->window->HeaderPicture().toImage(), IconLibrary::Pixmap(plainImage).toImage());
        QCOMPARE(items.ViewType(), int(ctlItemView::SubjectItems));
        QCOMPARE(Titles(items), (QStringList{"Dune", "Emma"}));
        QVERIFY(frmMessage::ShownMessagesForTesting().isEmpty());
    }
};

QTEST_MAIN(TestFrmSubjectProperties)
#include "tst_frmSubjectProperties.moc"
