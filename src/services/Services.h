// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class AdminAuthority;
class HandInProgress;
class MachineStates;
class SharedQuestionSet;

// The features a machine may have beyond its own store, each behind an interface of a floor below:
// the screens take them from here, and what a feature is null for they simply do not show or do.
// The program fills it once at its start (app/main.cpp, from a lab's session when a server is set);
// without one every member is null, and the machine is one of its own.
struct Services {
    AdminAuthority* admin = nullptr;          // who decides the admin password; null: this store
    HandInProgress* handIn = nullptr;         // the records on their way elsewhere
    SharedQuestionSet* questionSet = nullptr; // the question set shared with other machines
    MachineStates* machines = nullptr;        // the states of the machines handing in with this one

    // The installed services; all null until install() is called.
    static const Services& current();
    // From now on (nothing is owned; each must outlive its installation): also makes `admin` the
    // AdminAuthority (access/), whose seam the prompt reads. Services{} gives back the defaults.
    static void install(const Services& services);
};
