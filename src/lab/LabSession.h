// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "attempts/HandInProgress.h"
#include "lab/LabSetting.h"

#include <memory>

class AdminAuthority;
class HandInSender;
class LabAdminAuthority;
class LabMachineStates;
class LabQuestionSet;
class PgConnection;
class PreferenceStore;
class ServerAttempts;

// A lab machine's run: the system-wide setting, the store's outbox and its sender. The program
// makes one when a server is set (main.cpp) and gives the screens its parts through their
// interfaces (services/Services), and none otherwise: then every screen behaves exactly as on a
// machine of its own. While it runs, every record the store writes is marked in its outbox in the
// same transaction (PreferenceStore::setHandingIn), and the sender hands it in; as the hand-in's
// progress, the session counts the records that wait.
class LabSession final : public HandInProgress {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LabSession)

public:
    ~LabSession() override;

    // A started session when the setting names a server; nullptr without a setting, or with the
    // reason in *error when the records an earlier version left waiting beside the store cannot
    // be moved into its outbox (EarlierQueue). The store must outlive the session.
    static std::unique_ptr<LabSession> start(const LabSetting& setting, PreferenceStore* store, QString* error);

    const LabSetting& setting() const { return m_setting; }

    // The lab's question set: fetched from the server, kept in the store.
    LabQuestionSet* questionSet() const { return m_questionSet; }
    // The admin password is the teacher's on the server: the authority to install (AdminAuthority).
    AdminAuthority* adminAuthority() const;
    // Every machine's state, readable while the teacher is logged in.
    LabMachineStates* machineStates() const { return m_machineStates; }

    // The teacher's connection from the admin prompt's login, while the admin area is open
    // (nullptr when it closes): the import goes to the server over it, and the results page and
    // the Dashboard read every machine's records from the server (AttemptLog's source).
    void setTeacher(std::shared_ptr<PgConnection> teacher);
    // The server's records while the teacher is logged in, else nullptr.
    ServerAttempts* serverAttempts() const { return m_serverAttempts.get(); }

    // Records that wait to be handed in.
    int waiting() const override { return m_waiting; }
    HandInSender* sender() const { return m_sender; }

    // This machine's name, as the Dashboard shows it.
    static QString hostName();

private:
    explicit LabSession(const LabSetting& setting);
    void setWaiting(int count);

    LabSetting m_setting;
    PreferenceStore* m_store = nullptr;
    HandInSender* m_sender = nullptr;
    LabQuestionSet* m_questionSet = nullptr;
    LabMachineStates* m_machineStates = nullptr;
    std::unique_ptr<ServerAttempts> m_serverAttempts;
    std::unique_ptr<LabAdminAuthority> m_admin;
    int m_waiting = 0;
};
