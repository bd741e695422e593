// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

#include <chrono>
#include <functional>
#include <memory>

// The wait a burst lasts: started once, it calls back once when it ends.
class BurstTimer {
public:
    virtual ~BurstTimer() = default;
    virtual void start(std::function<void()> ended) = 0;
    virtual bool isActive() const = 0;
};

// Turns arrivals into one burstEnded per burst: the first arrival starts the timer, the arrivals
// before it ends go with it, and the first arrival after it starts the next burst.
class BurstCoalescer final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BurstCoalescer)

public:
    // A burst of `length` on a Qt timer of this thread.
    explicit BurstCoalescer(std::chrono::milliseconds length, QObject* parent = nullptr);
    // A burst of the given timer's (a test's, ended by hand).
    explicit BurstCoalescer(std::unique_ptr<BurstTimer> timer, QObject* parent = nullptr);
    ~BurstCoalescer() override;

    void arrived();

Q_SIGNALS:
    void burstEnded();

private:
    std::unique_ptr<BurstTimer> m_timer;
};
