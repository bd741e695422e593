// SPDX-License-Identifier: GPL-3.0-or-later
#include "lab/BurstCoalescer.h"

#include <QTimer>

namespace {

class QtBurstTimer final : public BurstTimer {
public:
    explicit QtBurstTimer(std::chrono::milliseconds length)
    {
        m_timer.setSingleShot(true);
        m_timer.setInterval(length);
        // The timer is the connection's context, so the lambda cannot outlive it; the check covers
        // a timeout before any start() set a callback.
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] {
            if (m_ended)
                m_ended();
        });
    }

    void start(std::function<void()> ended) override
    {
        m_ended = std::move(ended);
        m_timer.start();
    }

    bool isActive() const override { return m_timer.isActive(); }

private:
    QTimer m_timer;
    std::function<void()> m_ended;
};

} // namespace

BurstCoalescer::BurstCoalescer(std::chrono::milliseconds length, QObject* parent)
    : BurstCoalescer(std::make_unique<QtBurstTimer>(length), parent)
{}

BurstCoalescer::BurstCoalescer(std::unique_ptr<BurstTimer> timer, QObject* parent)
    : QObject(parent),
      m_timer(std::move(timer))
{}

BurstCoalescer::~BurstCoalescer() = default;

// Only an idle timer is started, so arrivals while it runs are absorbed. With a 500 ms length,
// arrivals at 0, 100 and 300 ms give one burstEnded at 500 ms; an arrival at 600 ms starts the
// next burst.
void BurstCoalescer::arrived()
{
    if (!m_timer->isActive())
        m_timer->start([this] { Q_EMIT burstEnded(); });
}
