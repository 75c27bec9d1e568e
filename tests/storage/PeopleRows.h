#pragma once
#include "platform/Database.h"

#include <QString>
#include <QTest>

// Opens a catalog file and adds people named "Person 1", "Person 2", ... with notes of the given length (a letter
// repeated), in one transaction; returns the opened catalog for what the test does next, or none on failure.
inline std::unique_ptr<Database> AddPeopleRows(const QString& path, int count, int notesLength)
{
    Result<std::unique_ptr<Database>> db = Database::Open(path);
    if (!db || !db.value()->BeginTrans().ok())
        return nullptr;
    for (int i = 1; i <= count; ++i)
        if (!db.value()->Execute(QString("INSERT INTO [ktbl2] ([Name],[Notes]) VALUES ('Person %1','%2')")
                                     .arg(i)
                                     .arg(QString(notesLength, QChar('a' + i % 26)))))
            return nullptr;
    if (!db.value()->CommitTrans().ok())
        return nullptr;
    return std::move(db.value());
}
