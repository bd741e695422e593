#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# scripts/check-layers passes on the tree, and on a copy of it with one include planted that runs
# up a floor, across a floor, from a screen into the store, into a widget's header that then
# brings the store in, from a screen into the lab, or from services/ into the lab or the store,
# fails and names the file and line.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
check="$root/scripts/check-layers"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$check" "$root/src" >/dev/null

# planted file | planted include | what the message must say
while IFS='|' read -r file include expected; do
    rm -rf "$work/src"
    cp -r "$root/src" "$work/src"
    line=$(($(wc -l <"$work/src/$file") + 1))
    echo "#include \"$include\"" >>"$work/src/$file"
    if "$check" "$work/src" 2>"$work/err" >/dev/null; then
        echo "check-layers passed with $include planted in $file" >&2
        exit 1
    fi
    if ! grep -F "src/$file:$line: includes $include" "$work/err" | grep -qF "$expected"; then
        echo "check-layers did not name src/$file:$line; it said:" >&2
        cat "$work/err" >&2
        exit 1
    fi
done <<'CASES'
text/CsvReader.h|questions/Questions.h|questions/ is on a floor above text/
store/PreferenceStore.cpp|access/shared_pref_work.h|access/ is on a floor above store/
results/ResultCsv.cpp|ui/Theme.h|ui/ is on a floor above results/
ui/ScoreChart.h|screens/AdminHome.h|screens/ is on a floor above ui/
models/ResultListModel.cpp|results/ResultStatistics.h|results/ and models/ share a floor
screens/MyApp.cpp|store/PreferenceStore.h|the widgets and the screens reach the store only through access/
ui/ResultReport.cpp|store/PreferenceStore.h|the widgets and the screens reach the store only through access/
ui/ScoreChart.h|results/StoreSnapshot.h|includes results/StoreSnapshot.h, which brings in store/PreferenceStore.h
screens/AdminHome.h|results/StoreSnapshot.h|a widget's or a screen's header never brings in the store
screens/HomePage.cpp|lab/LabSession.h|the widgets and the screens take the lab's parts through services/
ui/Announce.cpp|lab/LabQuestionSet.h|the widgets and the screens take the lab's parts through services/
services/Services.cpp|lab/LabSession.h|services/ holds the features through the interfaces below, never lab/ itself
services/Services.cpp|store/PreferenceStore.h|services/ holds the features through the interfaces below, never store/ itself
CASES
echo "check-layers: every planted include refused"
