"""A writer of SWF movies: the compressed file, tags, shapes with solid and bitmap fills,
lossless and JPEG bitmaps, placements, and a streaming sound."""
import io
import struct
import zlib

TWIPS = 20


class Bits:
    """Bit fields, most significant bit first."""

    def __init__(self):
        self.out = bytearray()
        self.used = 0

    def ub(self, v, n):
        if v < 0 or v >= (1 << n) and n < 32:
            raise ValueError("%d does not fit %d bits" % (v, n))
        for i in range(n - 1, -1, -1):
            if self.used == 0:
                self.out.append(0)
            if (v >> i) & 1:
                self.out[-1] |= 0x80 >> self.used
            self.used = (self.used + 1) % 8

    def sb(self, v, n):
        if not -(1 << (n - 1)) <= v < (1 << (n - 1)):
            raise ValueError("%d does not fit %d signed bits" % (v, n))
        self.ub(v & ((1 << n) - 1), n)

    def data(self):
        self.used = 0
        return bytes(self.out)


def sbits(*values):
    n = 1
    for v in values:
        while not -(1 << (n - 1)) <= v < (1 << (n - 1)):
            n += 1
    return n


def ubits(v):
    return max(1, v.bit_length())


def u8(v):
    return struct.pack("<B", v)


def u16(v):
    return struct.pack("<H", v)


def s16(v):
    return struct.pack("<h", v)


def u32(v):
    return struct.pack("<I", v)


def rect(x0, x1, y0, y1):
    b = Bits()
    n = sbits(x0, x1, y0, y1)
    b.ub(n, 5)
    for v in (x0, x1, y0, y1):
        b.sb(v, n)
    return b.data()


def matrix(sx=1.0, sy=1.0, tx=0, ty=0, r0=0.0, r1=0.0):
    """x' = x*sx + y*r1 + tx, y' = x*r0 + y*sy + ty; translation in twips."""
    b = Bits()
    scale = (sx, sy) != (1.0, 1.0)
    b.ub(1 if scale else 0, 1)
    if scale:
        fx, fy = int(round(sx * 65536)), int(round(sy * 65536))
        n = sbits(fx, fy)
        b.ub(n, 5)
        b.sb(fx, n)
        b.sb(fy, n)
    rotate = (r0, r1) != (0.0, 0.0)
    b.ub(1 if rotate else 0, 1)
    if rotate:
        f0, f1 = int(round(r0 * 65536)), int(round(r1 * 65536))
        n = sbits(f0, f1)
        b.ub(n, 5)
        b.sb(f0, n)
        b.sb(f1, n)
    tx, ty = int(round(tx)), int(round(ty))
    n = sbits(tx, ty) if (tx or ty) else 0
    b.ub(n, 5)
    if n:
        b.sb(tx, n)
        b.sb(ty, n)
    return b.data()


def tag(code, body=b"", long=False):
    if not long and len(body) < 63:
        return u16((code << 6) | len(body)) + body
    return u16((code << 6) | 0x3F) + u32(len(body)) + body


def rgba(c):
    r, g, b = c[:3]
    a = c[3] if len(c) > 3 else 255
    return bytes((r, g, b, a))


# ------------------------------------------------------------------------------------------ tags
def show_frame():
    return tag(1)


def end():
    return tag(0)


def set_background(rgb):
    return tag(9, bytes(rgb[:3]))


def place(depth, character=None, mat=None, move=False):
    """PlaceObject2: a new placement, or with `move` a change of what stands at `depth`."""
    flags = (0x01 if move else 0) | (0x02 if character is not None else 0) | (0x04 if mat is not None else 0)
    body = u8(flags) + u16(depth)
    if character is not None:
        body += u16(character)
    if mat is not None:
        body += mat
    return tag(26, body)


def remove(depth):
    return tag(28, u16(depth))


def bits_lossless2(cid, img):
    """DefineBitsLossless2 from an RGBA image: premultiplied ARGB, zlib-compressed."""
    import numpy as np
    a = np.asarray(img.convert("RGBA"), dtype=np.uint16)
    alpha = a[..., 3:4]
    rgb = (a[..., :3] * alpha + 127) // 255
    argb = np.concatenate([alpha, rgb], axis=2).astype(np.uint8)
    body = u16(cid) + u8(5) + u16(img.width) + u16(img.height) + zlib.compress(argb.tobytes(), 9)
    return tag(36, body, long=True)


