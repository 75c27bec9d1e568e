#pragma once
#include "cli/CliUserInterface.h"
#include "platform/Database.h"

#include <QStringList>
#include <QTextStream>

#include <vector>

class Category;

// What a command gets: its arguments (the command name first), the two output streams and the user
// interface that reports to standard error.
struct CliContext {
    QStringList args;
    QTextStream& out;
    QTextStream& err;
    CliUserInterface& ui;
    Database::Clock clock;
    // Replaces the engine's message for a statement that was stopped (error 3059), which does not know why.
    QString stoppedMessage;

    // Prints the message on standard error and gives the failing exit code.
    int Fail(const QString& message);
    // Fail with an engine error: its number and message.
    int Fail(const DbError& error);
    // Opens the catalog as the program does (upgrade, settings row, password); false after saying why.
    // The reading commands open it ReadOnly, so that they leave the file exactly as it was.
    bool OpenCatalog(const QString& path, Database::OpenMode mode = Database::OpenMode::ReadWrite);
    // Prints the header and one tab-separated line per row; 1 when reading a row failed.
    int PrintRows(Recordset& rows, const QStringList& header);
};

class Category;
// A category of the open catalog by its ID or, failing that, by its name (letter case ignored); nullptr after
// saying that there is none.
Category* FindCategory(CliContext& c, const QString& text);

struct CliCommand {
    const char* name;
    int minimumArguments; // counting the command name
    int (*run)(CliContext&);
    const char* usage; // one or more lines for --help
};

// A category of the open catalog by its ID or, failing that, by its name (letter case ignored); nullptr after
// saying there is none.
Category* FindCategory(CliContext& c, const QString& text);

// The commands on files, schema and SQL.
const std::vector<CliCommand>& CatalogCommands();
// The commands on categories, columns, subjects and queries.
const std::vector<CliCommand>& ModelCommands();
// The delimited text import and export.
const std::vector<CliCommand>& ExchangeCommands();
// The commands that need no catalog: the Dewey decimal lookup.
const std::vector<CliCommand>& ToolCommands();
// The commands on category templates.
const std::vector<CliCommand>& TemplateCommands();
// Quick search and search and replace.
const std::vector<CliCommand>& SearchCommands();
