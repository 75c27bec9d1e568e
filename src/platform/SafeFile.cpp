#include "platform/SafeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace SafeFile
{
namespace
{
QByteArray Native(const QString& path)
{
    return QFile::encodeName(path);
}

DbError SystemError(const QString& what)
{
    return {errno == EEXIST ? DbErrorNumber::FileExists : DbErrorNumber::Io,
            QStringLiteral("%1: %2").arg(what, QString::fromLocal8Bit(std::strerror(errno)))};
}

QString LeftoverPrefix(const QFileInfo& target, const QString& purpose)
{
    return QStringLiteral(".%1.%2-").arg(target.fileName(), purpose);
}

DbError SyncPath(const QString& path, int flags)
{
    const int fd = ::open(Native(path).constData(), O_RDONLY | O_CLOEXEC | flags);
    if (fd < 0)
        return SystemError(QStringLiteral("'%1' could not be opened to be written to the disk").arg(path));
    const bool synced = ::fsync(fd) == 0;
    DbError error;
    if (!synced)
        error = SystemError(QStringLiteral("'%1' could not be written to the disk").arg(path));
    ::close(fd);
    return error;
}

DbError SyncFolderOf(const QString& file)
{
    return SyncPath(QFileInfo(file).absolutePath(), O_DIRECTORY);
}

bool HasWriteBits(const QFileInfo& info)
{
    // Checked by the bits as well as by access(), which lets a superuser write anything: a file someone
    // made read-only stays untouched whoever runs the program.
    return info.isWritable() && (info.permissions() & QFileDevice::WriteOwner);
}
} // namespace

QString Resolved(const QString& path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? QFileInfo(path).absoluteFilePath() : canonical;
}

Result<QString> CreateBeside(const QString& target, const QString& purpose)
{
    const QFileInfo info(target);
    QTemporaryFile file(info.absoluteDir().filePath(LeftoverPrefix(info, purpose) + QStringLiteral("XXXXXX")));
    file.setAutoRemove(false);
    if (!file.open())
        return DbError{DbErrorNumber::Io, QStringLiteral("A working file could not be made in the folder '%1': %2")
                                              .arg(QDir::toNativeSeparators(info.absolutePath()), file.errorString())};
    return file.fileName();
}

void RemoveLeftovers(const QString& target, const QString& purpose)
{
    const QFileInfo info(target);
    const QRegularExpression pattern(
        QStringLiteral("^%1[A-Za-z0-9]{6}(-journal)?$").arg(QRegularExpression::escape(LeftoverPrefix(info, purpose))));
    QDir folder = info.absoluteDir();
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System))
        if (pattern.match(name).hasMatch())
            // A leftover that cannot be removed does no harm: the next run makes a new unique name.
            static_cast<void>(folder.remove(name));
}

DbError RefuseReadOnly(const QString& file)
{
    const QFileInfo info(file);
    if (info.exists() && !HasWriteBits(info))
        return {DbErrorNumber::ReadOnly,
                QStringLiteral("The file '%1' is read-only; it has been left as it is.").arg(file)};
    const QFileInfo folder(info.absolutePath());
    if (!HasWriteBits(folder))
        return {DbErrorNumber::ReadOnly,
                QStringLiteral("The folder '%1' is read-only, so the file '%2' cannot be replaced there; it has been "
                               "left as it is.")
                    .arg(folder.filePath(), file)};
    return {};
}

DbError CopyPermissions(const QString& model, const QString& file)
{
    struct stat st {
    };
    if (::stat(Native(model).constData(), &st) != 0)
        return SystemError(QStringLiteral("The permissions of '%1' could not be read").arg(model));
    if (::chmod(Native(file).constData(), st.st_mode & 07777) != 0)
        return SystemError(QStringLiteral("The permissions of '%1' could not be set").arg(file));
    // Only a superuser may give a file away; anyone else keeps the file as their own.
    static_cast<void>(::chown(Native(file).constData(), st.st_uid, st.st_gid));
    return {};
}

DbError GiveNewFilePermissions(const QString& file)
{
    const mode_t mask = ::umask(0); // umask can only be read by setting it
    ::umask(mask);
    // As SQLite makes a new database file: read and write for the owner, read for the others, less the umask.
    if (::chmod(Native(file).constData(), 0644 & ~mask) != 0)
        return SystemError(QStringLiteral("The permissions of '%1' could not be set").arg(file));
    return {};
}

DbError Sync(const QString& file)
{
    return SyncPath(file, 0);
}

DbError Replace(const QString& from, const QString& to)
{
    if (std::rename(Native(from).constData(), Native(to).constData()) != 0)
        return SystemError(QStringLiteral("'%1' could not be replaced").arg(to));
    return SyncFolderOf(to);
}

DbError MoveNoReplace(const QString& from, const QString& to)
{
    if (::renameat2(AT_FDCWD, Native(from).constData(), AT_FDCWD, Native(to).constData(), RENAME_NOREPLACE) != 0) {
        if (errno != EINVAL && errno != ENOSYS)
            return SystemError(QStringLiteral("'%1' could not be made").arg(to));
        // A file system without the no-replace rename: a new link is refused as well when the name exists.
        if (::link(Native(from).constData(), Native(to).constData()) != 0)
            return SystemError(QStringLiteral("'%1' could not be made").arg(to));
        static_cast<void>(::unlink(Native(from).constData())); // a second name left over does no harm
    }
    return SyncFolderOf(to);
}

DbError KeepAs(const QString& file, const QString& name)
{
    if (::link(Native(file).constData(), Native(name).constData()) != 0) {
        if (errno == EEXIST || !QFile::copy(file, name))
            return SystemError(QStringLiteral("'%1' could not be kept as '%2'").arg(file, name));
        if (DbError error = Sync(name); !error.ok())
            return error;
    }
    return SyncFolderOf(name);
}

} // namespace SafeFile
