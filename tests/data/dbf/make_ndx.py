"""Writes multi-level NDX indexes over RADIO.DBF with few keys per page, so that the trees have
three or four levels. Layout: 512-byte pages, header in page 0, leaves hold (0, record, key),
inner entries hold (child, 0, largest key of the child) and the last child goes in the trailing
pointer."""
import datetime
import struct
import dbf

PAGE = 512


def julian(d):
    return 0.0 if d is None else float(d.toordinal() - datetime.date(1899, 12, 30).toordinal()
                                       + 2415019)


def write_ndx(path, expr, key_type, key_len, per_page, keys):
    entry = 8 + (key_len + 3) // 4 * 4
    keys = sorted(keys)                       # (key bytes or number, record)
    pages = []                                # page images, page number = index + 1

    def pack_key(k):
        return struct.pack('<d', k) if key_type == 1 else k

    def add_page(entries, last):
        body = struct.pack('<I', len(entries))
        for left, rec, key in entries:
            body += struct.pack('<II', left, rec) + pack_key(key).ljust(entry - 8, b'\0')
        body += struct.pack('<I', last)
        pages.append(body.ljust(PAGE, b'\0'))
        return len(pages)

    level = []                                # (page number, largest key)
    for i in range(0, len(keys), per_page):
        chunk = keys[i:i + per_page]
        level.append((add_page([(0, rec, key) for key, rec in chunk], 0), chunk[-1][0]))
    while len(level) > 1:
        upper = []
        chunks = [level[i:i + per_page + 1] for i in range(0, len(level), per_page + 1)]
        if len(chunks) > 1 and len(chunks[-1]) == 1:     # no inner page without keys
            last = chunks.pop()
            chunks[-1] += last
        for chunk in chunks:
            inner = [(page, 0, key) for page, key in chunk[:-1]]
            upper.append((add_page(inner, chunk[-1][0]), chunk[-1][1]))
        level = upper
    root = level[0][0]
    header = struct.pack('<IIIHHHH', root, len(pages) + 1, 0, key_len, (PAGE - 8) // entry,
                         key_type, entry)
    header = (header + b'\0' * 4 + expr.encode() + b'\0').ljust(PAGE, b'\0')
    with open(path, 'wb') as f:
        f.write(header + b''.join(pages))


table = dbf.Table('RADIO.DBF')
table.open()
rows = [(dbf.recno(r) + 1, r) for r in table]
write_ndx('RNAME.NDX', 'NAME', 0, 12, 4,
          [(r.name.encode(), n) for n, r in rows])
write_ndx('RFREQ.NDX', 'FREQ', 1, 8, 5, [(r.freq, n) for n, r in rows])
write_ndx('RADDED.NDX', 'ADDED', 1, 8, 6, [(julian(r.added), n) for n, r in rows])
write_ndx('RNAMECH.NDX', 'NAME+STR(CH,4)', 0, 16, 7,
          [((r.name + '%4d' % r.ch).encode(), n) for n, r in rows])
table.close()
