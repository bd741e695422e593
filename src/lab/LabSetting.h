// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The machine's pointer to a lab server, set by IT in the system-wide settings a student account
// cannot change: /etc/xdg/Tallyfern/Tallyfern.conf on Linux (the first folder of XDG_CONFIG_DIRS),
// HKEY_LOCAL_MACHINE\Software\Tallyfern\Tallyfern on Windows, and before it Group Policy's own key,
// HKEY_LOCAL_MACHINE\Software\Policies\Tallyfern\Tallyfern, when that names a server:
//     [Server]
//     connection=service=tallyfern-lab      a libpq service name or connection string
//     teacher=ms_rahman                     the teacher's login role
// Never a password: libpq takes those from pg_service.conf and .pgpass, or a client certificate.
// On Windows a backslash in connection is a path's (sslrootcert=C:\ProgramData\School\ca.crt), and
// connection holds it escaped for libpq.
struct LabSetting {
    QString connection;
    QString teacher;

    bool isSet() const { return !connection.trimmed().isEmpty(); }

    // Without a setting, connection is empty and the program keeps to its own file.
    static LabSetting read();
};
