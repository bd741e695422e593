// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;

namespace PrivateFiles {

bool makeFolder(const QString& path)
{
    if (!QDir().mkpath(path))
        return false;
    restrict(path);
    return true;
}

bool createFile(const QString& path)
{
#ifdef Q_OS_UNIX
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::close(fd); // the umask can only narrow 0600
        return true;
    }
    return errno == EEXIST;
#else
    Q_UNUSED(path);
    return true;
#endif
}

void restrict(const QString& path)
{
#ifdef Q_OS_UNIX
    struct stat info {};
    const QByteArray name = QFile::encodeName(path);
    // lstat: a link is never followed to someone else's file.
    if (::lstat(name.constData(), &info) != 0 || S_ISLNK(info.st_mode))
        return;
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
    const QStringList own = folder.entryList({store.fileName() + u'*'}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : own)
        restrict(folder.filePath(name));
}

QString linkRefusal(const QString& path)
{
    if (!QFileInfo(path).isSymLink())
        return {};
    return u"%1 is a symbolic link; Tallyfern does not write through a link to another file. "
           "Choose another name."_s.arg(QDir::toNativeSeparators(path));
}

} // namespace PrivateFiles
