// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLabel>
#include <QString>

// What the results page and the Dashboard say on their note while the records' source (a lab's
// server) cannot be read; `error` empty hides it.
inline void showSourceError(QLabel* note, const QString& error)
{
    using namespace Qt::StringLiterals;
    note->setText(error.isEmpty() ? QString()
                                  : u"The results could not be read from the school's server: %1"_s.arg(error));
    note->setVisible(!error.isEmpty());
}
