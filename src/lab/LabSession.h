// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "lab/HandInQueue.h"
#include "lab/HandInRecord.h"
#include "lab/LabSetting.h"

#include <QObject>

#include <memory>

class HandInSender;
class LabAdminAuthority;
class LabQuestionSet;
class PgConnection;
class ServerAttempts;

// A lab machine's run: the system-wide setting, the queue beside the store and its sender. The
// program makes one when a server is set (main.cpp), and none otherwise: then every screen
// behaves exactly as on a machine of its own.
class LabSession final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LabSession)

public:
    ~LabSession() override;

    // A started session when the setting names a server; nullptr without a setting, or with the
    // reason in *error when the queue's file cannot be opened.
    static std::unique_ptr<LabSession> start(const LabSetting& setting, const QString& storeFilePath, QString* error);

    // The session of this run, or nullptr on a machine of its own. While one is set, the admin
    // password is the teacher's on the server (AdminAuthority).
    static LabSession* current();
    static void setCurrent(LabSession* session);

    const LabSetting& setting() const { return m_setting; }

    // Puts this version of the record in the queue (on disk when it returns true) and has the
    // sender hand it in.
    bool handIn(const HandInRecord& record);
    // The lab's question set: fetched from the server, kept in the store.
    LabQuestionSet* questionSet() const { return m_questionSet; }

    // The teacher's connection from the admin prompt's login, while the admin area is open
    // (nullptr when it closes): the import goes to the server over it, and the results page and
    // the Dashboard read every machine's records from the server (AttemptLog's source).
    void setTeacher(std::shared_ptr<PgConnection> teacher);
    // The server's records while the teacher is logged in, else nullptr.
    ServerAttempts* serverAttempts() const { return m_serverAttempts.get(); }

    // Records that wait to be handed in.
    int waiting() const { return m_waiting; }

    // This machine's name and the account's, as records carry them.
    static QString hostName();
    static QString accountName();

Q_SIGNALS:
    void waitingChanged(int count);

private:
    explicit LabSession(const LabSetting& setting);
    void setWaiting(int count);

    LabSetting m_setting;
    HandInQueue m_queue;
    HandInSender* m_sender = nullptr;
    LabQuestionSet* m_questionSet = nullptr;
    std::unique_ptr<ServerAttempts> m_serverAttempts;
    std::unique_ptr<LabAdminAuthority> m_admin;
    int m_waiting = 0;
};
