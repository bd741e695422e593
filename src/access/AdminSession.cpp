// SPDX-License-Identifier: GPL-3.0-or-later
#include "access/AdminSession.h"

#include <atomic>

namespace {

// The count of live sessions; being atomic keeps it exact even when sessions are made or destroyed
// on different threads.
std::atomic<int> s_open{0};

} // namespace

AdminSession::AdminSession()
{
    ++s_open;
}

AdminSession::~AdminSession()
{
    --s_open;
}

bool AdminSession::isOpen()
{
    return s_open.load() > 0;
}
