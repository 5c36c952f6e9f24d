#!/usr/bin/python3
"""write_workbook.py DESCRIPTION.json OUT.xls|OUT.ods|OUT.xlsx

Writes a workbook for the tests and benches. DESCRIPTION is {"sheets": [{"name": ..., "rows":
[[cell, ...], ...]}], "date1904": false}; a cell is null (left empty), {"s": text}, {"n": number}
or {"d": "yyyy-mm-dd"} (a date cell). .xls is written with xlwt, .ods by hand (it is a zip of XML).
.xls cells may also be {"dt": "yyyy-mm-dd hh:mm:ss"}, {"b": true} (yes/no), {"e": "#DIV/0!"},
{"rich": [text, ...]} (runs in alternating fonts) or a formula with the result Excel keeps for
it, which xlwt does not write: {"f": "1+2", "r": ["n", 3]} with "n" number, "s" text, "b"
yes/no, "e" error or "empty" (an empty text).
{"encrypted": true} with OUT.xlsx writes an .xlsx saved with a password as Excel keeps it: a
compound file (written by xlwt's) whose EncryptedPackage stream holds the encrypted package.
"""
import datetime
import io
import json
import struct
import sys
import zipfile
from xml.sax.saxutils import escape


XLS_ERRORS = {"#NULL!": 0x00, "#DIV/0!": 0x07, "#VALUE!": 0x0F, "#REF!": 0x17, "#NAME?": 0x1D,
              "#NUM!": 0x24, "#N/A": 0x2A}