def bits_jpeg2(cid, img, quality=85):
    buf = io.BytesIO()
    img.convert("RGB").save(buf, "JPEG", quality=quality, optimize=True, progressive=False, subsampling="4:2:0")
    return tag(21, u16(cid) + buf.getvalue(), long=True)


class Shape:
    """A shape of closed contours and open strokes, in twips. A contour is filled with one
    style; its direction decides on which side of its edges the fill lies."""

    def __init__(self):
        self.fills = []   # encoded fill styles
        self.lines = []   # encoded line styles
        self.paths = []   # (fill, line, start, [segments]); a segment is (x, y) or (cx, cy, x, y)
        self.widths = [0]

    def solid(self, colour):
        self.fills.append(b"\x00" + rgba(colour))
        return len(self.fills)

    def bitmap(self, bitmap_id, scale, tx=0, ty=0, clipped=True):
        """A bitmap fill: `scale` twips to a bitmap pixel."""
        self.fills.append(u8(0x41 if clipped else 0x40) + u16(bitmap_id) + matrix(scale, scale, tx, ty))
        return len(self.fills)

    def line(self, width, colour):
        self.lines.append(u16(int(width)) + rgba(colour))
        self.widths.append(int(width))
        return len(self.lines)

    def contour(self, start, segments, fill=0, line=0):
        self.paths.append((fill, line, start, segments))

    def points(self):
        for _f, _l, start, segs in self.paths:
            yield start
            for s in segs:
                yield s[-2:]
                if len(s) == 4:
                    yield s[:2]

    def define(self, cid):
        """DefineShape3."""
        pts = [(int(round(x)), int(round(y))) for x, y in self.points()]
        pad = max(self.widths) // 2 + 1
        x0, x1 = min(p[0] for p in pts) - pad, max(p[0] for p in pts) + pad
        y0, y1 = min(p[1] for p in pts) - pad, max(p[1] for p in pts) + pad
        body = u16(cid) + rect(x0, x1, y0, y1)
        body += u8(len(self.fills)) + b"".join(self.fills)
        body += u8(len(self.lines)) + b"".join(self.lines)
        fbits = ubits(len(self.fills)) if self.fills else 0
        lbits = ubits(len(self.lines)) if self.lines else 0
        b = Bits()
        b.ub(fbits, 4)
        b.ub(lbits, 4)
        for fill, line, start, segs in self.paths:
            x, y = (int(round(v)) for v in start)
            # Filled on the right of the edges when the contour runs clockwise on screen.
            poly = [(x, y)] + [(int(round(s[-2])), int(round(s[-1]))) for s in segs]
            area = sum(poly[i][0] * poly[(i + 1) % len(poly)][1] - poly[(i + 1) % len(poly)][0] * poly[i][1]
                       for i in range(len(poly)))
            f0, f1 = (0, fill) if area > 0 else (fill, 0)
            b.ub(0, 1)
            b.ub(0x0F if lbits else 0x07, 5)
            n = sbits(x, y)
            b.ub(n, 5)
            b.sb(x, n)
            b.sb(y, n)
            if fbits:
                b.ub(f0, fbits)
                b.ub(f1, fbits)
            if lbits:
                b.ub(line, lbits)
            for s in segs:
                if len(s) == 2:
                    nx, ny = int(round(s[0])), int(round(s[1]))
                    dx, dy = nx - x, ny - y
                    n = max(2, sbits(dx, dy))
                    b.ub(1, 1)
                    b.ub(1, 1)
                    b.ub(n - 2, 4)
                    if dx and dy:
                        b.ub(1, 1)
                        b.sb(dx, n)
                        b.sb(dy, n)
                    elif dx:
                        b.ub(0, 2)
                        b.sb(dx, n)
                    else:
                        b.ub(0, 1)
                        b.ub(1, 1)
                        b.sb(dy, n)
                else:
                    cx, cy = int(round(s[0])), int(round(s[1]))
                    nx, ny = int(round(s[2])), int(round(s[3]))
                    d = (cx - x, cy - y, nx - cx, ny - cy)
                    n = max(2, sbits(*d))
                    b.ub(1, 1)
                    b.ub(0, 1)
                    b.ub(n - 2, 4)
                    for v in d:
                        b.sb(v, n)
                x, y = nx, ny
        b.ub(0, 6)
        return tag(32, body + b.data(), long=True)


