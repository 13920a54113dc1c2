#!/usr/bin/env python3
"""A spreadsheet program of the tests' own, sharing no code with the terminal:
it reads and saves .xlsx workbooks with Python's zipfile and XML parser.

  workbook_tool.py trader BOOK TABLESHEET NEWSHEET
      saves BOOK with a sheet NEWSHEET added (A1 "Сумма", B1 the formula
      SUM(1,2)) and, on TABLESHEET beside the table and below it, AZ3
      "Заметка", AZ4 the formula SUM(1,2) and A60 "Итого" (each only where it
      is not there yet);
      every other part of the book is saved as it was.
  workbook_tool.py break BOOK TABLESHEET
      saves BOOK with the XML of TABLESHEET cut in the middle.
  workbook_tool.py formula BOOK NEWSHEET FORMULA
      saves BOOK with a sheet NEWSHEET added whose A1 holds FORMULA with the
      result 0 of an earlier calculation, and the book's calculation settings
      as this program saves them (calcPr with calcId="191029" alone);
      every other part of the book is saved as it was.
  workbook_tool.py large BOOK NEWSHEET MEGABYTES
      saves BOOK with a sheet NEWSHEET added whose rows (a number in column
      A, a note in B) take MEGABYTES million bytes, stored without compression as some
      programs save a large sheet; every other part of the book is saved as
      it was.
  workbook_tool.py calc BOOK
      prints the attributes of the book's calculation settings (calcPr),
      "name=value" one a line in name order; nothing when it has none.
  workbook_tool.py dump BOOK
      prints "sheet NAME" for each sheet in the book's order, then one line a
      cell, "NAME!REF=text" or "NAME!REF:=formula", sheet by sheet.
"""
import os
import posixpath
import re
import sys
import zipfile
import xml.etree.ElementTree as ET

MAIN = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
PKG = "http://schemas.openxmlformats.org/package/2006/relationships"
TYPES = "http://schemas.openxmlformats.org/package/2006/content-types"
M = "{%s}" % MAIN

for prefix, uri in (("", MAIN), ("r", REL)):
    ET.register_namespace(prefix, uri)


def read(book):
    with zipfile.ZipFile(book) as z:
        return [(i.filename, z.read(i.filename)) for i in z.infolist()]


def save(book, parts, stored=()):
    temporary = book + ".saving"
    with zipfile.ZipFile(temporary, "w", zipfile.ZIP_DEFLATED) as z:
        for name, data in parts:
            z.writestr(name, data, zipfile.ZIP_STORED if name in stored else zipfile.ZIP_DEFLATED)
    os.replace(temporary, book)


def xml(root):
    return b'<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\r\n' + ET.tostring(root, encoding="utf-8")


def sheets(parts):
    """(name, part name) of every sheet, in the book's order."""
    data = dict(parts)
    book = ET.fromstring(data["xl/workbook.xml"])
    rels = ET.fromstring(data["xl/_rels/workbook.xml.rels"])
    targets = {r.get("Id"): posixpath.normpath(posixpath.join("xl", r.get("Target"))) for r in rels}
    return [(s.get("name"), targets[s.get("{%s}id" % REL)]) for s in book.iter(M + "sheet")]


def column_number(ref):
    n = 0
    for ch in re.match(r"[A-Z]+", ref).group(0):
        n = n * 26 + ord(ch) - 64
    return n


def put_cell(sheet_root, ref, text=None, formula=None):
    data = sheet_root.find(M + "sheetData")
    row_number = int(re.search(r"\d+", ref).group(0))
    row = next((r for r in data if int(r.get("r")) == row_number), None)
    if row is None:
        row = ET.Element(M + "row", {"r": str(row_number)})
        later = [i for i, r in enumerate(data) if int(r.get("r")) > row_number]
        data.insert(later[0] if later else len(data), row)
    if any(c.get("r") == ref for c in row):
        return
    row.attrib.pop("spans", None)
    cell = ET.Element(M + "c", {"r": ref})
    if formula is not None:
        ET.SubElement(cell, M + "f").text = formula
    else:
        cell.set("t", "inlineStr")
        ET.SubElement(ET.SubElement(cell, M + "is"), M + "t").text = text
    later = [i for i, c in enumerate(row) if column_number(c.get("r")) > column_number(ref)]
    row.insert(later[0] if later else len(row), cell)


def trader(book, table_sheet, new_sheet):
    parts = read(book)
    data = dict(parts)
    table_part = dict(sheets(parts))[table_sheet]
    root = ET.fromstring(data[table_part])
    put_cell(root, "AZ3", text="Заметка")
    put_cell(root, "AZ4", formula="SUM(1,2)")
    put_cell(root, "A60", text="Итого")
    data[table_part] = xml(root)

    sheet = ET.Element(M + "worksheet")
    put_rows = ET.SubElement(sheet, M + "sheetData")
    row = ET.SubElement(put_rows, M + "row", {"r": "1"})
    a1 = ET.SubElement(row, M + "c", {"r": "A1", "t": "inlineStr"})
    ET.SubElement(ET.SubElement(a1, M + "is"), M + "t").text = "Сумма"
    b1 = ET.SubElement(row, M + "c", {"r": "B1"})
    ET.SubElement(b1, M + "f").text = "SUM(1,2)"
    ET.SubElement(b1, M + "v").text = "3"
    add_sheet(book, parts, data, new_sheet, sheet)


