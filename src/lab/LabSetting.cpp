// SPDX-License-Identifier: GPL-3.0-or-later
#include "lab/LabSetting.h"

#include <QSettings>

using namespace Qt::StringLiterals;

namespace {

#ifdef Q_OS_WIN
// IT writes Windows paths as Windows has them (sslrootcert=C:\ProgramData\School\ca.crt), and libpq
// reads a backslash in a connection string as an escape (that one as C:ProgramDataSchoolca.crt): in the
// setting a backslash is always itself, so each goes to libpq doubled, quoted values too. A URI
// (postgresql://…) carries its paths percent-encoded and goes as it is.
QString keepBackslashes(const QString& connection)
{
    if (connection.startsWith(u"postgresql://"_s) || connection.startsWith(u"postgres://"_s))
        return connection;
    QString escaped = connection;
    return escaped.replace(u'\\', u"\\\\"_s);
}
#else
QString keepBackslashes(const QString& connection)
{
    return connection;
}
#endif

LabSetting readFrom(const QSettings& settings)
{
    LabSetting setting;
    setting.connection = keepBackslashes(settings.value(u"Server/connection"_s).toString().trimmed());
    setting.teacher = settings.value(u"Server/teacher"_s).toString().trimmed();
    return setting;
}

} // namespace

LabSetting LabSetting::read()
{
#ifdef Q_OS_WIN
    // Group Policy's own key first: where it names a server, both values come from it.
    const LabSetting policy =
        readFrom(QSettings(u"HKEY_LOCAL_MACHINE\\Software\\Policies\\Tallyfern\\Tallyfern"_s, QSettings::NativeFormat));
    if (policy.isSet())
        return policy;
#endif
    // The system scope alone: a user's own settings file must not point the machine elsewhere.
    QSettings settings(QSettings::SystemScope, u"Tallyfern"_s, u"Tallyfern"_s);
    settings.setFallbacksEnabled(false);
    return readFrom(settings);
}
