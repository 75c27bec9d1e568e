#include "../model/ModelFixture.h"

#include "app/frmMessage.h"
#include "controls/clsCommonDialog.h"
#include "exchange/frmExport.h"
#include "exchange/frmImport.h"
#include "model/ctlCategorySelect.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

// The import wizard and the export dialog worked as a person works them, answers to message boxes and file
// choosers queued in advance.
class TestFrmImportExport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_fx = std::make_unique<ModelFixture>();
        QVERIFY(m_fx->Setup());
        frmMessage::ShownMessagesForTesting().clear();
    }
    void cleanup()
    {
        frmMessage::PendingAnswersForTesting().clear();
        clsCommonDialog::PendingAnswersForTesting().clear();
        m_fx.reset();
    }

    void filePageChecksTheName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        QTest::newRow("too short") << "a"
                                   << "Please enter a file name in the text box above.";
        QTest::newRow("missing") << "missing.csv"
                                 << "The file name entered above does not exist.  Please choose a different file.";
        QTest::newRow("empty") << "empty.csv"
                               << "The file name entered above does not exist.  Please choose a different file.";
    }
    void filePageChecksTheName()
    {
        QFETCH(QString, name);
        QFETCH(QString, message);
        WriteFile("empty.csv", "");
        frmImport wizard;
        Child<QLineEdit>(wizard, "FileName")->setText(name.size() > 1 ? m_fx->path(name) : name);
        frmMessage::QueueAnswerForTesting(1);
        wizard.Next();
        QCOMPARE(wizard.CurrentPage(), int(frmImport::FilePage));
        QCOMPARE(frmMessage::ShownMessagesForTesting(), QStringList{message});
    }

    void wizardImportsWithTheAssignmentsMade()
    {
        const QString file =
            WriteFile("books.csv", "Book Title;Writer;Price\r\n'Dune';'Herbert';'9,5'\r\n'Emma';'Austen';'x'\r\n");
        frmImport wizard;
        clsCommonDialog::QueueAnswerForTesting(file);
        Child<QToolButton>(wizard, "OpenFile")->click();
        QCOMPARE(Child<QLineEdit>(wizard, "FileName")->text(), file);
        wizard.Next();
        auto* category = Child<ctlCategorySelect>(wizard, "Category");
        QVERIFY(category->findText("Relational") < 0);
        category->SetSelected(m_fx->books);
        wizard.Next();
        Child<QComboBox>(wizard, "Delimiter")->setCurrentText("Semicolon");
        Child<QComboBox>(wizard, "Qualifier")->setCurrentText("Single Quote");
        Child<QCheckBox>(wizard, "Header")->setChecked(true);
        wizard.Next();
        QCOMPARE(wizard.CurrentPage(), int(frmImport::FieldsPage));

        auto* fields = Child<QTreeWidget>(wizard, "Fields");
        QCOMPARE(Rows(fields), (QStringList{"Book Title|Dune|Title", "Writer|Herbert|Unassigned", "Price|9,5|Price"}));
        fields->setCurrentItem(fields->topLevelItem(1));
        auto* columns = Child<QListWidget>(wizard, "Columns");
        columns->setCurrentItem(columns->findItems("Author", Qt::MatchExactly).value(0));
        Child<QPushButton>(wizard, "Assign")->click();
        fields->setCurrentItem(fields->topLevelItem(2));
        Child<QPushButton>(wizard, "Unassign")->click();
        QCOMPARE(Rows(fields), (QStringList{"Book Title|Dune|Title", "Writer|Herbert|Author", "Price|9,5|Unassigned"}));

        wizard.Next();
        QCOMPARE(Child<QPushButton>(wizard, "Next")->text(), QString("&Finish"));
        frmMessage::QueueAnswerForTesting(1);
        wizard.Next();
        QCOMPARE(wizard.result(), int(QDialog::Accepted));
        QCOMPARE(frmMessage::ShownMessagesForTesting(), QStringList{"The data has been successfully imported."});
        QCOMPARE(m_fx->Value("SELECT COUNT(*) FROM [" + m_fx->books->DBName() +
                             "] WHERE [Author] IN ('Herbert', 'Austen') AND [Price] IS NULL"),
                 QString("2"));
    }

    void previewErrorsKeepTheWizardOnItsSettings()
    {
        const QString file = WriteFile("names.csv", "Title,Author\r\n");
        frmImport wizard;
        Child<QLineEdit>(wizard, "FileName")->setText(file);
        wizard.Next();
        wizard.Next();
        Child<QCheckBox>(wizard, "Header")->setChecked(true);
        frmMessage::QueueAnswerForTesting(1);
        wizard.Next();
        QCOMPARE(wizard.CurrentPage(), int(frmImport::SettingsPage));
        QVERIFY(frmMessage::ShownMessagesForTesting().value(0).contains("holds no data after its line of field names"));
        Child<QCheckBox>(wizard, "Header")->setChecked(false);
        wizard.Next();
        QCOMPARE(wizard.CurrentPage(), int(frmImport::FieldsPage));
        QCOMPARE(Rows(Child<QTreeWidget>(wizard, "Fields")),
                 (QStringList{"1|Title|Unassigned", "2|Author|Unassigned"}));
    }

    void exportDialogWritesTheTickedColumns()
    {
        m_fx->AddItem(m_fx->books, "[Title],[Year]", "'Dune', 1965");
        frmExport dialog;
        clsCommonDialog::QueueAnswerForTesting(m_fx->path("data.csv"));
        Child<QToolButton>(dialog, "OpenFile")->click();
        QCOMPARE(Child<QLineEdit>(dialog, "FileName")->text(), m_fx->path("data.txt"));
        QCOMPARE(clsCommonDialog::LastQuestionForTesting().DialogTitle, QString("Export File Name"));
        Child<ctlCategorySelect>(dialog, "Category")->SetSelected(m_fx->books);
        auto* fields = Child<QListWidget>(dialog, "Fields");
        QStringList names;
        for (int i = 0; i < fields->count(); ++i)
            names << fields->item(i)->text();
        QCOMPARE(names, (QStringList{"Title", "Author", "Year", "Price", "Bought", "Read", "Ratio", "Pages", "Notes",
                                     "Genre"}));
        fields->item(2)->setCheckState(Qt::Checked);
        fields->item(0)->setCheckState(Qt::Checked);
        Child<QCheckBox>(dialog, "Header")->setChecked(true);
        frmMessage::QueueAnswerForTesting(1);
        dialog.Export();
        QCOMPARE(frmMessage::ShownMessagesForTesting(), QStringList{"The data has been successfully exported."});
        QFile file(m_fx->path("data.txt"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("\"Title\",\"Year\"\r\n\"Dune\",\"1965\"\r\n"));
    }

    void aFailedExportSaysSoAndStaysOpen()
    {
        frmExport dialog;
        Child<QLineEdit>(dialog, "FileName")->setText(m_fx->path("no/folder/data.txt"));
        frmMessage::QueueAnswerForTesting(1);
        dialog.Export();
        QVERIFY(frmMessage::ShownMessagesForTesting().value(0).startsWith("The data could not be exported."));
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QVERIFY(Child<QPushButton>(dialog, "Export")->isEnabled());
    }

private:
    template <class T> static T* Child(QWidget& window, const char* name)
    {
        T* child = window.findChild<T*>(QLatin1String(name));
        if (!child)
            qFatal("no child %s", name);
        return child;
    }
    static QStringList Rows(QTreeWidget* fields)
    {
        QStringList rows;
        for (int i = 0; i < fields->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* row = fields->topLevelItem(i);
            rows << row->text(0) + "|" + row->text(1) + "|" + row->text(2);
        }
        return rows;
    }
    QString WriteFile(const QString& name, const QByteArray& bytes)
    {
        QFile file(m_fx->path(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qWarning("cannot write %s", qPrintable(name));
        return file.fileName();
    }

    std::unique_ptr<ModelFixture> m_fx;
};

QTEST_MAIN(TestFrmImportExport)
#include "tst_frmImportExport.moc"
