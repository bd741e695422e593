// SPDX-License-Identifier: GPL-3.0-or-later
#include "lab/LabSetting.h"

#include <QSettings>

using namespace Qt::StringLiterals;

namespace {

LabSetting readFrom(const QSettings& settings)
{
    LabSetting setting;
    setting.connection = settings.value(u"Server/connection"_s).toString().trimmed();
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
