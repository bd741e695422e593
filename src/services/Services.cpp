// SPDX-License-Identifier: GPL-3.0-or-later
#include "services/Services.h"

#include "access/AdminAuthority.h"

namespace {

// Value-initialized, so every pointer stays null until install() runs.
Services g_installed;

} // namespace

const Services& Services::current()
{
    return g_installed;
}

void Services::install(const Services& services)
{
    // A plain copy of the pointers; the services themselves stay owned elsewhere.
    g_installed = services;
    AdminAuthority::install(services.admin);
}
