#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Works the running program over the accessibility bus (AT-SPI) as a script at the same desktop
would, with gdbus: types into the home screen's "Full Name" field, opens the administrator's
password prompt with the Settings button's action, then tries to type into, set, delete from and
move the caret of the field behind the prompt; cancels the prompt and types once more.

    bus_covered_edits.py A11Y_BUS_ADDRESS

Exit status 0 when every change behind the prompt was refused and the field took the change before
and after it; 1 otherwise (what happened is printed)."""
import re
import subprocess
import sys
import time

BUS = sys.argv[1]
ROOT = "/org/a11y/atspi/accessible/root"


def call(dest, path, method, *args):
    result = subprocess.run(
        ["gdbus", "call", "--address", BUS, "--dest", dest, "--object-path", path, "--method", method, "--", *args],
        capture_output=True, text=True, timeout=30)
    return (result.stdout + result.stderr).strip()


def children(dest, path):
    # gdbus names the type of the first pair only: (':1.0', objectpath '/…'), (':1.0', '/…')
    return re.findall(r"\('([^']+)', (?:objectpath )?'([^']+)'\)", call(dest, path, "org.a11y.atspi.Accessible.GetChildren"))


def name(dest, path):
    found = re.search(r"<'(.*)'>", call(dest, path, "org.freedesktop.DBus.Properties.Get", "org.a11y.atspi.Accessible", "Name"))
    return found.group(1) if found else ""


def walk(dest, path, depth=0):
    yield dest, path
    if depth < 40:
        for child in children(dest, path):
            yield from walk(*child, depth + 1)


def wait_for(what, check, seconds=90):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        found = check()
        if found:
            return found
        time.sleep(0.5)
    print(f"FAIL: {what} never came")
    sys.exit(1)


def application():
    names = re.findall(r"'(:1\.\d+)'", call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus.ListNames"))
    return next((n for n in names if name(n, ROOT).lower().startswith("tallyfern")), None)


def node(app, label, interface=None, under=ROOT):
    for dest, path in walk(app, under):
        if name(dest, path) == label and (
                interface is None or interface in call(dest, path, "org.a11y.atspi.Accessible.GetInterfaces")):
            return dest, path
    return None


def window(app, title):
    return next((child for child in children(app, ROOT) if name(*child) == title), None)


def text(field):
    found = re.search(r"\('(.*)',\)", call(*field, "org.a11y.atspi.Text.GetText", "0", "1000"))
    return found.group(1) if found else None


def caret(field):
    found = re.search(r"<(-?\d+)>", call(*field, "org.freedesktop.DBus.Properties.Get", "org.a11y.atspi.Text", "CaretOffset"))
    return int(found.group(1)) if found else None


app = wait_for("the program on the accessibility bus", application)
field = wait_for("the Full Name field", lambda: node(app, "Full Name", "org.a11y.atspi.EditableText"))
settings = wait_for("the Settings button", lambda: node(app, "Settings", "org.a11y.atspi.Action"))
problems = []

call(*field, "org.a11y.atspi.EditableText.InsertText", "0", "Ann", "3")
if text(field) != "Ann":
    problems.append(f"with no dialog open, typing into the field gave {text(field)!r}")

call(*settings, "org.a11y.atspi.Action.DoAction", "0")
prompt = wait_for("the password prompt", lambda: window(app, "Password?"))
caret_before = caret(field)
attempts = [
    ("typing", "org.a11y.atspi.EditableText.InsertText", "0", "Zed", "3"),
    ("setting the text", "org.a11y.atspi.EditableText.SetTextContents", "Zed"),
    ("deleting", "org.a11y.atspi.EditableText.DeleteText", "0", "1"),
    ("moving the caret", "org.a11y.atspi.Text.SetCaretOffset", "1"),
]
for what, method, *args in attempts:
    call(*field, method, *args)
    if text(field) != "Ann" or caret(field) != caret_before:
        problems.append(f"behind the prompt, {what} changed the field to {text(field)!r}, caret {caret(field)}")
actions = call(*field, "org.a11y.atspi.Action.GetActions")
if "SetFocus" in actions:
    problems.append(f"behind the prompt the field offers {actions}")

cancel = wait_for("the prompt's Cancel button", lambda: node(app, "Cancel", "org.a11y.atspi.Action", prompt[1]))
call(*cancel, "org.a11y.atspi.Action.DoAction", "0")
wait_for("the prompt to close", lambda: window(app, "Password?") is None)
call(*field, "org.a11y.atspi.EditableText.InsertText", "0", "Zed", "3")
if text(field) != "ZedAnn":
    problems.append(f"with the prompt closed, typing into the field gave {text(field)!r}")

for problem in problems:
    print("FAIL:", problem)
if not problems:
    print("behind the prompt every change was refused; before and after it the field took them")
sys.exit(1 if problems else 0)
