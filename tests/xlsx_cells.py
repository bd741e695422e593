#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Reads an .xlsx file with the standard library alone (zipfile and an XML parser): a reader that is
not the program's own, for checking what the export writes.

usage: xlsx_cells.py FILE
       xlsx_cells.py --expect EXPECTED.json FILE
       xlsx_cells.py --check FOLDER NAME...

Prints one JSON object: "cells", a list of [reference, kind, value] for every cell of the first
sheet in row order, where kind is "string", "number", "date" (value "YYYY-MM-DD HH:MM:SS") or
"duration" (value in whole seconds), from the cell's type and its number format; "formulas", how
many cells hold a formula; "frozen", the frozen pane's [xSplit, ySplit] or null.

With --expect it compares what it read with a JSON object of the same keys (those it holds are
compared; "column": "L" narrows "cells" to that column), prints each difference and exits 1 on
any. With --check it does so for FOLDER/NAME.xlsx against FOLDER/NAME.json, for each NAME: the
Windows tests leave their workbooks so, and this reads them back on the build machine after the
Windows programs have ended (tests/support/XlsxCells.h). A missing pair is a difference.
"""
import datetime
import json
import os
import re
import sys
import xml.etree.ElementTree as ET
import zipfile

NS = {"m": "http://schemas.openxmlformats.org/spreadsheetml/2006/main"}
BUILTIN_DATES = set(range(14, 23)) | {45, 46, 47}


def read_book(path):
    book = zipfile.ZipFile(path)
    names = book.namelist()
    shared = []
    if "xl/sharedStrings.xml" in names:
        for item in ET.fromstring(book.read("xl/sharedStrings.xml")).findall("m:si", NS):
            shared.append("".join(t.text or "" for t in item.iter("{%s}t" % NS["m"])))

    styles = ET.fromstring(book.read("xl/styles.xml"))
    formats = {int(f.get("numFmtId")): f.get("formatCode") for f in styles.findall("m:numFmts/m:numFmt", NS)}
    cell_formats = [int(xf.get("numFmtId", "0")) for xf in styles.findall("m:cellXfs/m:xf", NS)]

    def kind_of_format(style):
        number_format = cell_formats[style] if style < len(cell_formats) else 0
        code = formats.get(number_format, "")
        if code.startswith("[h]"):
            return "duration"
        if number_format in BUILTIN_DATES or re.search(r"(^|[^\\])[yd]", code):
            return "date"
        return "number"

    sheet = ET.fromstring(book.read("xl/worksheets/sheet1.xml"))
    cells = []
    formulas = 0
    epoch = datetime.datetime(1899, 12, 30)
    for cell in sheet.iter("{%s}c" % NS["m"]):
        ref = cell.get("r")
        if cell.find("m:f", NS) is not None:
            formulas += 1
        value = cell.find("m:v", NS)
        kind = cell.get("t", "n")
        if kind == "s":
            cells.append([ref, "string", shared[int(value.text)]])
        elif kind == "inlineStr":
            cells.append([ref, "string", "".join(t.text or "" for t in cell.iter("{%s}t" % NS["m"]))])
        elif kind == "str":
            cells.append([ref, "formula string", value.text if value is not None else ""])
        elif kind == "n" and value is not None:
            number = float(value.text)
            shown = kind_of_format(int(cell.get("s", "0")))
            if shown == "date":
                when = epoch + datetime.timedelta(days=number)
                when = (when + datetime.timedelta(milliseconds=500)).replace(microsecond=0)
                cells.append([ref, "date", when.strftime("%Y-%m-%d %H:%M:%S")])
            elif shown == "duration":
                cells.append([ref, "duration", round(number * 86400)])
            else:
                cells.append([ref, "number", number])
        elif value is not None:
            cells.append([ref, kind, value.text])

    pane = sheet.find("m:sheetViews/m:sheetView/m:pane", NS)
    frozen = None
    if pane is not None and pane.get("state") == "frozen":
        frozen = [int(float(pane.get("xSplit", "0"))), int(float(pane.get("ySplit", "0")))]
    return {"cells": cells, "formulas": formulas, "frozen": frozen}


def differences(read, expected):
    """Each way in which what was read differs from what was expected, as lines of text."""
    found = []
    for key in ("formulas", "frozen"):
        if key in expected and read[key] != expected[key]:
            found.append("%s: read %s, expected %s" % (key, json.dumps(read[key]), json.dumps(expected[key])))
    if "cells" in expected:
        cells = read["cells"]
        if "column" in expected:
            column = expected["column"]
            cells = [c for c in cells if re.match(r"[A-Z]+", c[0]).group(0) == column]
        wanted = expected["cells"]
        for i in range(max(len(cells), len(wanted))):
            got = cells[i] if i < len(cells) else None
            want = wanted[i] if i < len(wanted) else None
            if got != want:
                found.append("cell %d: read %s, expected %s" % (i, json.dumps(got, ensure_ascii=False),
                                                               json.dumps(want, ensure_ascii=False)))
    return found


def report(name, found):
    for line in found:
        print("%s: %s" % (name, line))
    return not found


if len(sys.argv) == 4 and sys.argv[1] == "--expect":
    with open(sys.argv[2], encoding="utf-8") as f:
        expected = json.load(f)
    sys.exit(0 if report(sys.argv[3], differences(read_book(sys.argv[3]), expected)) else 1)
elif len(sys.argv) >= 4 and sys.argv[1] == "--check":
    folder = sys.argv[2]
    ok = True
    for name in sys.argv[3:]:
        book, wanted = os.path.join(folder, name + ".xlsx"), os.path.join(folder, name + ".json")
        if not (os.path.isfile(book) and os.path.isfile(wanted)):
            ok = report(name, ["no %s with its %s: the test that writes them did not get so far" % (book, wanted)]) and ok
            continue
        with open(wanted, encoding="utf-8") as f:
            expected = json.load(f)
        read = read_book(book)
        if report(name, differences(read, expected)):
            print("%s: %d cells read back as expected" % (name, len(read["cells"])))
        else:
            ok = False
    sys.exit(0 if ok else 1)
elif len(sys.argv) == 2:
    print(json.dumps(read_book(sys.argv[1])))
else:
    sys.exit(__doc__)
