// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "services/Services.h"

#include <QObject>
#include <QString>

#include <memory>

class PreferenceStore;

// The lab's part of the program's start, in two versions that the build chooses between:
// LabStart.cpp with src/lab/, NoLabStart.cpp without it (TALLYFERN_LAB=OFF). main.cpp is the same
// for both.
namespace LabStart {

// What the start leaves for the window's run.
struct Started {
    std::unique_ptr<QObject> session; // the lab's session, kept until the window is gone; none on a machine of its own
    Services services;                // what the screens take from it; Services{} without one
    // Why the program must not start, as refuseToStart shows it (a title, then the file and its
    // reason, each a paragraph); empty when it may start.
    QString refusal;
};

// A lab machine (the system-wide setting names the school's server) starts its session here.
// The store must outlive the session.
Started start(PreferenceStore* store);

// --check-server's answer and exit status. Needs a QCoreApplication.
int checkServer();

} // namespace LabStart
