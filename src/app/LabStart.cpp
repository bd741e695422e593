// SPDX-License-Identifier: GPL-3.0-or-later
// The lab's start in a build with the lab.
#include "app/LabStart.h"
#include "app/LabServices.h"
#include "lab/EarlierQueue.h"
#include "lab/LabSession.h"
#include "lab/ServerCheck.h"
#include "store/PreferenceStore.h"

using namespace Qt::StringLiterals;

namespace LabStart {

// Reads the system-wide lab setting and tries to start a lab session on the store. A failed start
// refuses the program only when the setting names a server. The refusal then carries the path
// beside the store's file and the reason.
Started start(PreferenceStore* store)
{
    const LabSetting setting = LabSetting::read();
    QString error;
    std::unique_ptr<LabSession> lab = LabSession::start(setting, store, &error);
    if (!lab && setting.isSet())
        return {nullptr,
                {},
                u"Tallyfern cannot keep the results for the server.\n\n%1\n\n%2"_s.arg(
                    EarlierQueue::pathBeside(store->filePath()), error)};
    // Taken before the session is moved into the result; with no session this is Services{}.
    const Services services = servicesOf(lab.get());
    return {std::move(lab), services, {}};
}

int checkServer()
{
    return ServerCheck::run();
}

} // namespace LabStart
