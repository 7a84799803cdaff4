#!/usr/bin/env python3
"""Reads an exported grid with readers that share no code with the program and prints what they saw
as JSON: {"sheets": [[[cell, ...], ...], ...]}, where a cell is {"t": text} or {"n": number}.
Usage: export_reader.py xls|csv|htm|rtf|txt FILE"""
import csv
import html.parser
import json
import subprocess
import sys


class TableParser(html.parser.HTMLParser):
    """Collects the text of every th/td, row by row."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.rows, self.row, self.cell = [], None, None

    def handle_starttag(self, tag, attrs):
        if tag == "tr":
            self.row = []
        elif tag == "br" and self.cell is not None:
            self.cell.append("\n")
        elif tag in ("td", "th"):
            self.cell = []

    def handle_endtag(self, tag):
        if tag in ("td", "th") and self.cell is not None:
            self.row.append({"t": "".join(self.cell)})
            self.cell = None
        elif tag == "tr" and self.row is not None:
            self.rows.append(self.row)
            self.row = None

    def handle_data(self, data):
        if self.cell is not None:
            self.cell.append(data)


def read_xls(path):
    import xlrd

    book = xlrd.open_workbook(path)
    sheets = []
    for sheet in book.sheets():
        rows = []
        for r in range(sheet.nrows):
            row = []
            for cell in sheet.row(r):
                if cell.ctype == xlrd.XL_CELL_NUMBER:
                    row.append({"n": cell.value})
                elif cell.ctype == xlrd.XL_CELL_DATE:
                    when = xlrd.xldate.xldate_as_datetime(cell.value, book.datemode)
                    row.append({"t": when.strftime("%Y-%m-%d %H:%M:%S"), "date": True})
                else:
                    row.append({"t": cell.value if cell.ctype == xlrd.XL_CELL_TEXT else ""})
            rows.append(row)
        sheets.append({"name": sheet.name, "rows": rows})
    return sheets


def read_html_text(text):
    parser = TableParser()
    parser.feed(text)
    parser.close()
    return [{"rows": parser.rows}]


def main():
    kind, path = sys.argv[1], sys.argv[2]
    if kind == "xls":
        sheets = read_xls(path)
    elif kind == "csv":
        # As spreadsheet programs do: a UTF-8 byte-order mark is taken off, not read as text.
        with open(path, newline="", encoding="utf-8-sig") as f:
            sheets = [{"rows": [[{"t": c} for c in row] for row in csv.reader(f, strict=True)]}]
    elif kind == "txt":
        with open(path, newline="", encoding="utf-8") as f:
            lines = f.read().split("\r\n")
        if lines and lines[-1] == "":
            lines.pop()
        sheets = [{"rows": [[{"t": c} for c in line.split("\t")] for line in lines]}]
    elif kind == "htm":
        with open(path, encoding="utf-8") as f:
            sheets = read_html_text(f.read())
    elif kind == "rtf":
        out = subprocess.run(["unrtf", "--html", path], check=True, capture_output=True).stdout
        sheets = read_html_text(out.decode("utf-8", errors="replace"))
    else:
        sys.exit("unknown format " + kind)
    json.dump({"sheets": sheets}, sys.stdout)


if __name__ == "__main__":
    main()
