#pragma once
#include "platform/Result.h"

#include <QString>

#include <memory>

// Keeps other programs from writing a catalog this program has open for writing: an advisory lock (flock) on
// the catalog file itself, held from opening to closing. The kernel drops it when the program ends, a crash
// included, so it never outlives its holder, and no file is left beside the catalog. SQLite's own locks are
// of another kind (fcntl) and are not touched, so the stock sqlite3 tool and read-only readers work as before.
//
// Connections of this process to the same file share one lock: the program may open its own catalog twice
// (compaction, checks). The lock's descriptor stays open until the last of them has closed, because closing
// any descriptor of a file drops every fcntl lock the process holds on it, SQLite's included.
class CatalogLock
{
public:
    ~CatalogLock();
    CatalogLock(const CatalogLock&) = delete;
    CatalogLock& operator=(const CatalogLock&) = delete;

    // The lock on the file at path; error 3045 when another program holds it. On NFS, and on a file system
    // without such locks, the lock holds nothing rather than refuse the file.
    static Result<std::shared_ptr<CatalogLock>> Acquire(const QString& path);

private:
    CatalogLock(int fd, quint64 device, quint64 inode);

    int m_fd = -1;
    quint64 m_device = 0;
    quint64 m_inode = 0;
};
