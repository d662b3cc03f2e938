"""Writes the workbooks the import tests read, with an independent writer.

Run with Debian's /usr/bin/python3 (it has openpyxl). The job is one JSON
object on standard input:

  {"path": out, "sheets": [{"title": t, "rows": [[cell, ...], ...]}, ...]}
      a workbook written by openpyxl. A cell is null (left empty), a number,
      a string (one starting with "=" is a formula), true/false,
      {"float": x} (a real number even when whole), {"date": "2024-01-05"}.
  {"path": out, "load": workbook, "set": {"D4": value, ...}}
      an existing workbook opened with openpyxl, cells of its first sheet set
      (values as above), saved as out.
  {"path": out, "parts": {name: text, ...}}
      a ZIP archive of exactly these parts (hand-written XML).
  {"path": out, "encrypted": true}
      the container a password-protected workbook is saved in: an OLE
      compound file holding EncryptionInfo and EncryptedPackage.

After writing, a workbook may be stretched:
  "filler_parts": n    adds n small parts;
  "zero_part": n       adds a part of n zero bytes (deflated, so it is small),
                       named "zero_name" (default xl/media/zeros.bin);
  "lie": true          records that zero part as 1000 bytes unpacked.
"""
import datetime
import json
import os
import struct
import sys
import zipfile


def cell_value(v):
    if isinstance(v, dict):
        if "float" in v:
            return float(v["float"])
        if "date" in v:
            return datetime.datetime.fromisoformat(v["date"])
    return v


def write_openpyxl(job):
    import openpyxl

    if "load" in job:
        wb = openpyxl.load_workbook(job["load"])
        ws = wb.worksheets[0]
        for ref, v in job.get("set", {}).items():
            ws[ref] = cell_value(v)
    else:
        wb = openpyxl.Workbook()
        wb.remove(wb.active)
        for sheet in job["sheets"]:
            ws = wb.create_sheet(sheet.get("title"))
            for r, row in enumerate(sheet.get("rows", []), start=1):
                for c, v in enumerate(row, start=1):
                    if v is not None:
                        ws.cell(row=r, column=c, value=cell_value(v))
    wb.save(job["path"])


def write_parts(job):
    with zipfile.ZipFile(job["path"], "w", zipfile.ZIP_DEFLATED) as z:
        for name, text in job["parts"].items():
            z.writestr(name, text)


def write_compound_file(path):
    """A version 3 compound file with two streams of 4096 bytes and more."""
    sector = 512
    end, free, fat_sect = 0xFFFFFFFE, 0xFFFFFFFF, 0xFFFFFFFD
    info = struct.pack("<HHI", 4, 4, 0x40) + b'<?xml version="1.0"?><encryption/>'
    info = info.ljust(4096, b"\0")
    package = struct.pack("<Q", 5000) + os.urandom(8192)
    streams = [("EncryptionInfo", info), ("EncryptedPackage", package)]

    fat = [fat_sect, end]  # sector 0: this FAT, sector 1: the directory
    starts = []
    for _, data in streams:
        count = (len(data) + sector - 1) // sector
        first = len(fat)
        starts.append(first)
        fat += [first + i + 1 for i in range(count - 1)] + [end]
    fat += [free] * (sector // 4 - len(fat))

    def entry(name, kind, left, right, child, start, size):
        raw = (name + "\0").encode("utf-16-le") if name else b""
        return (raw.ljust(64, b"\0") + struct.pack("<HBB", len(raw), kind, 1) +
                struct.pack("<III", left, right, child) + b"\0" * 16 + struct.pack("<I", 0) +
                b"\0" * 16 + struct.pack("<IQ", start, size))

    directory = (entry("Root Entry", 5, free, free, 1, end, 0) +
                 entry(streams[0][0], 2, free, 2, free, starts[0], len(streams[0][1])) +
                 entry(streams[1][0], 2, free, free, free, starts[1], len(streams[1][1])) +
                 entry("", 0, free, free, free, 0, 0))
    header = (bytes.fromhex("D0CF11E0A1B11AE1") + b"\0" * 16 +
              struct.pack("<HHHHH", 0x3E, 3, 0xFFFE, 9, 6) + b"\0" * 6 +
              struct.pack("<IIIIIIIII", 0, 1, 1, 0, 4096, end, 0, end, 0) +
              struct.pack("<I", 0) + struct.pack("<I", free) * 108)
    body = struct.pack("<%dI" % len(fat), *fat) + directory
    for _, data in streams:
        body += data.ljust((len(data) + sector - 1) // sector * sector, b"\0")
    with open(path, "wb") as f:
        f.write(header + body)


def stretch(job):
    path = job["path"]
    if job.get("filler_parts") or job.get("zero_part"):
        with zipfile.ZipFile(path, "a", zipfile.ZIP_DEFLATED) as z:
            for i in range(job.get("filler_parts", 0)):
                z.writestr("customXml/filler%d.xml" % i, "<x/>")
            if job.get("zero_part"):
                z.writestr(job.get("zero_name", "xl/media/zeros.bin"), b"\0" * job["zero_part"])
    if job.get("lie"):
        data = bytearray(open(path, "rb").read())
        name = job.get("zero_name", "xl/media/zeros.bin").encode()

        def record_small(signature, name_length_at, name_at, size_at):
            found = 0
            at = data.find(signature)
            while at >= 0:
                n = struct.unpack_from("<H", data, at + name_length_at)[0]
                if bytes(data[at + name_at:at + name_at + n]) == name:
                    struct.pack_into("<I", data, at + size_at, 1000)
                    found += 1
                at = data.find(signature, at + 4)
            return found

        # The local header and the central directory entry both record the size.
        lied = record_small(b"PK\x03\x04", 26, 30, 22) + record_small(b"PK\x01\x02", 28, 46, 24)
        assert lied == 2, "zero part not found"
        open(path, "wb").write(bytes(data))


def main():
    job = json.load(sys.stdin)
    if job.get("encrypted"):
        write_compound_file(job["path"])
    elif "parts" in job:
        write_parts(job)
    else:
        write_openpyxl(job)
    stretch(job)


main()
