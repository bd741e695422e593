// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class QWidget;

// Has a screen reader say text now, on behalf of widget (which must be visible): an announcement
// where Qt has them (6.8), an alert before.
void announce(QWidget* widget, const QString& text);
