#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Windows packages of a cross build, checked under Wine:  tests/windows/test_package.sh BUILD_DIR
# (after `cpack -G "ZIP;NSIS"` and scripts/windows-msi there, in the Wine prefix of scripts/windows-test).
# - tallyfern.exe carries its version resource and its icon;
# - the ZIP holds the program, the licence, the Qt plugins it loads, and every DLL that any of its
#   files imports, but for Windows' own; and the licences of the libraries those hold, each program
#   and DLL named in licenses/README.txt with its licence files;
# - the NSIS installer installs the ZIP's files silently; the installed tallyfern.exe answers
#   --version with no WINEPATH (so with the installed DLLs alone); started without options on a
#   display (Xvfb) it opens its window with the installed platform plugin and makes its store in
#   %LOCALAPPDATA%\Tallyfern of an account whose name is not ASCII; killed and started again it
#   starts, not "already running"; the uninstaller removes the program and leaves the store;
# - the MSI (scripts/windows-msi) installs per machine with the ZIP's files and the Start menu
#   entry, a newer one replaces it, and removing it leaves the store (at the end of this script).
set -euo pipefail
build=$(cd "$1" && pwd)
: "${WINEPREFIX:?WINEPREFIX is not set: scripts/windows-test makes one}"
wine=/usr/lib/wine/wine64
export WINEDEBUG=-all
account=$(<"$WINEPREFIX/tallyfern-user")
export USER=$account LOGNAME=$account
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
package=tallyfern-$version-win64
work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do
        kill -KILL "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
# Whether two folders hold the same files, byte for byte but for the time stamp and checksum of a
# Windows program's header, which each packaging run's strip sets anew: prints what differs.
same_files() { # FOLDER FOLDER [NAME TO LEAVE OUT]
    python3 - "$@" <<'PYTHON'
import os, struct, sys
def files(top):
    return {os.path.relpath(os.path.join(d, f), top) for d, _, names in os.walk(top) for f in names} - set(sys.argv[3:])
def plain(path):
    data = bytearray(open(path, "rb").read())
    if data[:2] == b"MZ" and len(data) > 0x40:
        pe = struct.unpack_from("<I", data, 0x3C)[0]
        if data[pe:pe + 4] == b"PE\0\0":
            data[pe + 8:pe + 12] = bytes(4)  # TimeDateStamp
            data[pe + 88:pe + 92] = bytes(4)  # CheckSum (the same place in PE32 and PE32+)
    return data
a, b = sys.argv[1:3]
ours, theirs = files(a), files(b)
found = ["only in %s: %s" % (a, n) for n in sorted(ours - theirs)] + ["only in %s: %s" % (b, n) for n in sorted(theirs - ours)]
found += ["differs: %s" % n for n in sorted(ours & theirs) if plain(os.path.join(a, n)) != plain(os.path.join(b, n))]
print("\n".join(found))
sys.exit(1 if found else 0)
PYTHON
}

# The resource, read back from the program itself.
resources=$(x86_64-w64-mingw32-windres -i "$build/src/tallyfern.exe" -O rc)
grep -q "\"FileVersion\", \"$version\"" <<<"$resources" || fail "no FileVersion $version in tallyfern.exe"
grep -q '"ProductName", "Tallyfern"' <<<"$resources" || fail "no ProductName in tallyfern.exe"
grep -q "FILEVERSION ${version//./, }, 0" <<<"$resources" || fail "no numeric file version in tallyfern.exe"
# The icon group with its seven sizes, 16 to 256 pixels: Explorer picks the program's icon from it.
grep -A2 'RT_GROUP_ICON' <<<"$resources" | grep -q 'Has 7 elements' || fail "no icon of seven sizes in tallyfern.exe"
echo "tallyfern.exe: version resource and icon"

# The ZIP: the files, and the DLLs they import. A DLL that is in Wine's system folder is Windows'.
[[ -f $build/$package.zip ]] || fail "no $package.zip"
unzip -q "$build/$package.zip" -d "$work/zip"
bin=$work/zip/$package/bin
# The libraries of the toolchain's second edition come with their own DLLs (libpq with OpenSSL's;
# zlib1.dll is the toolchain's, not the MinGW folder's namesake).
libraries=(libsodium-23.dll libpq.dll libssl-3-x64.dll libcrypto-3-x64.dll libxlsxwriter.dll zlib1.dll Qt6Charts.dll)
for file in tallyfern.exe platforms/qwindows.dll styles/qwindowsvistastyle.dll imageformats/qjpeg.dll \
    imageformats/qico.dll "${libraries[@]}" libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll; do
    [[ -f $bin/$file ]] || fail "the ZIP lacks bin/$file"
