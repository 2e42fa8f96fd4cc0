#!/usr/bin/env python3
"""An independent reader of a pack file's content seal: prints the stored seal and the seal
recomputed from the rows, both as hexadecimal, on one line each."""
import hashlib
import sqlite3
import struct
import sys


def feed_value(h, v):
    if v is None:
        h.update(b"\x00")
    elif isinstance(v, int):
        h.update(b"\x01" + struct.pack(">q", v))
    elif isinstance(v, float):
        h.update(b"\x02" + struct.pack(">d", v))
    elif isinstance(v, str):
        b = v.encode("utf-8")
        h.update(b"\x03" + struct.pack(">Q", len(b)) + b)
    else:
        b = bytes(v)
        h.update(b"\x04" + struct.pack(">Q", len(b)) + b)


def quote(name):
    return '"' + name.replace('"', '""') + '"'


def main(path):
    db = sqlite3.connect("file:" + path + "?mode=ro", uri=True)
    db.text_factory = str
    h = hashlib.sha256()
    for row in db.execute("SELECT version, name, sha256 FROM main.schema_migrations ORDER BY version"):
        for v in row:
            feed_value(h, v)
    tables = [r[0] for r in db.execute(
        "SELECT name FROM main.sqlite_schema WHERE type = 'table' AND substr(name, 1, 7) <> 'sqlite_'")]
    for table in sorted(tables, key=lambda t: t.encode("utf-8")):
        if table in ("schema_migrations", "pack_seal"):
            continue
        h.update(table.encode("utf-8") + b"\x00")
        keys = [r[1] for r in sorted((r for r in db.execute("PRAGMA main.table_info(%s)" % quote(table)) if r[5] > 0),
                                     key=lambda r: r[5])]
        order = ", ".join(quote(k) + " COLLATE BINARY" for k in keys) or "rowid"
        for row in db.execute("SELECT * FROM main.%s ORDER BY %s" % (quote(table), order)):
            for v in row:
                feed_value(h, v)
    stored = db.execute("SELECT content_sha256 FROM pack_seal WHERE id = 1").fetchone()[0]
    print(bytes(stored).hex())
    print(h.hexdigest())


if __name__ == "__main__":
    main(sys.argv[1])
