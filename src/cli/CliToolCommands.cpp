#include "cli/CliCommand.h"

#include "tools/DeweyTable.h"

namespace
{

int Dewey(CliContext& c)
{
    const QString number = c.args.value(1);
    const std::optional<QString> subject = DeweyTable().Lookup(number);
    if (!subject)
        return c.Fail(
            QStringLiteral("'%1' is not a Dewey decimal class number: give a number from 0 to 999.").arg(number));
    // The class and the division on lines of their own, so a script takes either without splitting names.
    const qsizetype colon = subject->indexOf(QLatin1String(": "));
    c.out << "Class\t" << subject->left(colon) << '\n';
    c.out << "Division\t" << (colon < 0 ? QString() : subject->mid(colon + 2)) << '\n';
    c.out.flush();
    return 0;
}

} // namespace

const std::vector<CliCommand>& ToolCommands()
{
    static const std::vector<CliCommand> commands = {
        {"dewey", 2, Dewey,
         "dewey NUMBER            the Dewey decimal class and division of a class number (tab-separated;\n"
         "                        the division is empty for numbers ending in 00 to 09)"},
    };
    return commands;
}
