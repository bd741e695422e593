// SPDX-License-Identifier: GPL-3.0-or-later
// Stands in for tallyfern.exe in the MinGW check of the Windows packaging.
int main()
{
    return 0;
}
