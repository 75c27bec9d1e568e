#pragma once
#include "platform/Result.h"

#include <QString>

// Replacing a file so that a crash at any moment leaves the old file or the new one under its name, never
// half of one: the new file is written beside the old under a unique hidden name, made durable, then renamed
// over it in one step.
namespace SafeFile
{

// The file a path names, following symbolic links, so the link stays a link and the file it points to is the
// one replaced; the path itself when nothing is there yet.
QString Resolved(const QString& path);
// Makes an empty file beside target named ".<target's name>.<purpose>-XXXXXX" (six random letters or digits),
// readable and writable by its owner only.
Result<QString> CreateBeside(const QString& target, const QString& purpose);
// The purpose of a compaction's working copy of a catalog, which opening the catalog removes too.
inline QString CompactionPurpose()
{
    return QStringLiteral("compact");
}
// Removes what an interrupted run for the same target and purpose left behind: only files of that pattern
// (and their SQLite journals).
void RemoveLeftovers(const QString& target, const QString& purpose);
// Refuses a file or folder that is read-only, with a message naming it; what cannot be written is left as it is.
DbError RefuseReadOnly(const QString& file);
// Gives file the permission bits of model, and its owner where the system allows.
DbError CopyPermissions(const QString& model, const QString& file);
// Gives a file made by CreateBeside the permissions any new file of the user gets.
DbError GiveNewFilePermissions(const QString& file);
// Forces the file's content to the disk.
DbError Sync(const QString& file);
// Renames from over to in one step, then makes the rename durable.
DbError Replace(const QString& from, const QString& to);
// The same, but refuses (FileExists) when to exists, even if it appears meanwhile.
DbError MoveNoReplace(const QString& from, const QString& to);
// A second name for file (a hard link, or a copy where links are not supported); refuses an existing name.
DbError KeepAs(const QString& file, const QString& name);

} // namespace SafeFile
