// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Account.h"

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <pwd.h>
#include <unistd.h>
#endif

namespace Account {

QString name()
{
#ifdef Q_OS_WIN
    wchar_t buffer[257]; // UNLEN + 1
    DWORD size = DWORD(sizeof(buffer) / sizeof(buffer[0]));
    // On success size counts the terminating null, so size - 1 drops it; the size > 0 check keeps
    // that from wrapping.
    if (::GetUserNameW(buffer, &size) && size > 0)
        return QString::fromWCharArray(buffer, int(size - 1));
    return {};
#else
    if (const passwd* entry = ::getpwuid(::geteuid()))
        return QString::fromLocal8Bit(entry->pw_name);
    // An effective user without a password entry is named by its number.
    return QString::number(::geteuid());
#endif
}

} // namespace Account
