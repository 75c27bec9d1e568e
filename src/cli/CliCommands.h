#pragma once
#include "platform/Database.h"

#include <QStringList>
#include <QTextStream>

// Runs one kestrowan-cli command (arguments without the program name). Returns the exit code: 0 on
// success, 1 with a message on standard error otherwise.
// The clock times `sql --timeout`; tests give their own. `--user NAME` and `--password-stdin`, anywhere in the
// arguments, open a password-protected catalog; the password is the first line read from in.
int RunCli(const QStringList& arguments, QTextStream& out, QTextStream& err, Database::Clock clock = {},
           QTextStream* in = nullptr);
