#include "platform/CatalogLock.h"

#include "platform/DbError.h"

#include <QFile>
#include <QHash>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace
{
using FileKey = std::pair<quint64, quint64>; // device, inode

// The locks this process holds, by file. Weak: a lock goes when its last connection lets go of it.
QHash<FileKey, std::weak_ptr<CatalogLock>>& HeldLocks()
{
    static QHash<FileKey, std::weak_ptr<CatalogLock>> held;
    return held;
}
} // namespace

CatalogLock::CatalogLock(int fd, quint64 device, quint64 inode) : m_fd(fd), m_device(device), m_inode(inode) {}

CatalogLock::~CatalogLock()
{
    const FileKey key{m_device, m_inode};
    if (auto found = HeldLocks().find(key); found != HeldLocks().end() && found->expired())
        HeldLocks().erase(found);
    if (m_fd >= 0)
        ::close(m_fd); // drops the lock
}

Result<std::shared_ptr<CatalogLock>> CatalogLock::Acquire(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat status {
    };
    if (::stat(name.constData(), &status) == 0)
        if (std::shared_ptr<CatalogLock> shared = HeldLocks().value({status.st_dev, status.st_ino}).lock())
            return shared;
    // Only this process's own connections could hold fcntl locks on the file here, and it has none: the
    // descriptor may be closed again on every way out below.
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return DbError{
            DbErrorNumber::CannotOpenFile,
            QStringLiteral("The file '%1' cannot be opened: %2").arg(path, QString::fromLocal8Bit(strerror(errno)))};
    if (::fstat(fd, &status) != 0) {
        ::close(fd);
        return DbError{DbErrorNumber::CannotOpenFile, QStringLiteral("The file '%1' cannot be opened.").arg(path)};
    }
    // NFS emulates flock with a byte-range lock on the whole file, which would then collide with SQLite's own
    // locks on it: there the lock holds nothing, and SQLite's locks alone keep writes apart, as before. So it
    // does on a file system without advisory locks.
    constexpr decltype(statfs::f_type) NfsMagic = 0x6969;
    struct statfs volume {
    };
    if (::fstatfs(fd, &volume) != 0 || volume.f_type != NfsMagic) {
        int rc;
        do
            rc = ::flock(fd, LOCK_EX | LOCK_NB);
        while (rc != 0 && errno == EINTR);
        if (rc != 0 && errno == EWOULDBLOCK) {
            ::close(fd);
            return DbError{3045, QStringLiteral("The file '%1' is in use by another program.").arg(path)};
        }
    }
    // The descriptor stays open even when it holds nothing: the next connection shares it instead of opening and
    // closing the file again.
    std::shared_ptr<CatalogLock> lock(new CatalogLock(fd, status.st_dev, status.st_ino));
    HeldLocks().insert({status.st_dev, status.st_ino}, lock);
    return lock;
}
