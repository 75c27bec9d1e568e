#include "app/GuiUserInterface.h"
#include "app/clsCatalog.h"
#include "app/frmMain.h"
#include "app/modFileAssociation.h"

#include <QApplication>
#include <QFileInfo>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kestrowan"));
    QApplication::setOrganizationName(QStringLiteral("Kestrowan"));
    QApplication::setDesktopFileName(QStringLiteral("kestrowan"));

    modFileAssociation::RegisterFileType(QStringLiteral(".kst"));
    frmMain main;
    GuiUserInterface ui(&main);
    SetUi(&ui);
    main.show();
    QCoreApplication::processEvents();

    // The whole command line is one path, as the desktop hands over an unquoted file name.
    const QString path = modFileAssociation::StartupPathFromArguments(QCoreApplication::arguments());
    // Anything there is opened, so that a folder or a damaged file is reported rather than passed over; the
    // open dialog then offers another.
    if (!path.isEmpty() && QFileInfo::exists(path))
        Catalog().OpenCatalog(clsFile(path));
    if (!Catalog().Loaded())
        main.ShowOpenDialog();

    const int result = QApplication::exec();
    SetUi(nullptr);
    return result;
}
