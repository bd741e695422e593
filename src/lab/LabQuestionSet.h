// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "questions/SharedQuestionSet.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <memory>

class TeacherConnection;

// The lab's one question set. The server keeps the current set and subject (a teacher's import on
// any machine puts them there); each machine keeps the last one it fetched as its own "ques" and
// "subject", so a test starts from the store as on a machine of its own, and a machine that cannot
// reach the server goes on with its last copy. Every fetch runs on a worker thread; while one runs,
// a test starts on the copy already stored.
class LabQuestionSet final : public QObject, public SharedQuestionSet {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LabQuestionSet)

public:
    // conninfo: the machine's own login (the setting's connection).
    explicit LabQuestionSet(const QString& conninfo, QObject* parent = nullptr);
    ~LabQuestionSet() override;

    // How often the machine asks whether the set changed (the home screen asks too when shown).
    static constexpr int checkIntervalMs = 30000;
    // Another interval from now on (a test's, to see that a change arrives without the check).
    void setCheckInterval(std::chrono::milliseconds interval) { m_timer.start(interval); }

    // Starts a fetch; a set that differs from the stored copy replaces it. Asked for while one
    // runs (a teacher's import announced meanwhile), another follows it: the one under way may
    // have read the server before the import.
    void refresh() override;

    // A fetch runs (or follows the one that runs); refreshed() says when it ends.
    bool isFetching() const { return m_fetching; }

    // The teacher's connection from the admin prompt's login while the admin area is open;
    // nullptr when it closes.
    void setTeacher(std::shared_ptr<TeacherConnection> teacher) { m_teacher = std::move(teacher); }

    // The teacher's import: the set (as the stored JSON) and subject become the server's current
    // ones, over the teacher's connection. The caller then stores them here as well.
    QCoro::Task<Published> publish(QByteArray questions, QString subject) override;

Q_SIGNALS:
    // A fetch ended; stored: the server's set (or subject) replaced the stored copy.
    void refreshed(bool stored);

private:
    QCoro::Task<> fetch();

    const QString m_conninfo;
    QTimer m_timer;
    bool m_fetching = false;
    bool m_fetchAgain = false;
    quint64 m_imports = 0; // imports sent so far: a fetch begun before one must not undo it
    std::shared_ptr<TeacherConnection> m_teacher;
};
