// SPDX-License-Identifier: GPL-3.0-or-later
#include "lab/LabSetting.h"

#include <QSettings>

using namespace Qt::StringLiterals;

LabSetting LabSetting::read()
{
    // The system scope alone: a user's own settings file must not point the machine elsewhere.
    QSettings settings(QSettings::SystemScope, u"Tallyfern"_s, u"Tallyfern"_s);
    settings.setFallbacksEnabled(false);
    LabSetting setting;
    setting.connection = settings.value(u"Server/connection"_s).toString().trimmed();
    setting.teacher = settings.value(u"Server/teacher"_s).toString().trimmed();
    return setting;
}
