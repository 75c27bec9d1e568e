#include "cli/CliCommands.h"

#include "app/clsCatalog.h"
#include "cli/CliCommand.h"

namespace
{
QString Usage()
{
    QString text = QStringLiteral("Usage: kestrowan-cli COMMAND PATH [ARGUMENTS]\n\nCommands:\n");
    for (const auto* list : {&CatalogCommands(), &ModelCommands(), &ExchangeCommands(), &TemplateCommands(),
                             &SearchCommands(), &ToolCommands()})
        for (const CliCommand& command : *list)
            text += QStringLiteral("  ") +
                    QString::fromUtf8(command.usage).replace(QLatin1String("\n"), QLatin1String("\n  ")) +
                    QLatin1Char('\n');
    text += QStringLiteral("  --help                  this text\n\n"
                           "Options:\n"
                           "  --user NAME --password-stdin\n"
                           "                          open a password-protected catalog as NAME, with the password\n"
                           "                          on the first line of standard input\n");
    return text;
}

const CliCommand* Find(const QString& name)
{
    for (const auto* list : {&CatalogCommands(), &ModelCommands(), &ExchangeCommands(), &TemplateCommands(),
                             &SearchCommands(), &ToolCommands()})
        for (const CliCommand& command : *list)
            if (name == QLatin1String(command.name))
                return &command;
    return nullptr;
}
} // namespace

namespace
{
// Takes --user NAME and --password-stdin out of the arguments and hands them to the user interface; an
// error message when they are incomplete.
QString TakeCredentials(QStringList& arguments, QTextStream* in, CliUserInterface& ui)
{
    QString userName;
    bool hasUser = false, passwordOnInput = false;
    for (qsizetype i = 0; i < arguments.size();) {
        if (arguments[i] == QLatin1String("--user")) {
            if (i + 1 >= arguments.size())
                return QStringLiteral("--user needs a user name.");
            userName = arguments[i + 1];
            hasUser = true;
            arguments.remove(i, 2);
        } else if (arguments[i] == QLatin1String("--password-stdin")) {
            passwordOnInput = true;
            arguments.remove(i);
        } else {
            ++i;
        }
    }
    if (!hasUser && !passwordOnInput)
        return QString();
    if (!hasUser || !passwordOnInput || !in)
        return QStringLiteral("Give both --user NAME and --password-stdin, with the password on standard input.");
    // The line break that ends the typed or piped line is not part of the password.
    QString password = in->readLine();
    ui.SetCredentials(userName, password);
    return QString();
}
} // namespace

int RunCli(const QStringList& givenArguments, QTextStream& out, QTextStream& err, Database::Clock clock,
           QTextStream* in)
{
    CliUserInterface ui(err);
    SetUi(&ui);
    QStringList arguments = givenArguments;
    const QString credentialsError = TakeCredentials(arguments, in, ui);
    CliContext c{arguments, out, err, ui, std::move(clock), {}};
    int result = 0;
    const QString name = arguments.value(0);
    if (!credentialsError.isEmpty()) {
        result = c.Fail(credentialsError);
    } else if (name == QLatin1String("--help") || name == QLatin1String("-h") || name == QLatin1String("help")) {
        out << Usage();
        out.flush();
    } else if (const CliCommand* command = Find(name)) {
        if (arguments.size() < command->minimumArguments)
            result = c.Fail(QStringLiteral("Missing arguments for '%1'.\n\n%2").arg(name, Usage()));
        else
            result = command->run(c);
    } else {
        result = c.Fail(
            (name.isEmpty() ? QStringLiteral("No command given.") : QStringLiteral("Unknown command '%1'.").arg(name)) +
            QStringLiteral("\n\n") + Usage());
    }
    if (Catalog().Loaded())
        Catalog().SetLoaded(false);
    SetUi(nullptr);
    return result;
}
