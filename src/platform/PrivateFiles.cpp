// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <filesystem>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;

namespace {

// Creates `path`, 0600, only when nothing (not even a link) is there.
bool createNew(const QString& path)
{
#ifdef Q_OS_UNIX
    // With O_CREAT, O_EXCL refuses any existing entry, including a symbolic link, even a dangling
    // one. The mode 0600 applies only to a file created here.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    ::close(fd); // the umask can only narrow 0600
    return true;
#else
    QFile file(path);
    // NewOnly fails when the path exists.
    return file.open(QIODevice::WriteOnly | QIODevice::NewOnly);
#endif
}

} // namespace

namespace PrivateFiles {

bool makeFolder(const QString& path)
{
    // Checked before mkpath, so a folder that was already there keeps its mode. Only the leaf is
    // narrowed, not the parents made on the way.
    const bool existed = QFileInfo::exists(path);
    if (!QDir().mkpath(path))
        return false;
    if (!existed)
        restrict(path);
    return true;
}

bool createFile(const QString& path)
{
    // Also true when something already exists at the path, whatever it is.
    return createNew(path) || QFileInfo::exists(path);
}

void restrict(const QString& path)
{
#ifdef Q_OS_UNIX
    struct stat info {};
    const QByteArray name = QFile::encodeName(path);
    // lstat: a link is never followed to someone else's file.
    if (::lstat(name.constData(), &info) != 0 || S_ISLNK(info.st_mode))
        return;
    // Keeps the owner's bits only. The 07777 comparison also drops setuid, setgid and sticky bits:
    // 0755 becomes 0700 and 0444 becomes 0400, while 0700 is left alone.
    const mode_t narrowed = info.st_mode & S_IRWXU;
    if ((info.st_mode & 07777) != narrowed)
        ::chmod(name.constData(), narrowed);
#else
    Q_UNUSED(path);
#endif
}

void restrictStoreFolder(const QString& storeFile)
{
    const QFileInfo store(storeFile);
    restrict(store.absolutePath());
    const QDir folder = store.absoluteDir();
    // The pattern catches the store and any file whose name extends it, such as its -wal and -shm
    // files.
    const QStringList own = folder.entryList({store.fileName() + u'*'}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : own)
        restrict(folder.filePath(name));
}

QString createBeside(const QString& target)
{
    const QFileInfo info(target);
    // Each try draws a new random name. After ten names that already exist, the empty string is
    // returned.
    for (int attempt = 0; attempt < 10; ++attempt) {
        const QString part = info.absolutePath() + u"/."_s + info.fileName() + u'.' +
                             QUuid::createUuid().toString(QUuid::Id128).left(8) + u".part"_s;
        if (createNew(part))
            return part;
    }
    return {};
}

bool renameOver(const QString& from, const QString& to, QString* error)
{
    std::error_code code;
    // UTF-16 paths keep non-ASCII names intact on every platform. The error code receives the
    // failure instead of an exception.
    std::filesystem::rename(std::filesystem::path(from.toStdU16String()), std::filesystem::path(to.toStdU16String()),
                            code);
    if (code && error)
        *error = QString::fromLocal8Bit(code.message());
    return !code;
}

QString linkRefusal(const QString& path)
{
    if (!QFileInfo(path).isSymLink())
        return {};
    return u"%1 is a symbolic link; Tallyfern does not write through a link to another file. "
           "Choose another name."_s.arg(QDir::toNativeSeparators(path));
}

} // namespace PrivateFiles
