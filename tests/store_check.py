#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Checks a store file against what tools/store-writer reported before it was killed.

usage: store_check.py STORE_FILE STATE_FILE WRITER_OUTPUT

STATE_FILE carries, from one kill to the next, the attempt list as it was verified last time and
the value every key reported OK must hold. The check fails (exit 1) when:
  - PRAGMA integrity_check is not ok;
  - a key reported OK does not hold its score text;
  - the attempt list is shorter than the last length reported OK, or is not the list the run
    started from followed by the keys whose score that run stored, in order (a prefix of that),
    save one key more: the round in flight, whose list was committed before its line was printed
    (the writer reports a recorded attempt once both of its writes are done);
  - "ques" was reported OK but is not a JSON array, or "subject" was reported OK but is not a text;
  - an attempt record reported OK started is missing, or one reported OK submitted does not hold
    its score and answers (a record once submitted never goes back);
  - the store file is empty, or missing although something was reported stored.
"""
import json
import os
import re
import sqlite3
import sys

store_file, state_file, output_file = sys.argv[1:4]

state = {"list": [], "values": {}, "records": {}}
if os.path.exists(state_file):
    with open(state_file) as f:
        state = json.load(f)
records = state.setdefault("records", {})  # id -> [student key, score or None]

started_from = state["list"]
written = []
last_round = None
run_pid = None
last_ok_length = len(started_from)
ques_ok = False
subject_ok = False
with open(output_file, encoding="utf-8") as f:
    for line in f:
        line = line.rstrip("\n")
        found = re.match(r"^(OK|FAIL) attempt ([0-9a-f-]{36}) (started|submitted)(?: (.*))?$", line)
        if found:
            ok, record_id, step, rest = found.groups()
            if ok == "OK" and step == "started":
                records.setdefault(record_id, [None, None])
            elif ok == "OK":
                records[record_id] = [records.get(record_id, [None, None])[0], int(rest)]
            continue
        if line.startswith("OK attempt") or line.startswith("FAIL attempt"):
            print("unexpected line from store-writer: %r" % line)
            sys.exit(1)
        if line.startswith("OK studentList "):
            last_ok_length = int(line.split()[2])
        elif line.startswith("FAIL studentList"):
            pass
        elif line == "OK ques" or line.startswith("FAIL ques"):
            ques_ok = ques_ok or line == "OK ques"
        elif line == "OK subject" or line.startswith("FAIL subject"):
            subject_ok = subject_ok or line == "OK subject"
        elif line.startswith("OK ") or line.startswith("FAIL "):
            ok, rest = line.split(" ", 1)
            # keys look like r<pid>n<round>-student <round>-7th-science
            key = rest if ok == "OK" else re.match(r"^(r\d+n\d+-student \d+-7th-science)", rest).group(1)
            found = re.match(r"^r(\d+)n(\d+)-", key)
            run_pid, round_no = found.group(1), int(found.group(2))
            last_round = round_no
            if ok == "OK":
                # only a stored score puts its key on the attempt list
                written.append(key)
                state["values"][key] = "%d / 10" % (round_no % 11)
        elif line:
            print("unexpected line from store-writer: %r" % line)
            sys.exit(1)

if not os.path.exists(store_file):
    # Killed during its first start, before the new store was moved into place: nothing may have
    # been reported stored, and the store must not be half made under its own name.
    if state["values"] or written or ques_ok or last_ok_length or records:
        print("no store file, yet writes were reported stored")
        sys.exit(1)
    print("no store yet (killed before it was made)")
    sys.exit(0)
if os.path.getsize(store_file) == 0:
    print("the store file is empty (0 bytes)")
    sys.exit(1)

db = sqlite3.connect(store_file)
problems = []
if db.execute("SELECT count(*) FROM sqlite_schema WHERE name = 'preferences'").fetchone()[0] == 0:
    # A new store is made under a temporary name and moved into place once its layout is written.
    print("store check failed after %s:\n  the store file has no preferences table" % output_file)
    sys.exit(1)
integrity = db.execute("PRAGMA integrity_check").fetchone()[0]
if integrity != "ok":
    problems.append("integrity_check: %s" % integrity)

stored = dict(db.execute("SELECT key, value FROM preferences WHERE type = 'text'").fetchall())
lost = [k for k, v in state["values"].items() if stored.get(k) != v]
if lost:
    problems.append("%d keys reported OK lost or changed, e.g. %r -> %r" % (len(lost), lost[0], stored.get(lost[0])))

row = db.execute("SELECT value FROM preferences WHERE key = 'studentList' AND type = 'list'").fetchone()
stored_list = json.loads(row[0]) if row else []
expected = started_from + written
if last_round is not None:
    expected.append("r%sn%d-student %d-7th-science" % (run_pid, last_round + 1, last_round + 1))
elif len(stored_list) == len(started_from) + 1 and re.fullmatch(r"r\d+n1-student 1-7th-science", stored_list[-1]):
    # Killed inside its first round, after both writes but before its line: the pid is not known.
    expected.append(stored_list[-1])
if len(stored_list) < last_ok_length:
    problems.append("attempt list has %d keys, %d were reported stored" % (len(stored_list), last_ok_length))
if stored_list != expected[: len(stored_list)]:
    problems.append("attempt list is not the keys written, in order")

stored_records = {r[0]: r[1:] for r in db.execute(
    "SELECT id, roll_number, name, class, subject, student_key, started_at, submitted_at, score, answers "
    "FROM attempts")}
missing = [i for i in records if i not in stored_records]
if missing:
    problems.append("%d attempt records reported OK lost, e.g. %s" % (len(missing), missing[0]))
for record_id, (_, score) in records.items():
    row = stored_records.get(record_id)
    if row is None:
        continue
    roll, name, klass, subject, key, started_at, submitted_at, stored_score, answers = row
    if key != "%s-%s-%s-%s" % (roll, name, klass, subject) or started_at is None:
        problems.append("attempt record %s does not hold its start: %r" % (record_id, row))
    if score is not None and (submitted_at is None or stored_score != score or len(json.loads(answers)) != 10):
        problems.append("attempt record %s reported submitted with %d, holds %r" % (record_id, score, row))
    records[record_id][0] = key

if ques_ok:
    row = db.execute("SELECT value FROM preferences WHERE key = 'ques'").fetchone()
    if row is None or not isinstance(json.loads(row[0]), list):
        problems.append("ques reported OK but not a JSON array")
if subject_ok:
    row = db.execute("SELECT value FROM preferences WHERE key = 'subject' AND type = 'text'").fetchone()
    if row is None or not row[0].startswith("Set "):
        problems.append("subject reported OK but not the trimmed subject text")
db.close()

if problems:
    print("store check failed after %s:\n  %s" % (output_file, "\n  ".join(problems)))
    sys.exit(1)

state["list"] = stored_list
with open(state_file, "w") as f:
    json.dump(state, f)
print("ok: %d keys and %d attempt records verified, attempt list %d long (%d written this run)"
      % (len(state["values"]), len(records), len(stored_list), len(written)))