def circle_segments(cx, cy, r, n=8):
    """A circle as `n` quadratic curves, clockwise on screen, starting at its right."""
    import math
    segs = []
    k = 1 / math.cos(math.pi / n)
    for i in range(n):
        a0, a1 = 2 * math.pi * i / n, 2 * math.pi * (i + 1) / n
        am = (a0 + a1) / 2
        segs.append((cx + r * k * math.cos(am), cy + r * k * math.sin(am), cx + r * math.cos(a1), cy + r * math.sin(a1)))
    return (cx + r, cy), segs


def rounded_rect(x0, y0, x1, y1, r):
    """A rounded rectangle, clockwise on screen."""
    segs = [(x1 - r, y0), (x1, y0, x1, y0 + r), (x1, y1 - r), (x1, y1, x1 - r, y1), (x0 + r, y1),
            (x0, y1, x0, y1 - r), (x0, y0 + r), (x0, y0, x0 + r, y0)]
    return (x0 + r, y0), segs


def bitmap_shape(cid, bitmap_id, w, h, scale):
    """A rectangle showing a whole bitmap of w x h pixels at `scale` twips to a pixel."""
    s = Shape()
    f = s.bitmap(bitmap_id, scale)
    W, H = w * scale, h * scale
    s.contour((0, 0), [(W, 0), (W, H), (0, H), (0, 0)], fill=f)
    return s.define(cid)


# ------------------------------------------------------------------------------------------ sound
def stream_head2(samples_per_frame, latency):
    """SoundStreamHead2: MP3, 44.1 kHz, 16-bit, stereo."""
    fmt = (3 << 2) | (1 << 1) | 1
    return tag(45, u8(fmt) + u8((2 << 4) | fmt) + u16(samples_per_frame) + s16(latency))


def stream_block(samples, seek, frames):
    return tag(19, u16(samples) + s16(seek) + frames, long=True)


MP3_KBPS = (0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0)


def mp3_frames(data):
    """The MPEG-1 layer III frames of an MP3 stream at 44.1 kHz; fails on anything else."""
    out, pos = [], 0
    while pos < len(data):
        h = data[pos:pos + 4]
        if len(h) < 4 or h[0] != 0xFF or (h[1] & 0xFE) != 0xFA or ((h[2] >> 2) & 3) != 0:
            raise SystemExit("mp3_frames: no MPEG-1 layer III frame at %d" % pos)
        n = 144000 * MP3_KBPS[h[2] >> 4] // 44100 + ((h[2] >> 1) & 1)
        out.append(data[pos:pos + n])
        pos += n
    return out


# ------------------------------------------------------------------------------------------ file
def compressed_movie(width_px, height_px, fps, frame_count, tags, version=5):
    """A "CWS" movie: the zlib stream, then three zero bytes, the size a multiple of four."""
    body = rect(0, width_px * TWIPS, 0, height_px * TWIPS) + u16(int(round(fps * 256))) + u16(frame_count)
    body += b"".join(tags) + end()
    for pieces in range(1, 17):
        # Full flushes between pieces of the body change the stream's length.
        c = zlib.compressobj(6, zlib.DEFLATED, 15, 9)
        z = b""
        step = -(-len(body) // pieces)
        for i in range(0, len(body), step):
            z += c.compress(body[i:i + step])
            if i + step < len(body):
                z += c.flush(zlib.Z_FULL_FLUSH)
        z += c.flush()
        if (8 + len(z) + 3) % 4 == 0:
            break
    else:
        raise SystemExit("compressed_movie: no stream length fits")
    out = b"CWS" + u8(version) + u32(8 + len(body)) + z + b"\0\0\0"
    assert zlib.decompress(z) == body and out[8:10] == b"\x78\x9c"
    return out