done
toolchain=${TALLYFERN_MINGW_PREFIX:-/opt/tallyfern-mingw64}
zlib_exports() { x86_64-w64-mingw32-objdump -p "$1" | sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' | awk '{ print $NF }'; }
[[ $(zlib_exports "$bin/zlib1.dll") == "$(zlib_exports "$toolchain/zlib/bin/zlib1.dll")" ]] ||
    fail "the ZIP's zlib1.dll is not the toolchain's"
[[ -f $work/zip/$package/LICENSE.txt ]] || fail "the ZIP lacks LICENSE.txt"
# The licences of the libraries in it: packaging/windows/licenses as it is, whose README.txt names
# for every program and DLL of bin/ the libraries it holds and their licence files, which are there
# (in licenses/, or LICENSE.txt above it); and each library the program is built with has its entry.
licenses=$work/zip/$package/licenses
differences=$(same_files "$(dirname "$0")/../../packaging/windows/licenses" "$licenses") ||
    fail "the ZIP's licenses/ is not packaging/windows/licenses: $differences"
# One line per file an entry names: FILE<tab>LICENCE FILES.
licensed=$(awk '/^  in: / { sub(/^  in: /, ""); files = $0; next }
                /^  licence: / { sub(/^  licence: /, ""); n = split(files, f, " "); for (i = 1; i <= n; i++) print f[i] "\t" $0 }' \
    "$licenses/README.txt")
while IFS= read -r -d '' file; do
    name=bin/${file#"$bin"/}
    entries=$(awk -F '\t' -v name="$name" '$1 == name { print $2 }' <<<"$licensed")
    [[ -n $entries ]] || fail "licenses/README.txt names no licence for $name"
    for text in $entries; do
        [[ -s $licenses/$text || -s $work/zip/$package/$text ]] || fail "licenses/README.txt names $text for $name, which the ZIP lacks"
    done
done < <(find "$bin" -iname '*.exe' -print0 -o -iname '*.dll' -print0)
for library in 'Qt 6' 'Qt Charts' 'QCoro' 'SQLite' 'libsodium' 'libpq' 'OpenSSL' 'zlib' 'libxlsxwriter'; do
    grep -q "^$library" "$licenses/README.txt" || fail "licenses/README.txt has no entry for $library"
done
echo "ZIP: the licences of the $(grep -c '^  in: ' "$licenses/README.txt") libraries it carries, for each of its programs and DLLs"
# Group Policy's administrative template (the installers install the ZIP's files, checked below):
# well-formed, naming the key and the values that src/lab/LabSetting.cpp reads, and every text it
# refers to in its English texts.
admx=$work/zip/$package/policy/Tallyfern.admx
adml=$work/zip/$package/policy/en-US/Tallyfern.adml
for file in "$admx" "$adml"; do
    [[ -f $file ]] || fail "the ZIP lacks ${file#"$work/zip/$package/"}"
    xmllint --noout "$file" || fail "${file##*/} is not well-formed XML"
done
policy_key='Software\Policies\Tallyfern\Tallyfern\Server'
[[ $(xmllint --xpath 'string(//*[local-name()="policy"]/@key)' "$admx") == "$policy_key" ]] ||
    fail "Tallyfern.admx does not write $policy_key"
[[ $(xmllint --xpath '//*[local-name()="text"]/@valueName' "$admx" | tr -s ' ' '\n' | sort | tr '\n' ' ') == \
    *'valueName="connection" valueName="teacher" ' ]] || fail "Tallyfern.admx does not write connection and teacher"
for id in $(grep -o '\$(string\.[A-Za-z0-9_]*)' "$admx" | sed 's/^.(string\.//; s/)$//'); do
    grep -q "<string id=\"$id\">" "$adml" || fail "Tallyfern.adml lacks the string $id"
done
for id in $(grep -o '\$(presentation\.[A-Za-z0-9_]*)' "$admx" | sed 's/^.(presentation\.//; s/)$//'); do
    grep -q "<presentation id=\"$id\">" "$adml" || fail "Tallyfern.adml lacks the presentation $id"
done
echo "ZIP: the administrative template writes $policy_key (connection, teacher)"
system32=$WINEPREFIX/drive_c/windows/system32
while IFS= read -r -d '' file; do
    for dll in $(x86_64-w64-mingw32-objdump -p "$file" | sed -n 's/^\s*DLL Name: //p'); do
        [[ $dll != api-ms-* && $dll != ext-ms-* ]] || continue # Windows' API sets, no files
        [[ -n $(find "$bin" "$system32" -maxdepth 1 -iname "$dll" -print -quit) ]] ||
            fail "${file#"$bin"/} imports $dll, which the ZIP lacks"
    done
done < <(find "$bin" -iname '*.exe' -print0 -o -iname '*.dll' -print0)
for unwanted in Qt6Test.dll Qt6DBus.dll; do
    [[ ! -e $bin/$unwanted ]] || fail "the ZIP holds $unwanted, which the program does not use"
done
echo "ZIP: $(find "$bin" -type f | wc -l) files, every imported DLL in it or Windows'"

# The installer, silently.
installer=$build/$package.exe
[[ -f $installer ]] || fail "no $package.exe"
"$wine" "$installer" /S || fail "the installer failed ($?)"
folder=$WINEPREFIX/drive_c/Program\ Files/Tallyfern
program='C:\Program Files\Tallyfern\bin\tallyfern.exe'
[[ -f $folder/bin/tallyfern.exe ]] || fail "nothing installed in C:\\Program Files\\Tallyfern"
[[ -f $folder/Uninstall.exe ]] || fail "no uninstaller in C:\\Program Files\\Tallyfern"
# The same files as the ZIP, and the uninstaller.
differences=$(same_files "$work/zip/$package" "$folder" Uninstall.exe) ||
    fail "the installer's files are not the ZIP's: $differences"

answer=$(WINEPATH= "$wine" "$program" --version 2>&1 | tr -d '\r') || fail "installed tallyfern.exe --version: $answer"
grep -q "^version $version (Qt " <<<"$answer" || fail "installed tallyfern.exe --version said: $answer"
echo "installed: tallyfern.exe --version answers: ${answer//$'\n'/ | }"

# The window, on a display of its own, with the installed platform plugin.
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
pids+=($!)
for _ in $(seq 50); do
    [[ -s $work/display ]] && break
    sleep 0.1
done
[[ -s $work/display ]] || fail "Xvfb did not start"
export DISPLAY=:$(<"$work/display")
store=$WINEPREFIX/drive_c/users/$account/AppData/Local/Tallyfern/preferences.sqlite

# Starts the installed program in a Wine session of its own (a new session numbers its processes
# from the start again); it must make (or find) its store and keep running.
start_program() {
    /usr/lib/wine/wineserver -k || true
    /usr/lib/wine/wineserver -w
    WINEPATH= "$wine" "$program" >"$work/run.out" 2>&1 &
    running=$!
    pids+=("$running")
    for _ in $(seq 600); do
        [[ -f $store ]] && break
        kill -0 "$running" 2>/dev/null || break
        sleep 0.1
    done
    sleep 3 # a second copy says so and ends at once
    kill -0 "$running" 2>/dev/null || fail "the installed program ended: $(tr -d '\r' <"$work/run.out")"
    [[ -f $store ]] || fail "the installed program made no store at $store"
    for _ in $(seq 300); do
        xwininfo -root -tree | grep -q '"Tallyfern 3.0"' && return
        sleep 0.1
    done
    fail "the installed program shows no window \"Tallyfern 3.0\" on the display"
}
start_program
echo "installed: its window is on the display, its store in %LOCALAPPDATA%\\Tallyfern of the account $account"
kill -KILL "$running"
wait "$running" 2>/dev/null || true
# The next copy, in a new session, gets the number that the killed one left in its lock file.
lock=$store.lock
killed_number=$(head -n 1 "$lock" | tr -d '\0\r')
start_program
! grep -q 'already running' "$work/run.out" || fail "after a killed run, the next start said it was already running"
new_number=$(head -n 1 "$lock" | tr -d '\0\r')
kill -KILL "$running"
wait "$running" 2>/dev/null || true
if [[ $new_number == "$killed_number" ]]; then
    echo "installed: killed and started again with the killed copy's process number ($new_number), it starts"
else
    echo "installed: killed and started again, it starts (process number $killed_number, then $new_number)"
fi

# The uninstaller copies itself away and returns at once: the folder goes a little later.
"$wine" 'C:\Program Files\Tallyfern\Uninstall.exe' /S || fail "the uninstaller failed ($?)"
for _ in $(seq 300); do
    [[ -e $folder/bin/tallyfern.exe ]] || break
    sleep 0.1
done
[[ ! -e $folder/bin/tallyfern.exe ]] || fail "the uninstaller left tallyfern.exe"
[[ -f $store ]] || fail "the uninstaller removed the user's store"
echo "uninstalled: the program is gone, the user's store stays"

# The MSI (scripts/windows-msi), per machine: it installs silently into Program Files with the ZIP's
# files and the Start menu entry, and registers itself; the installed program answers and opens its
# window; a newer MSI of the same upgrade code replaces it (one product registered, the newer), and
# the older one then refuses to go back over it; removing it takes the program and the entry and
# leaves the user's store as it was.
msi=$build/$package.msi
[[ -f $msi ]] || fail "no $package.msi"
windows_path() { echo "Z:${1//\//\\}"; }
msiexec() { # ACTION MSI LOG
    "$wine" msiexec "$1" "$(windows_path "$2")" /qn /l*v "$(windows_path "$3")"
}
product_code() { msiinfo export "$1" Property | tr -d '\r' | sed -n 's/^ProductCode\t//p'; }
# The version that Windows lists for a product code, or nothing when it is not installed.
registered_version() {
    "$wine" reg query "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$1" /v DisplayVersion 2>/dev/null |
        tr -d '\r' | sed -n 's/.*DisplayVersion\s\+REG_SZ\s\+//p'
}
# Windows puts a per-machine package's Start menu entry among every user's (ProgramData); Wine's
# msiexec resolves ProgramMenuFolder to the installing account's own folder even then, so either
# place counts here, and never both.
entries=("$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Tallyfern/Tallyfern 3.0.lnk"
    "$WINEPREFIX/drive_c/users/$account/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Tallyfern/Tallyfern 3.0.lnk")
entry_count() {
    local count=0 entry
    for entry in "${entries[@]}"; do
        [[ -f $entry ]] && count=$((count + 1))
    done
    echo "$count"
}
[[ $(entry_count) == 0 ]] || fail "a Start menu entry Tallyfern\\Tallyfern 3.0 is there before the MSI"
[[ -z $(find "$folder" -type f 2>/dev/null) ]] || fail "C:\\Program Files\\Tallyfern still holds files before the MSI"

older_code=$(product_code "$msi")
msiexec /i "$msi" "$work/msi-install.log" || fail "msiexec /i $package.msi failed ($?): $(tail -n 20 "$work/msi-install.log" | tr -d '\r')"
differences=$(same_files "$work/zip/$package" "$folder") || fail "the MSI's files are not the ZIP's: $differences"
[[ $(entry_count) == 1 ]] || fail "the MSI made no Start menu entry Tallyfern\\Tallyfern 3.0"
[[ $(registered_version "$older_code") == "$version" ]] || fail "the MSI did not register $older_code as $version"
answer=$(WINEPATH= "$wine" "$program" --version 2>&1 | tr -d '\r') || fail "MSI-installed tallyfern.exe --version: $answer"
grep -q "^version $version (Qt " <<<"$answer" || fail "MSI-installed tallyfern.exe --version said: $answer"
start_program
kill -KILL "$running"
wait "$running" 2>/dev/null || true
echo "MSI: installed into C:\\Program Files\\Tallyfern (the ZIP's files), with its Start menu entry; it answers and opens its window"

# A newer version: the same files, labelled one patch release up.
newer_version=${version%.*}.$((${version##*.} + 1))
bash "$(dirname "$0")/../../scripts/windows-msi" "$build" "$newer_version" "$work/newer.msi"
newer_code=$(product_code "$work/newer.msi")
[[ $newer_code != "$older_code" ]] || fail "the newer MSI has the older one's product code"
msiexec /i "$work/newer.msi" "$work/msi-upgrade.log" || fail "the newer MSI failed ($?): $(tail -n 20 "$work/msi-upgrade.log" | tr -d '\r')"
[[ -z $(registered_version "$older_code") ]] || fail "after the newer MSI, $version is still registered"
[[ $(registered_version "$newer_code") == "$newer_version" ]] || fail "the newer MSI did not register $newer_version"
differences=$(same_files "$work/zip/$package" "$folder") || fail "after the upgrade, the files are not the ZIP's: $differences"
[[ $(entry_count) == 1 ]] || fail "after the upgrade, no Start menu entry"
WINEPATH= "$wine" "$program" --version >/dev/null 2>&1 || fail "after the upgrade, tallyfern.exe --version fails"
! msiexec /i "$msi" "$work/msi-downgrade.log" || fail "the older MSI went back over the newer one"
# Refused for the newer product that its launch condition found (Wine's log has no message text).
grep -aq "WIX_DOWNGRADE_DETECTED = $newer_code" "$work/msi-downgrade.log" ||
    fail "the older MSI failed, but not for the newer version: $(tail -n 20 "$work/msi-downgrade.log" | tr -d '\r')"
[[ $(registered_version "$newer_code") == "$newer_version" && -z $(registered_version "$older_code") ]] ||
    fail "the refused older MSI changed what is installed"
echo "MSI: $newer_version replaced $version (one product registered), and $version then refused to go back over it"

store_sum=$(sha256sum "$store")
msiexec /x "$work/newer.msi" "$work/msi-remove.log" || fail "msiexec /x failed ($?): $(tail -n 20 "$work/msi-remove.log" | tr -d '\r')"
[[ ! -e $folder/bin/tallyfern.exe ]] || fail "msiexec /x left tallyfern.exe"
[[ $(entry_count) == 0 ]] || fail "msiexec /x left the Start menu entry"
[[ -z $(registered_version "$newer_code") ]] || fail "msiexec /x left $newer_version registered"
[[ $(sha256sum "$store") == "$store_sum" ]] || fail "msiexec /x changed or removed the user's store"
echo "MSI: removed (the program, its Start menu entry, its registration); the user's store stays as it was"
