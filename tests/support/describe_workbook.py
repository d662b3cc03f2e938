"""Prints what openpyxl (and a plain ZIP reader) see in a workbook, as JSON.

Usage: /usr/bin/python3 describe_workbook.py book.xlsx
Gives the sheet names and, for the first sheet: every cell of A1:D3 with its
value, type, font, fill, alignment and number format; the column widths and
row heights; column D's number format; the sheet part's <dimension> and
<col> elements; whether styles.xml declares custom number formats.
"""
import json
import re
import sys
import zipfile

import openpyxl

path = sys.argv[1]
wb = openpyxl.load_workbook(path)
ws = wb.worksheets[0]


def colour(c):
    return c.rgb if c is not None and c.type == "rgb" else None


cells = {}
for row in ws["A1:D3"]:
    for c in row:
        cells[c.coordinate] = {
            "value": c.value,
            "type": c.data_type,
            "font": [c.font.name, c.font.sz, bool(c.font.b), colour(c.font.color)],
            "fill": [c.fill.fill_type, colour(c.fill.fgColor)],
            "align": [c.alignment.horizontal, c.alignment.vertical],
            "format": c.number_format,
        }

with zipfile.ZipFile(path) as z:
    sheet_xml = z.read("xl/worksheets/sheet1.xml").decode("utf-8")
    styles_xml = z.read("xl/styles.xml").decode("utf-8")

print(json.dumps({
    "sheets": wb.sheetnames,
    "cells": cells,
    "widths": {k: ws.column_dimensions[k].width for k in "ABCD"},
    "heights": {str(r): ws.row_dimensions[r].height for r in (1, 2, 3)},
    "columnDFormat": ws.column_dimensions["D"].number_format,
    "dimension": re.findall(r"<dimension [^>]*>", sheet_xml),
    "cols": re.findall(r"<col [^>]*>", sheet_xml),
    "d3": re.findall(r'<c r="D3"[^>]*>', sheet_xml),
    "customFormats": "<numFmts" in styles_xml,
}, ensure_ascii=False))
