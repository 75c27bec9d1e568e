#include "cli/CliCommands.h"

#include <QCoreApplication>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Kestrowan"));
    // As the program names itself, so that both find the user's own template folder in the same place.
    QCoreApplication::setOrganizationName(QStringLiteral("Kestrowan"));
    QTextStream out(stdout);
    QTextStream err(stderr);
    QTextStream in(stdin);
    return RunCli(app.arguments().mid(1), out, err, {}, &in);
}
