// The subject view's tests share this: the catalog every test starts from (made once), one test's program around
// a copy of it, and the mouse as a person uses it on the tree.
#pragma once
#include "CatalogFixture.h"

#include "app/GuiUserInterface.h"
#include "app/frmMain.h"
#include "model/Category.h"
#include "model/Subject.h"
#include "storage/modDBCreation.h"
#include "storage/modDBOperations.h"
#include "tree/ctlSubjectView.h"

#include <QFile>
#include <QLineEdit>
#include <QMimeData>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

class SubjectViewFixture
{
public:
    // The catalog every test starts from, made once:
    //   Books:   Art, Fiction > (Crime > Noir, Sci-fi), history, Orphan (its parent row does not exist),
    //            Wanted (a query subject); items in most subjects and at the root
    //   Novels:  a sub category of Books
    //   Secret:  hidden, with one subject; Poems: a sub category of Secret
    //   Music:   Jazz > Bebop, Classical, Rock
    //   People, Relational (built in); relational links filed under Books subjects
    struct Layout {
        QString file;
        QHash<QString, QString> subject; // name -> [Tree].[ID]
        QHash<QString, int> category;    // name -> [Categories].[ID]
    };

    static Layout& Made()
    {
        static Layout layout;
        return layout;
    }

    static inline const QString DragFormat = QStringLiteral("application/x-kestrowan-subject");

    // Makes the catalog; a failure fails the test program's start.
    static void MakeCatalog();

    // One test's program: its own copy of the catalog opened in a main window, as the program runs it.
    struct Session {
        CatalogFixture fx;
        std::unique_ptr<frmMain> window;
        std::unique_ptr<GuiUserInterface> gui;
        ctlSubjectView* view = nullptr;

        bool Open()
        {
            const QString copy = fx.path(QStringLiteral("test.kst"));
            if (!QFile::copy(Made().file, copy))
                return false;
            QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
            window = std::make_unique<frmMain>();
            gui = std::make_unique<GuiUserInterface>(window.get());
            SetUi(gui.get());
            view = window->SubjectView();
            window->show();
            if (!QTest::qWaitForWindowExposed(window.get()))
                return false;
            Catalog().OpenCatalog(clsFile(copy));
            return Catalog().Loaded();
        }
        ~Session()
        {
            Catalog().SetLoaded(false);
            SetUi(&fx.ui);
            window.reset();
        }
        Database& db() { return *Catalog().database(); }
        QString Value(const QString& sql) { return modDBOperations::QueryValue(&db(), sql); }
        qint64 Count(const QString& sql) { return modDBOperations::QueryCount(sql, &db()); }
    };

    static QString Id(const QString& name) { return Made().subject.value(name); }
    static QString Key(const QString& name) { return Id(name) + QLatin1Char('A'); }
    static QString Table(const QString& name) { return QStringLiteral("ktbl%1").arg(Made().category.value(name)); }

    static QPoint Center(ctlSubjectView* view, const QString& key);
    static void Click(ctlSubjectView* view, const QString& key, Qt::MouseButton button = Qt::LeftButton);
    static QStringList Texts(ctlSubjectView* view, const QStringList& keys);
    static QLineEdit* Editor(ctlSubjectView* view);
    static bool Editing(ctlSubjectView* view);
    static bool Drag(ctlSubjectView* view, const QString& draggedKey, const QString& targetKey);
};

