// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFile>
#include <QString>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

// The permission bits of a file or folder (not following a link), or -1 when it is missing.
inline int modeOf(const QString& path)
{
#ifdef Q_OS_UNIX
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    return int(info.st_mode & 07777);
#else
    Q_UNUSED(path);
    return -1;
#endif
}

// Sets the permission bits; false where it fails (or on a system without them).
inline bool setModeOf(const QString& path, int mode)
{
#ifdef Q_OS_UNIX
    return ::chmod(QFile::encodeName(path).constData(), mode_t(mode)) == 0;
#else
    Q_UNUSED(path);
    Q_UNUSED(mode);
    return false;
#endif
}

// Sets the process's umask for as long as it lives.
class UmaskScope final {
public:
    explicit UmaskScope(int mask)
    {
#ifdef Q_OS_UNIX
        m_old = ::umask(mode_t(mask));
#else
        Q_UNUSED(mask);
#endif
    }
    ~UmaskScope()
    {
#ifdef Q_OS_UNIX
        ::umask(m_old);
#endif
    }
    UmaskScope(const UmaskScope&) = delete;
    UmaskScope& operator=(const UmaskScope&) = delete;

private:
#ifdef Q_OS_UNIX
    mode_t m_old = 022;
#endif
};
