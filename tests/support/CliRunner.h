#pragma once
#include "cli/CliCommands.h"

#include <QIODevice>
#include <QString>
#include <QStringList>
#include <QTextStream>

// Runs one kestrowan-cli command in-process and keeps what it printed.
struct CliRun {
    int code = 0;
    QString out;
    QString err;
};

// input is what standard input holds.
inline CliRun RunCliCommand(const QStringList& args, Database::Clock clock = {}, QString input = {})
{
    CliRun run;
    QTextStream outStream(&run.out), errStream(&run.err), inStream(&input, QIODevice::ReadOnly);
    run.code = RunCli(args, outStream, errStream, std::move(clock), &inStream);
    outStream.flush();
    errStream.flush();
    return run;
}