def formula_cell(xlwt, row, col, xf, formula, result):
    """A FORMULA record with its kept result (and the STRING record a text result takes)."""
    import struct
    from xlwt import Cell

    class ResultFormula(Cell.FormulaCell):
        __slots__ = ["result"]

        def get_biff_data(self):
            kind, value = self.result
            if kind == "n":
                res = struct.pack("<d", value)
            else:
                code = {"s": 0, "b": 1, "e": 2, "empty": 3}[kind]
                byte = int(value) if kind == "b" else XLS_ERRORS[value] if kind == "e" else 0
                res = struct.pack("<BBBBHH", code, 0, byte, 0, 0, 0xFFFF)
            data = struct.pack("<3H", self.rowx, self.colx, self.xf_idx) + res + struct.pack("<HL", 0, 0) + self.frmla.rpn()
            record = struct.pack("<HH", 0x0006, len(data)) + data
            if kind == "s":
                chars = value.encode("utf_16_le")
                text = struct.pack("<HB", len(chars) // 2, 1) + chars
                record += struct.pack("<HH", 0x0207, len(text)) + text
            return record

    cell = ResultFormula(row, col, xf, xlwt.Formula(formula))
    cell.result = result
    return cell


def write_xls(sheets, out, date1904=False):
    import xlwt
    from xlwt import Cell
    book = xlwt.Workbook(encoding="utf-8")
    book.dates_1904 = date1904
    date_style = xlwt.easyxf(num_format_str="yyyy-mm-dd")
    datetime_style = xlwt.easyxf(num_format_str="yyyy-mm-dd hh:mm:ss")
    plain = book.add_style(xlwt.Style.default_style)
    bold = xlwt.Font()
    bold.bold = True
    for sheet in sheets:
        ws = book.add_sheet(sheet["name"])
        for r, row in enumerate(sheet["rows"]):
            for c, cell in enumerate(row):
                if cell is None:
                    continue
                if "s" in cell:
                    ws.write(r, c, cell["s"])
                elif "n" in cell:
                    ws.write(r, c, cell["n"])
                elif "d" in cell:
                    ws.write(r, c, datetime.datetime.strptime(cell["d"], "%Y-%m-%d"), date_style)
                elif "dt" in cell:
                    ws.write(r, c, datetime.datetime.strptime(cell["dt"], "%Y-%m-%d %H:%M:%S"), datetime_style)
                elif "b" in cell:
                    ws.write(r, c, bool(cell["b"]))
                elif "e" in cell:
                    ws.row(r).insert_cell(c, Cell.ErrorCell(r, c, plain, cell["e"]))
                elif "rich" in cell:
                    ws.write_rich_text(r, c, [(t, bold) if i % 2 else t for i, t in enumerate(cell["rich"])])
                elif "f" in cell:
                    ws.row(r).insert_cell(c, formula_cell(xlwt, r, c, plain, cell["f"], cell["r"]))
    book.save(out)


def write_ods(sheets, out):
    body = []
    for sheet in sheets:
        body.append('<table:table table:name="%s">' % escape(sheet["name"], {'"': "&quot;"}))
        for row in sheet["rows"]:
            body.append("<table:table-row>")
            for cell in row:
                if cell is None:
                    body.append("<table:table-cell/>")
                elif "s" in cell:
                    body.append('<table:table-cell office:value-type="string"><text:p>%s</text:p></table:table-cell>' % escape(cell["s"]))
                elif "n" in cell:
                    body.append('<table:table-cell office:value-type="float" office:value="%r"><text:p>%r</text:p></table:table-cell>' % (cell["n"], cell["n"]))
                elif "d" in cell:
                    body.append('<table:table-cell table:style-name="ce1" office:value-type="date" office:date-value="%s"><text:p>%s</text:p></table:table-cell>' % (cell["d"], cell["d"]))
            body.append("</table:table-row>")
        body.append("</table:table>")
    ns = ('xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
          'xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" '
          'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" '
          'xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" '
          'xmlns:number="urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0" '
          'xmlns:manifest="urn:oasis:names:tc:opendocument:xmlns:manifest:1.0"')
    styles = ('<office:automatic-styles>'
              '<number:date-style style:name="N37"><number:year number:style="long"/><number:text>-</number:text>'
              '<number:month number:style="long"/><number:text>-</number:text><number:day number:style="long"/></number:date-style>'
              '<style:style style:name="ce1" style:family="table-cell" style:data-style-name="N37"/>'
              '</office:automatic-styles>')
    content = ('<?xml version="1.0" encoding="UTF-8"?><office:document-content %s office:version="1.2">%s'
               '<office:body><office:spreadsheet>%s</office:spreadsheet></office:body></office:document-content>'
               % (ns, styles, "".join(body)))
    manifest = ('<?xml version="1.0" encoding="UTF-8"?><manifest:manifest %s manifest:version="1.2">'
                '<manifest:file-entry manifest:full-path="/" manifest:media-type="application/vnd.oasis.opendocument.spreadsheet"/>'
                '<manifest:file-entry manifest:full-path="content.xml" manifest:media-type="text/xml"/>'
                '</manifest:manifest>' % ns)
    with zipfile.ZipFile(out, "w") as z:
        z.writestr(zipfile.ZipInfo("mimetype"), "application/vnd.oasis.opendocument.spreadsheet")
        z.writestr("content.xml", content, zipfile.ZIP_DEFLATED)
        z.writestr("META-INF/manifest.xml", manifest, zipfile.ZIP_DEFLATED)


def write_encrypted_xlsx(out):
    """The compound file of a password-protected .xlsx: xlwt's writer makes it with one stream,
    renamed here from Workbook to EncryptedPackage. Its bytes stand for the encrypted zip: no
    reader gets past the name."""
    from xlwt.CompoundDoc import XlsDoc
    buffer = io.BytesIO()
    XlsDoc().save(buffer, b"\x5a" * 8192)
    data = bytearray(buffer.getvalue())
    old = "Workbook\0".encode("utf_16_le")
    at = data.index(old + b"\0" * (64 - len(old)))
    new = "EncryptedPackage\0".encode("utf_16_le")
    data[at:at + 64] = new + b"\0" * (64 - len(new))
    data[at + 64:at + 66] = struct.pack("<H", len(new))
    with open(out, "wb") as f:
        f.write(data)


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        description = json.load(f)
    out = sys.argv[2]
    if description.get("encrypted") and out.lower().endswith(".xlsx"):
        write_encrypted_xlsx(out)
        return
    sheets = description["sheets"]
    if out.lower().endswith(".xls"):
        write_xls(sheets, out, description.get("date1904", False))
    elif out.lower().endswith(".ods"):
        write_ods(sheets, out)
    else:
        sys.exit("unknown kind: " + out)


if __name__ == "__main__":
    main()
