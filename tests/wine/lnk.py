"""Reads shortcuts (.lnk, the shell link format) back for the installer's test: one line per
file, `NAME<TAB>target=...<TAB>arguments=...<TAB>workdir=...<TAB>icon=...`. The target is the
link's local path (its LinkInfo); the other fields are its string data."""
import struct
import sys

HAS_ID_LIST, HAS_LINK_INFO, IS_UNICODE = 0x1, 0x2, 0x80
# The string data's fields in their order in the file, each after its flag.
STRINGS = [(0x4, "description"), (0x8, "relative"), (0x10, "workdir"), (0x20, "arguments"),
           (0x40, "icon")]


def read(data):
    if data[:4] != b"\x4c\0\0\0":
        raise ValueError("not a shell link")
    flags = struct.unpack_from("<I", data, 0x14)[0]
    fields = {}
    at = 0x4C
    if flags & HAS_ID_LIST:
        at += 2 + struct.unpack_from("<H", data, at)[0]
    if flags & HAS_LINK_INFO:
        size, header, info_flags, _, base = struct.unpack_from("<5I", data, at)
        if info_flags & 1:  # VolumeIDAndLocalBasePath
            if header >= 0x24:  # the Unicode path is there too
                ubase = struct.unpack_from("<I", data, at + 0x1C)[0]
                text = data[at + ubase:at + size].decode("utf-16-le", "replace")
                fields["target"] = text.split("\0", 1)[0]
            else:
                fields["target"] = data[at + base:data.index(b"\0", at + base)].decode("cp1252")
        at += size
    for flag, name in STRINGS:
        if flags & flag:
            count = struct.unpack_from("<H", data, at)[0]
            at += 2
            width = 2 if flags & IS_UNICODE else 1
            raw = data[at:at + count * width]
            fields[name] = raw.decode("utf-16-le" if width == 2 else "cp1252").rstrip("\0")
            at += count * width
    return fields


for path in sys.argv[1:]:
    f = read(open(path, "rb").read())
    print("\t".join([path.rsplit("/", 1)[-1]] +
                    [f"{k}={f.get(k, '')}" for k in ("target", "arguments", "workdir", "icon")]))