def add_sheet(book, parts, data, new_sheet, sheet, calculation=None, stored=False):
    """Saves the book with the sheet added last (an element, or its XML);
    `calculation`: the attributes its calcPr takes; `stored`: the sheet is
    saved without compression."""
    number = 1
    while "xl/worksheets/sheet%d.xml" % number in data:
        number += 1
    part = "xl/worksheets/sheet%d.xml" % number

    rels = ET.fromstring(data["xl/_rels/workbook.xml.rels"])
    ids = {r.get("Id") for r in rels}
    rid = next("rId%d" % n for n in range(1, 1000) if "rId%d" % n not in ids)
    ET.SubElement(rels, "{%s}Relationship" % PKG, {"Id": rid, "Type": REL + "/worksheet",
                                                  "Target": "worksheets/sheet%d.xml" % number})
    wb = ET.fromstring(data["xl/workbook.xml"])
    listed = wb.find(M + "sheets")
    top = max(int(s.get("sheetId")) for s in listed)
    ET.SubElement(listed, M + "sheet", {"name": new_sheet, "sheetId": str(top + 1), "{%s}id" % REL: rid})
    if calculation is not None:
        settings = wb.find(M + "calcPr")
        if settings is None:
            settings = ET.SubElement(wb, M + "calcPr")
        settings.attrib.clear()
        settings.attrib.update(calculation)
    types = ET.fromstring(data["[Content_Types].xml"])
    ET.SubElement(types, "{%s}Override" % TYPES, {
        "PartName": "/" + part,
        "ContentType": "application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"})

    ET.register_namespace("", PKG)
    data["xl/_rels/workbook.xml.rels"] = xml(rels)
    ET.register_namespace("", TYPES)
    data["[Content_Types].xml"] = xml(types)
    ET.register_namespace("", MAIN)
    data["xl/workbook.xml"] = xml(wb)
    data[part] = sheet if isinstance(sheet, bytes) else xml(sheet)
    names = [name for name, _ in parts] + [part]
    save(book, [(name, data[name]) for name in names], (part,) if stored else ())


def formula(book, new_sheet, text):
    parts = read(book)
    sheet = ET.Element(M + "worksheet")
    row = ET.SubElement(ET.SubElement(sheet, M + "sheetData"), M + "row", {"r": "1"})
    a1 = ET.SubElement(row, M + "c", {"r": "A1"})
    ET.SubElement(a1, M + "f").text = text
    ET.SubElement(a1, M + "v").text = "0"
    add_sheet(book, parts, dict(parts), new_sheet, sheet, {"calcId": "191029"})


def large(book, new_sheet, megabytes):
    size = int(float(megabytes) * 1000000)
    head = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\r\n<worksheet xmlns="%s"><sheetData>'
            % MAIN).encode()
    tail = b"</sheetData></worksheet>"
    rows = []
    length = len(head) + len(tail)
    number = 1
    note = b"note " * 80
    while length < size:
        row = b'<row r="%d"><c r="A%d"><v>%d</v></c><c r="B%d" t="inlineStr"><is><t>%s</t></is></c></row>' % (
            number, number, number * 7919 % 1000003, number, note)
        rows.append(row)
        length += len(row)
        number += 1
    parts = read(book)
    add_sheet(book, parts, dict(parts), new_sheet, head + b"".join(rows) + tail, stored=True)


def calc(book):
    settings = ET.fromstring(dict(read(book))["xl/workbook.xml"]).find(M + "calcPr")
    for name, value in sorted(settings.attrib.items() if settings is not None else []):
        print("%s=%s" % (name, value))


def break_sheet(book, table_sheet):
    parts = read(book)
    part = dict(sheets(parts))[table_sheet]
    save(book, [(name, data[: len(data) // 2] if name == part else data) for name, data in parts])


def dump(book):
    parts = read(book)
    data = dict(parts)
    listed = sheets(parts)
    for name, _ in listed:
        print("sheet " + name)
    for name, part in listed:
        for cell in ET.fromstring(data[part]).iter(M + "c"):
            formula = cell.find(M + "f")
            if formula is not None:
                print("%s!%s:=%s" % (name, cell.get("r"), formula.text))
            elif cell.get("t") == "inlineStr":
                print("%s!%s=%s" % (name, cell.get("r"), "".join(cell.find(M + "is").itertext())))
            elif cell.find(M + "v") is not None:
                print("%s!%s=%s" % (name, cell.get("r"), cell.find(M + "v").text))


if __name__ == "__main__":
    command, args = sys.argv[1], sys.argv[2:]
    {"trader": trader, "formula": formula, "large": large, "calc": calc, "break": break_sheet,
     "dump": dump}[command](*args)
