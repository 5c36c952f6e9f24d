#!/usr/bin/python3
"""write_workbook.py DESCRIPTION.json OUT.xls|OUT.ods

Writes a workbook for the tests and benches. DESCRIPTION is {"sheets": [{"name": ..., "rows":
[[cell, ...], ...]}]}; a cell is null (left empty), {"s": text}, {"n": number} or
{"d": "yyyy-mm-dd"} (a date cell). .xls is written with xlwt, .ods by hand (it is a zip of XML).
"""
import datetime
import json
import sys
import zipfile
from xml.sax.saxutils import escape


def write_xls(sheets, out):
    import xlwt
    book = xlwt.Workbook(encoding="utf-8")
    date_style = xlwt.easyxf(num_format_str="yyyy-mm-dd")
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


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        sheets = json.load(f)["sheets"]
    out = sys.argv[2]
    if out.lower().endswith(".xls"):
        write_xls(sheets, out)
    elif out.lower().endswith(".ods"):
        write_ods(sheets, out)
    else:
        sys.exit("unknown kind: " + out)


if __name__ == "__main__":
    main()
