#!/usr/bin/env python3
"""Makes a large outside quality-certificate file for benchmarks from tests/fixtures/qc-sample.mdb.

Usage: grow-qc-mdb.py SOURCE.mdb TARGET.mdb COPIES

The Jet 4 file qc-sample.mdb keeps the four rows of its table H_CL on one data page. This tool
appends COPIES copies of that page (each copy's four VINs renumbered LKR00000000000100 upwards, so
every VIN is unique), marks them in the table's usage map and sets the table's row count:
the result holds 4 + 4 * COPIES rows (COPIES = 50 000 gives 200 004 rows, about 200 MB).
The other columns repeat the four sample rows. It prints the row count and the last VIN.
Only for qc-sample.mdb as shipped: it checks the page layout it relies on and stops otherwise.
"""
import re
import sys

PAGE = 4096
TDEF_PAGE = 24   # table definition page of H_CL in qc-sample.mdb
DATA_PAGE = 27   # its one data page


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    src, dst, copies = sys.argv[1], sys.argv[2], int(sys.argv[3])
    d = bytearray(open(src, 'rb').read())
    page = bytes(d[DATA_PAGE * PAGE:(DATA_PAGE + 1) * PAGE])
    vins = [m.start() for m in re.finditer(rb'[Ll][Kk][Rr][0-9]{14}', page)]
    if len(vins) != 4:
        sys.exit('unexpected source file: the data page does not hold four VINs')
    tdef = d[TDEF_PAGE * PAGE:(TDEF_PAGE + 1) * PAGE]
    ptr = int.from_bytes(tdef[55:59], 'little')   # usage map: row within its page, page
    row, map_page = ptr & 0xff, ptr >> 8
    mp = d[map_page * PAGE:(map_page + 1) * PAGE]
    start = int.from_bytes(mp[14 + 2 * row:16 + 2 * row], 'little') & 0x1fff
    end = PAGE if row == 0 else int.from_bytes(mp[14 + 2 * (row - 1):16 + 2 * (row - 1)], 'little') & 0x1fff
    if mp[start] != 1:
        sys.exit('unexpected source file: the usage map is not a reference map')
    slots = (end - start - 1) // 4
    first = len(d) // PAGE
    data_pages = [DATA_PAGE] + list(range(first, first + copies))
    bits = (PAGE - 4) * 8
    maps = data_pages[-1] // bits + 1
    if maps > slots:
        sys.exit('too many copies for the usage map (%d map pages, %d slots)' % (maps, slots))
    out = bytearray(d)
    for j in range(copies):
        p = bytearray(page)
        for r, pos in enumerate(vins):
            p[pos:pos + 17] = ('LKR' + '%014d' % (100 + j * 4 + r)).encode()
        out += p
    map_first = first + copies
    for m in range(maps):
        bm = bytearray(PAGE)
        bm[0], bm[1] = 5, 1
        for pg in data_pages:
            if pg // bits == m:
                i = pg % bits
                bm[4 + i // 8] |= 1 << (i % 8)
        out += bm
        at = map_page * PAGE + start + 1 + 4 * m
        out[at:at + 4] = (map_first + m).to_bytes(4, 'little')
    total = 4 + 4 * copies
    out[TDEF_PAGE * PAGE + 16:TDEF_PAGE * PAGE + 20] = total.to_bytes(4, 'little')
    open(dst, 'wb').write(out)
    print('rows', total, 'bytes', len(out), 'last VIN', 'LKR%014d' % (100 + (copies - 1) * 4 + 3))


if __name__ == '__main__':
    main()
