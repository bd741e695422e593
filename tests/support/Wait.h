// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Waits for a condition, never for time: each returns as soon as its condition holds, and gives up
// only at a ceiling far above what the condition takes on a quiet machine (a password check, a
// server's answer, a worker's result), so that a loaded two-core machine still meets it. Qt Test's
// own defaults (5 s for QTRY_*, qWaitFor and QSignalSpy::wait) are too short for that.

#include <QSignalSpy>
#include <QTest>

namespace TestWait {

inline constexpr int ceilingMs = 60000;

// true once `condition` holds; false when it still does not at the ceiling.
template <class Condition> bool until(Condition condition, int ceiling = ceilingMs)
{
    return QTest::qWaitFor(condition, ceiling);
}

// true once `spy` has recorded at least `count` signals in all.
inline bool forSignals(const QSignalSpy& spy, qsizetype count = 1)
{
    return until([&] { return spy.count() >= count; });
}

} // namespace TestWait

#define WAIT_VERIFY(expr) QTRY_VERIFY_WITH_TIMEOUT(expr, TestWait::ceilingMs)
#define WAIT_VERIFY2(expr, messageExpression) QTRY_VERIFY2_WITH_TIMEOUT(expr, messageExpression, TestWait::ceilingMs)
#define WAIT_COMPARE(actual, expected) QTRY_COMPARE_WITH_TIMEOUT(actual, expected, TestWait::ceilingMs)
