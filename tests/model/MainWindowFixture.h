#pragma once
#include "ModelFixture.h"

#include "app/GuiUserInterface.h"
#include "app/frmMain.h"
#include "app/frmMessage.h"
#include "model/Categories.h"

#include <QtTest>

#include <memory>

// The model fixture's catalog opened in the program's main window, with the GUI's message boxes (answered
// from frmMessage's queue). Make subjects and items with the model fixture first, then call Show.
class MainWindowFixture : public ModelFixture
{
public:
    ~MainWindowFixture()
    {
        Catalog().SetLoaded(false);
        SetUi(&ui);
        window.reset();
        gui.reset();
    }

    bool Show()
    {
        frmMessage::PendingAnswersForTesting().clear();
        frmMessage::ShownMessagesForTesting().clear();
        window = std::make_unique<frmMain>();
        gui = std::make_unique<GuiUserInterface>(window.get());
        SetUi(gui.get());
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get()))
            return false;
        Catalog().OpenCatalog(clsFile(path(QStringLiteral("test.kst"))));
        if (!Catalog().Loaded())
            return false;
        // Opening made new category objects.
        for (const auto& category : Catalog().categories())
            if (category->Name() == QLatin1String("Books"))
                books = category.get();
        return true;
    }

    std::unique_ptr<frmMain> window;
    std::unique_ptr<GuiUserInterface> gui;
};
