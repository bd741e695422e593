#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Reads an .xlsx file with the standard library alone (zipfile and an XML parser): a reader that is
not the program's own, for checking what the export writes.

usage: xlsx_cells.py FILE

Prints one JSON object: "cells", a list of [reference, kind, value] for every cell of the first
sheet in row order, where kind is "string", "number", "date" (value "YYYY-MM-DD HH:MM:SS") or
"duration" (value in whole seconds), from the cell's type and its number format; "formulas", how
many cells hold a formula; "frozen", the frozen pane's [xSplit, ySplit] or null.
"""
import datetime
import json
import re
import sys
import xml.etree.ElementTree as ET
import zipfile

NS = {"m": "http://schemas.openxmlformats.org/spreadsheetml/2006/main"}
BUILTIN_DATES = set(range(14, 23)) | {45, 46, 47}

book = zipfile.ZipFile(sys.argv[1])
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
print(json.dumps({"cells": cells, "formulas": formulas, "frozen": frozen}))
