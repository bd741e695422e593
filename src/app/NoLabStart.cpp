// SPDX-License-Identifier: GPL-3.0-or-later
// The lab's start in a build without the lab (TALLYFERN_LAB=OFF): a machine of its own. Where the
// system-wide setting names a server all the same, the program refuses to start: keeping the results
// on this machine would keep them from the lab.
#include "app/LabStart.h"
#include "lab/LabSetting.h"

#include <cstdio>

using namespace Qt::StringLiterals;

namespace LabStart {

Started start(PreferenceStore*)
{
    const LabSetting setting = LabSetting::read();
    if (!setting.isSet())
        return {};
    return {nullptr,
            {},
            u"Tallyfern cannot keep the results for the server.\n\nThis computer hands its results in to the lab "
            "server %1\n\nthis Tallyfern is built without the lab (TALLYFERN_LAB=OFF)"_s.arg(setting.connection)};
}

int checkServer()
{
    std::fputs("tallyfern: --check-server: the lab server is not built into this program (TALLYFERN_LAB=OFF)\n",
               stderr);
    return 1;
}

} // namespace LabStart
