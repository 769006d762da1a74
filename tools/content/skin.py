"""Packs style.qss into shell/content/skin.skn (the program's skin file format)."""
import os
import struct
import sys
import zlib

from qvcommon import HERE, SHELL_OUT, ensure_dir

MAGIC = b"QVSKIN01"


def pack(entries):
    """entries: list of (name, raw bytes) -> skin file bytes."""
    if not 1 <= len(entries) <= 64:
        raise ValueError("a skin holds 1..64 entries")
    out = bytearray(MAGIC)
    out += struct.pack("<I", len(entries))
    for name, raw in entries:
        nb = name.encode("utf-8")
        if not 1 <= len(nb) <= 255:
            raise ValueError("entry name length out of range: %r" % name)
        if len(raw) > 16 * 1024 * 1024:
            raise ValueError("entry too large: %r" % name)
        z = zlib.compress(raw, 9)
        out += struct.pack("<H", len(nb)) + nb
        out += struct.pack("<III", len(z), len(raw), zlib.crc32(raw) & 0xFFFFFFFF)
        out += z
    return bytes(out)


def unpack(data):
    """Skin file bytes -> dict name -> raw bytes, checking sizes and CRCs."""
    if data[:8] != MAGIC:
        raise ValueError("bad magic")
    (n,) = struct.unpack_from("<I", data, 8)
    pos = 12
    res = {}
    for _ in range(n):
        (L,) = struct.unpack_from("<H", data, pos)
        pos += 2
        name = data[pos:pos + L].decode("utf-8")
        pos += L
        s, r, crc = struct.unpack_from("<III", data, pos)
        pos += 12
        raw = zlib.decompress(data[pos:pos + s])
        pos += s
        if len(raw) != r or zlib.crc32(raw) & 0xFFFFFFFF != crc:
            raise ValueError("entry %s damaged" % name)
        res[name] = raw
    if pos != len(data):
        raise ValueError("trailing bytes")
    return res


def main():
    ensure_dir(SHELL_OUT)
    with open(os.path.join(HERE, "style.qss"), "rb") as f:
        qss = f.read()
    qss.decode("utf-8")
    data = pack([("style.qss", qss)])
    assert unpack(data)["style.qss"] == qss
    with open(os.path.join(SHELL_OUT, "skin.skn"), "wb") as f:
        f.write(data)


if __name__ == "__main__":
    sys.exit(main())
