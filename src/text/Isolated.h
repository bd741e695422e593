// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Outside text (a name, a subject, a question, an option, a path) shown among the program's own,
// isolated between FIRST STRONG ISOLATE and POP DIRECTIONAL ISOLATE: its direction is its own, and a
// direction override it holds (U+202E) ends with it instead of turning round what follows it. Both
// marks are invisible; the text stored is never changed, only what is shown.
inline QString isolated(const QString& text)
{
    return QChar(char16_t(0x2068)) + text + QChar(char16_t(0x2069));
}
