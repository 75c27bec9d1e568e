#pragma once
#include "platform/Database.h"

#include <QStringList>
#include <QTextStream>

// Runs one kestrowan-cli command (arguments without the program name). Returns the exit code: 0 on
// success, 1 with a message on standard error otherwise.
// The clock times `sql --timeout`; tests give their own.
int RunCli(const QStringList& arguments, QTextStream& out, QTextStream& err, Database::Clock clock = {});
