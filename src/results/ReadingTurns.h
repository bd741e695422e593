// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <utility>

// One reading at a time: a reading asked for while one runs follows it, once however often it was
// asked for meanwhile (a burst of new records costs one more reading, not one each).
class ReadingTurns final {
public:
    // True when a reading may start now; otherwise it is noted to follow the one that runs.
    bool start()
    {
        if (m_running) {
            m_again = true;
            return false;
        }
        m_running = true;
        return true;
    }

    // The reading that ran has ended; true when another was asked for meanwhile: it starts now.
    bool end()
    {
        m_running = false;
        return std::exchange(m_again, false);
    }

    bool running() const { return m_running; }

private:
    bool m_running = false;
    bool m_again = false;
};
