"""Writes the table fixtures with python3-dbf and lists what that library reads back."""
import datetime
import dbf

NAMES = ['ALPHA', 'ALPHABET', 'ALP', 'BRAVO', 'CHARLIE', 'DELTA', 'ECHO', 'FOXTROT', 'GOLF',
         'HOTEL', 'INDIA', 'JULIET', 'KILO', 'LIMA', 'MIKE', 'NOVEMBER', 'OSCAR', 'PAPA',
         'QUEBEC', 'ROMEO']


def radio_row(i):
    name = NAMES[(i * 7) % len(NAMES)]
    if i % 9 == 4:
        name = name.lower()
    freq = ((i * 37) % 50) * 12.5 - 100.0 + (i % 3) * 0.00125
    added = None if i % 11 == 5 else datetime.date(1990 + (i * 5) % 35, 1 + i % 12, 1 + (i * 3) % 28)
    notes = 'Record %d\r\nsecond line\r\nthird' % (i + 1) if i % 3 == 0 else ''
    return (name, freq, (i * 13) % 40, i % 3 == 0, added, notes)


def small_row(i):
    name = NAMES[(i * 3) % len(NAMES)]
    added = datetime.date(2001 + (i * 7) % 20, 1 + (i * 5) % 12, 1 + i % 28)
    return (name, (i * 29) % 17 - 8.5, i % 2 == 0, added)


def write(path, fields, rows, deleted):
    table = dbf.Table(path, fields, dbf_type='db3')
    table.open(mode=dbf.READ_WRITE)
    for row in rows:
        table.append(row)
    for record in table:
        if deleted(dbf.recno(record) + 1):
            dbf.delete(record)
    table.close()


def listing(path, out):
    """One line per record: number, deletion mark and the fields as python3-dbf reads them."""
    table = dbf.Table(path)
    table.open()
    with open(out, 'w') as f:
        for record in table:
            values = []
            for name in table.field_names:
                v = record[name]
                if isinstance(v, str):
                    v = v.replace('\r\n', '|')
                elif isinstance(v, datetime.date):
                    v = v.strftime('%Y%m%d')
                elif v is None:
                    v = ''
                values.append(str(v))
            f.write('\t'.join([str(dbf.recno(record) + 1), '*' if dbf.is_deleted(record) else ' ']
                              + values) + '\n')
    table.close()


write('RADIO.DBF', 'name C(12); freq N(11,5); ch N(4,0); ok L; added D; notes M',
      [radio_row(i) for i in range(60)], lambda n: n % 7 == 4)
write('SMALL.DBF', 'name C(12); val N(6,1); ok L; added D',
      [small_row(i) for i in range(20)], lambda n: n in (3, 11))
listing('RADIO.DBF', 'RADIO.txt')
listing('SMALL.DBF', 'SMALL.txt')
