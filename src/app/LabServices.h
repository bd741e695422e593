// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "lab/LabMachineStates.h"
#include "lab/LabQuestionSet.h"
#include "lab/LabSession.h"
#include "services/Services.h"

// What a lab's session gives the screens: the teacher's authority, the hand-in's progress, the
// lab's question set and the machines' states; Services{} without a session. The program installs
// it once (Services::install), as do the tests that run a lab machine.
inline Services servicesOf(LabSession* lab)
{
    if (!lab)
        return {};
    return {lab->adminAuthority(), lab, lab->questionSet(), lab->machineStates()};
}
