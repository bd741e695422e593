// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Stand-ins for the features a machine may have (services/Services), for the screens' tests: each
// does what the test tells it and records what the screen asked of it. Header-only.

#include "access/AdminAuthority.h"
#include "attempts/HandInProgress.h"
#include "attempts/MachineStates.h"
#include "questions/SharedQuestionSet.h"
#include "services/Services.h"

#include <QCoro/QCoroFuture>
#include <QFuture>
#include <QList>
#include <QPromise>

#include <utility>

// A hand-in whose count of waiting records the test sets.
class FakeHandIn final : public HandInProgress {
public:
    int waiting() const override { return m_waiting; }
    void setWaiting(int count)
    {
        m_waiting = count;
        Q_EMIT waitingChanged(count);
    }

private:
    int m_waiting = 0;
};

// A shared question set that counts its refreshes, keeps what it was asked to publish and answers
// with `answer`; with `holding`, each publish waits until release().
class FakeSharedSet final : public SharedQuestionSet {
public:
    FakeSharedSet() { m_gate.start(); }
    void refresh() override { ++refreshes; }
    QCoro::Task<Published> publish(QByteArray questions, QString subject) override
    {
        published.append({std::move(questions), std::move(subject)});
        if (holding)
            co_await m_gate.future();
        co_return Published(answer); // a copy: QCoro moves from a co_returned lvalue
    }
    void release() { m_gate.finish(); }

    Published answer{true, {}};
    bool holding = false;
    int refreshes = 0;
    QList<std::pair<QByteArray, QString>> published; // the questions' JSON and the subject
private:
    QPromise<void> m_gate;
};

// Machine states the test sets, counting the reads.
class FakeMachineStates final : public MachineStates {
public:
    bool isReadable() const override { return readable; }
    QCoro::Task<std::optional<QList<MachineState>>> read(QString* error) override
    {
        ++reads;
        *error = failure;
        if (!failure.isEmpty())
            co_return std::nullopt;
        co_return std::optional<QList<MachineState>>(states); // a copy, as above
    }

    bool readable = true;
    QList<MachineState> states;
    QString failure; // not empty: the reads fail with it
    int reads = 0;
};

// An admin password kept elsewhere: no prompt opens, none is made here.
class ElsewhereKeptAuthority final : public AdminAuthority {
public:
    QCoro::Task<std::optional<Prompt>> openPrompt() override { co_return std::nullopt; }
    QCoro::Task<Login> logIn(Prompt, QString, AdminLogin::Wait) override { co_return Login{}; }
    QCoro::Task<PasswordChangeResult> changePassword(QString, QString) override
    {
        co_return PasswordChangeResult::NotStored;
    }
    bool isPasswordMadeHere() const override { return false; }
};

// Installs `services` for its own lifetime; the machine-of-its-own defaults come back after it.
class ServicesInstalled {
public:
    explicit ServicesInstalled(const Services& services) { Services::install(services); }
    ~ServicesInstalled() { Services::install({}); }
    Q_DISABLE_COPY_MOVE(ServicesInstalled)
};
