#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# tallyfern.exe --check-server under Wine against the lab tests' server (tests/lab/test-server.sh
# started with "windows": TLS on 127.0.0.1, the test CA in STATE_DIR/ca), named as IT names it: the
# machine's registry setting, and a service in the system-wide pg_service.conf of the prefix
# (C:\Program Files\Common Files\postgresql, where this libpq looks), with its paths written as
# Windows writes them. The account's own service file and PG* variables point elsewhere meanwhile,
# and are ignored. The profile folder's name, beyond the ANSI code page, is printed as it is: to a
# pipe in UTF-8, and to a console (tests/windows/console_readback.cpp, which reads the console's
# cells back) as UTF-16, the same lines either way.
#   check_server.sh STATE_DIR TALLYFERN_EXE CONSOLE_READBACK_EXE
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
state=$(cd "$1" && pwd)
program=$2
readback=$3
: "${WINEPREFIX:?WINEPREFIX is not set: scripts/windows-test makes one}"
account=$(<"$WINEPREFIX/tallyfern-user")

windows_path() { local path=$1; echo "Z:${path//\//\\}"; }
port=$(sed -n 's/^port=//p' "$state/pg_service.conf" | head -n 1)
ca=$(windows_path "$state/ca/school.crt")
other_ca=$(windows_path "$state/ca/other.crt")
passfile=$(windows_path "$state/pgpass")
system_folder="$WINEPREFIX/drive_c/Program Files/Common Files/postgresql"
key='HKLM\Software\Tallyfern\Tallyfern\Server'
work=$(mktemp -d)
# The account's own service file lies in libpq's folder of the account, %APPDATA%\postgresql. libpq
# asks Windows for %APPDATA% in the ANSI code page, which the profile folder's name is beyond; so for
# the while the account's Application Data folder is one named within it (as folder redirection
# points it elsewhere), and is put back after.
shell_folders='HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer'
app_data=$work/appdata
account_folder=$app_data/postgresql

wine_run() { bash "$root/scripts/wine-run" "$@"; }
if wine_run reg query "$key" >/dev/null 2>&1; then
    echo "check_server: $key is there already: this machine's lab setting is left as it is" >&2
    exit 1
fi
# Both keys as they were, to be put back as they were (reg export writes UTF-16, so any name survives).
for folders in 'User Shell Folders' 'Shell Folders'; do
    wine_run reg export "$shell_folders\\$folders" "$(windows_path "$work/$folders.reg")" /y >/dev/null
done
finish() {
    wine_run reg delete "$key" /f >/dev/null 2>&1 || true
    for folders in 'User Shell Folders' 'Shell Folders'; do
        wine_run reg import "$(windows_path "$work/$folders.reg")" >/dev/null 2>&1 || true
    done
    rm -rf "$system_folder" "$work"
}
trap finish EXIT
mkdir -p "$system_folder" "$account_folder"
wine_run reg add "$shell_folders\User Shell Folders" /v AppData /t REG_EXPAND_SZ /d "$(windows_path "$app_data")" /f >/dev/null

# libpq's system-wide file, as IT writes it: plain backslashes.
printf '[tallyfern-lab]\r\nhost=localhost\r\nhostaddr=127.0.0.1\r\nport=%s\r\ndbname=tallyfern\r\nuser=lab1\r\nsslmode=verify-full\r\nsslrootcert=%s\r\npassfile=%s\r\n' \
    "$port" "$ca" "$passfile" >"$system_folder/pg_service.conf"
# What the account could write: service files of its own, naming no server and no TLS, and the
# variables that make libpq read them first (PGSERVICEFILE) or instead of the system's (PGSYSCONFDIR).
other='[tallyfern-lab]\nhost=127.0.0.1\nport=1\ndbname=tallyfern\nuser=lab1\nsslmode=disable\n'
printf "$other" >"$account_folder/.pg_service.conf"
printf "$other" >"$work/pg_service.conf"
export PGSERVICEFILE=$(windows_path "$work/pg_service.conf") PGSYSCONFDIR=$(windows_path "$work")

failed=0
check() { # expectation (answers | refused), connection, what the output must hold[, console]
    local expect=$1 connection=$2 wanted=$3 out status=0 shown console_status=0
    wine_run reg add "$key" /v connection /t REG_SZ /d "$connection" /f >/dev/null
    wine_run reg add "$key" /v teacher /t REG_SZ /d ms_rahman /f >/dev/null
    out=$(wine_run "$program" --check-server 2>&1) || status=$?
    if [[ $expect == answers && $status -ne 0 ]] || [[ $expect == refused && $status -ne 1 ]] ||
        [[ $out != *"$wanted"* ]] || [[ $out != *"Teacher: ms_rahman"* ]] ||
        [[ $out != *"through this computer's file C:/users/$account/AppData/Local/Tallyfern/"* ]]; then
        echo "FAIL: --check-server with $connection: expected it $expect (\"$wanted\"), got status $status:"
        echo "$out"
        failed=1
    fi
    [[ ${4:-} == console ]] || return 0
    # The same with a console as the output: its cells hold the very lines the pipe got.
    rm -f "$work/console.txt"
    wine_run "$readback" "$(windows_path "$work/console.txt")" "$(windows_path "$program")" --check-server ||
        console_status=$?
    shown=$(cat "$work/console.txt" 2>/dev/null) || shown="(no console text came back)"
    if [[ $console_status -ne $status || $shown != "$out" ]]; then
        echo "FAIL: --check-server with $connection on a console: status $console_status (on a pipe $status), it showed:"
        echo "$shown"
        echo "--- on a pipe:"
        echo "$out"
        failed=1
    fi
}
check answers 'service=tallyfern-lab' 'Server: answers, as lab1, over TLS' console
tls="host=localhost hostaddr=127.0.0.1 port=$port dbname=tallyfern user=lab1 sslmode=verify-full"
check answers "$tls sslrootcert=$ca passfile=$passfile" 'Server: answers, as lab1, over TLS'
check answers "$tls sslrootcert='$ca' passfile='$passfile'" 'Server: answers, as lab1, over TLS'
check refused "$tls sslrootcert=$other_ca passfile=$passfile" 'Server: does not answer' console
[[ $failed -eq 0 ]] && echo "check_server: answers over TLS with verify-full through the system's service file and a" \
    "connection string with Windows paths, ignoring the account's service file and PG* variables; refuses another CA;" \
    "a console shows what a pipe gets, the profile's name included"
exit $failed
