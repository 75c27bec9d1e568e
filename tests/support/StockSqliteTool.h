#pragma once
#include <QProcess>
#include <QStandardPaths>
#include <QString>

// The stock sqlite3 tool run on a catalog file, with the catalog's extension loaded or not; tests that use it
// define KESTROWAN_SQLITE_EXTENSION as the extension's path.
struct ToolRun {
    int exitCode = -1;
    QString out;
    QString err;
};

inline ToolRun StockTool(const QString& file, const QString& sql, bool withExtension)
{
    QProcess tool;
    tool.start(QStandardPaths::findExecutable(QStringLiteral("sqlite3")), {QStringLiteral("-bail"), file});
    if (withExtension)
        tool.write(QByteArray(".load ") + KESTROWAN_SQLITE_EXTENSION + '\n');
    tool.write(sql.toUtf8() + '\n');
    tool.closeWriteChannel();
    if (!tool.waitForFinished(30000))
        return {};
    return {tool.exitCode(), QString::fromUtf8(tool.readAllStandardOutput()).trimmed(),
            QString::fromUtf8(tool.readAllStandardError()).trimmed()};
}
