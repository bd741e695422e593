#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# scripts/check-layers passes on the tree, and on a copy of it with one include planted that runs
# up a floor, across a floor, from a screen or a widget into the store or the lab, directly or
# through headers, or from services/ into the lab or the store, fails and names the file and line
# (and the chain of headers).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
check="$root/scripts/check-layers"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The tree, without the screens' lab/ includes that are on their way out (they are the only ones the
# check refuses in it; once they are gone, stripping them changes nothing).
cp -r "$root/src" "$work/tree"
while IFS='|' read -r file include; do
    grep -vxF "#include \"$include\"" "$work/tree/$file" >"$work/stripped" || true
    cat "$work/stripped" >"$work/tree/$file"
done <<'KNOWN'
screens/AdminHome.cpp|lab/LabSession.h
screens/AdminQuestions.cpp|lab/LabQuestionSet.h
screens/AdminQuestions.cpp|lab/LabSession.h
screens/HomePage.cpp|lab/LabQuestionSet.h
screens/HomePage.cpp|lab/LabSession.h
screens/LabMachinesPanel.cpp|lab/ServerAttempts.h
KNOWN
if ! "$check" "$work/tree" >/dev/null 2>"$work/err"; then
    echo "check-layers refused the tree:" >&2
    cat "$work/err" >&2
    exit 1
fi

# A fresh copy of the tree with `include` appended to `file` (made if it is not there); prints the
# number of the planted line.
plant() {
    local file=$1 include=$2
    touch "$work/src/$file"
    echo "#include \"$include\"" >>"$work/src/$file"
    wc -l <"$work/src/$file"
}

# refused WHERE EXPECTED: the check fails, and one of its lines starts with WHERE and holds EXPECTED.
refused() {
    local where=$1 expected=$2
    if "$check" "$work/src" 2>"$work/err" >/dev/null; then
        echo "check-layers passed; it should have refused $where" >&2
        exit 1
    fi
    if ! grep -F "$where" "$work/err" | grep -qF "$expected"; then
        echo "check-layers did not refuse $where ($expected); it said:" >&2
        cat "$work/err" >&2
        exit 1
    fi
}

# planted file | planted include | what the message must say
while IFS='|' read -r file include expected; do
    rm -rf "$work/src"
    cp -r "$work/tree" "$work/src"
    line=$(plant "$file" "$include")
    refused "src/$file:$line: includes $include" "$expected"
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
screens/QuizPage.cpp|results/StoreSnapshot.h|a widget or a screen never reaches the store, not even through another header
ui/Card.cpp|lab/LabSession.h|the widgets and the screens never include the lab
ui/Card.h|lab/ServerAttempts.h|the widgets and the screens never include the lab
screens/QuizPage.cpp|lab/LabSession.h|the widgets and the screens never include the lab
services/Services.cpp|lab/LabSession.h|services/ holds the features through the interfaces below, never lab/ itself
services/Services.cpp|store/PreferenceStore.h|services/ holds the features through the interfaces below, never store/ itself
CASES

# Chains through two planted headers: a screen's .cpp includes the first, which includes the second,
# which includes the store or the lab; the screen's line is refused with the chain named, and so is
# every file on the chain.
# first planted header | second planted header | header reached | how the chain's files are refused
while IFS='|' read -r outer inner reached why; do
    rm -rf "$work/src"
    cp -r "$work/tree" "$work/src"
    plant "$inner" "$reached" >/dev/null
    plant "$outer" "$inner" >/dev/null
    line=$(plant screens/QuizPage.cpp "$outer")
    refused "src/screens/QuizPage.cpp:$line: includes $outer, which brings in $reached via $inner:" \
        "a widget or a screen never reaches $why, not even through another header"
    # The home screen, which includes QuizPage.h, reaches it too, one header further.
    line=$(plant screens/QuizPage.h "$outer")
    refused "src/screens/HomePage.cpp:" "includes screens/QuizPage.h, which brings in $reached via $outer, $inner:"
done <<'CHAINS'
results/PlantedOuter.h|results/PlantedInner.h|store/PreferenceStore.h|the store
questions/PlantedOuter.h|access/PlantedInner.h|store/AttemptTable.h|the store
screens/PlantedOuter.h|ui/PlantedInner.h|lab/LabSession.h|the lab
ui/PlantedOuter.h|ui/PlantedInner.h|lab/ServerAttempts.h|the lab
CHAINS

# An include written from the including file's folder slips past the build's include roots: refused.
rm -rf "$work/src"
cp -r "$work/tree" "$work/src"
line=$(plant screens/QuizPage.cpp ../lab/LabSession.h)
refused "src/screens/QuizPage.cpp:$line: includes \"../lab/LabSession.h\", which is lab/LabSession.h" \
    'write it from src/, as "lab/LabSession.h"'
refused "src/screens/QuizPage.cpp:$line: includes lab/LabSession.h" "the widgets and the screens never include the lab"
echo "check-layers: every planted include refused"