inline void SubjectViewFixture::MakeCatalog()
{
    static QTemporaryDir dir;
    CatalogFixture fx;
    QVERIFY(fx.OpenNew(QStringLiteral("build.kst")));
    Layout& made = Made();
    Database& db = fx.db();
    const auto addCategory = [&](const QString& name) -> Category* {
        const Result<int> id = modDBCreation::CreateCategory(db, name, QStringLiteral("Title"), Category::Ordinary);
        if (!id)
            return nullptr;
        made.category.insert(name, *id);
        return Catalog().categories().Add(*id, &db);
    };
    const auto addSubject = [&](Category* category, const QString& name, const QString& parent = QString()) {
        const Result<qint64> id =
            Subject::Create(*category, name, parent.isEmpty() ? QString() : made.subject.value(parent));
        QVERIFY2(id.ok(), qPrintable(name));
        made.subject.insert(name, QString::number(*id));
    };
    const auto run = [&](const QString& sql) { QVERIFY2(db.Execute(sql).ok(), qPrintable(sql)); };
    for (const auto& category : Catalog().categories())
        made.category.insert(category->Name(), category->ID());
    QVERIFY(made.category.contains("People") && made.category.contains("Relational"));

    Category* books = addCategory("Books");
    Category* novels = addCategory("Novels");
    Category* secret = addCategory("Secret");
    Category* poems = addCategory("Poems");
    Category* music = addCategory("Music");
    QVERIFY(books && novels && secret && poems && music);
    addSubject(books, "Fiction");
    addSubject(books, "Crime", "Fiction");
    addSubject(books, "Noir", "Crime");
    addSubject(books, "Sci-fi", "Fiction");
    addSubject(books, "history");
    addSubject(books, "Art");
    addSubject(books, "Orphan");
    addSubject(books, "Wanted");
    addSubject(secret, "Hidden Subject");
    // A subject moved below its sibling while the tree still owes a sort must take no other sibling along.
    addSubject(music, "Jazz");
    addSubject(music, "Bebop", "Jazz");
    addSubject(music, "Classical");
    addSubject(music, "Rock");
    addSubject(Catalog().categories().Item(made.category.value("Relational")), "Links");
    run("UPDATE [Tree] SET [ParentID] = 99999 WHERE [ID] = " + made.subject.value("Orphan"));
    run("UPDATE [Tree] SET [Type] = 1 WHERE [ID] = " + made.subject.value("Wanted"));
    run(QStringLiteral("UPDATE [Categories] SET [Parent] = %1 WHERE [ID] = %2").arg(books->ID()).arg(novels->ID()));
    run(QStringLiteral("UPDATE [Categories] SET [Parent] = %1 WHERE [ID] = %2").arg(secret->ID()).arg(poems->ID()));
    run(QStringLiteral("UPDATE [Categories] SET [Hidden] = True WHERE [ID] = %1").arg(secret->ID()));

    // Items: two in Fiction, one in each of Crime, Noir, Sci-fi and Art, one at the root.
    const QList<std::pair<const char*, QString>> items = {{"Dune", made.subject.value("Fiction")},
                                                          {"Emma", made.subject.value("Fiction")},
                                                          {"Big Sleep", made.subject.value("Crime")},
                                                          {"Dark Passage", made.subject.value("Noir")},
                                                          {"Solaris", made.subject.value("Sci-fi")},
                                                          {"Gombrich", made.subject.value("Art")},
                                                          {"Loose", "0"}};
    for (const auto& [title, tree] : items)
        run(QStringLiteral("INSERT INTO [%1] ([Title],[TreeID]) VALUES ('%2', %3)").arg(books->DBName(), title, tree));
    // Links to Books items, filed by the linked item's subject.
    const QString relational = QStringLiteral("ktbl%1").arg(made.category.value("Relational"));
    for (const char* filedUnder : {"Crime", "Noir", "Art"})
        run(QStringLiteral("INSERT INTO [%1] ([Title],[TreeID],[Category],[RecordID],[RecordTreeID]) VALUES "
                           "('link', 0, '%2', 1, %3)")
                .arg(relational)
                .arg(books->ID())
                .arg(made.subject.value(filedUnder)));
    Catalog().SetLoaded(false);
    made.file = dir.filePath("layout.kst");
    QVERIFY(QFile::copy(fx.path("build.kst"), made.file));
}

inline QPoint SubjectViewFixture::Center(ctlSubjectView* view, const QString& key)
{
    QTreeWidgetItem* node = view->Node(key);
    if (!node)
        return {};
    for (QTreeWidgetItem* up = node->parent(); up; up = up->parent())
        up->setExpanded(true);
    view->Tree()->scrollToItem(node);
    return view->Tree()->visualItemRect(node).center();
}

inline void SubjectViewFixture::Click(ctlSubjectView* view, const QString& key, Qt::MouseButton button)
{
    const QPoint at = Center(view, key);
    QVERIFY2(!at.isNull(), qPrintable(key));
    QTest::mouseClick(view->Tree()->viewport(), button, Qt::NoModifier, at);
}

inline QStringList SubjectViewFixture::Texts(ctlSubjectView* view, const QStringList& keys)
{
    QStringList texts;
    for (const QString& key : keys)
        texts << view->NodeText(key);
    return texts;
}

inline QLineEdit* SubjectViewFixture::Editor(ctlSubjectView* view)
{
    return view->Tree()->findChild<QLineEdit*>(QStringLiteral("NodeEditor"));
}

// Whether an editor is open on the highlighted node; Enter commits it on the next turn of the event loop.
inline bool SubjectViewFixture::Editing(ctlSubjectView* view)
{
    return view->Tree()->indexWidget(view->Tree()->currentIndex()) != nullptr;
}

// A drag of draggedKey's node that enters the tree, moves over targetKey's node and drops there. True when
// the tree offered to take the drop.
inline bool SubjectViewFixture::Drag(ctlSubjectView* view, const QString& draggedKey, const QString& targetKey)
{
    QWidget* viewport = view->Tree()->viewport();
    const QPoint from = Center(view, draggedKey);
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, from);
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, from);
    const QPoint at = Center(view, targetKey);
    QMimeData data;
    data.setData(DragFormat, draggedKey.toUtf8());
    QDragEnterEvent enter(from, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &enter);
    QDragMoveEvent move(at, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &move);
    const bool offered = move.isAccepted() && move.dropAction() == Qt::MoveAction;
    QDropEvent drop(QPointF(at), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &drop);
    return offered;
}
