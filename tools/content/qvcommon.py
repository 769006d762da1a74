"""Shared helpers for the content generators: paths, fonts, drawing, GIF/JPEG output."""
import math
import os

from PIL import Image, ImageDraw, ImageFilter, ImageFont

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
SHELL_OUT = os.path.join(ROOT, "shell", "content")
READER_OUT = os.path.join(ROOT, "reader", "content")
PUPIL_OUT = os.path.join(ROOT, "classics", "pupilcode", "content")

# Debian font files and the face index of the Simplified Chinese face inside each collection.
UKAI = ("/usr/share/fonts/truetype/arphic/ukai.ttc", 0)                # AR PL UKai CN
SANS_SC = ("/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc", 2)  # Noto Sans CJK SC
SANS_SC_BOLD = ("/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc", 2)
COMIC_BOLD = ("/usr/share/fonts/opentype/comic-neue/ComicNeue-Bold.otf", 0)

JPEG_QUALITY = 85


def font(which, size):
    path, index = which
    f = ImageFont.truetype(path, size, index=index)
    return f


def check_fonts():
    """Fail early with a clear message when a font package is missing."""
    for path, _ in (UKAI, SANS_SC, SANS_SC_BOLD, COMIC_BOLD):
        if not os.path.exists(path):
            raise SystemExit("missing font file %s (see tools/content/README.md)" % path)
    names = {
        UKAI: "AR PL UKai CN",
        SANS_SC: "Noto Sans CJK SC",
        SANS_SC_BOLD: "Noto Sans CJK SC",
    }
    for which, want in names.items():
        got = font(which, 12).getname()[0]
        if got != want:
            raise SystemExit("font face index mismatch: %s gives %s, want %s" % (which, got, want))


def ensure_dir(path):
    os.makedirs(path, exist_ok=True)


def save_jpeg(img, path):
    img.convert("RGB").save(path, "JPEG", quality=JPEG_QUALITY, optimize=True,
                            progressive=False, subsampling="4:2:0")


class Canvas:
    """An RGBA drawing surface rendered at SS times the final size, then reduced (anti-aliasing).

    Colours with partial alpha are composited over what is there; a fully transparent colour
    erases (cuts holes).
    """

    def __init__(self, w, h, ss=4, bg=(0, 0, 0, 0)):
        self.w, self.h, self.ss = w, h, ss
        self.img = Image.new("RGBA", (w * ss, h * ss), bg)
        self.d = ImageDraw.Draw(self.img)

    def _paint(self, colours, fn):
        alphas = [c[3] for c in colours if c is not None and len(c) == 4]
        if any(0 < a < 255 for a in alphas):
            layer = Image.new("RGBA", self.img.size, (0, 0, 0, 0))
            fn(ImageDraw.Draw(layer))
            self.img.alpha_composite(layer)
        else:
            fn(self.d)

    def s(self, v):
        return v * self.ss

    def pts(self, pts):
        return [(x * self.ss, y * self.ss) for x, y in pts]

    def box(self, x0, y0, x1, y1):
        return [x0 * self.ss, y0 * self.ss, x1 * self.ss, y1 * self.ss]

    def ellipse(self, cx, cy, rx, ry, fill=None, outline=None, width=0):
        self._paint((fill, outline), lambda d: d.ellipse(
            self.box(cx - rx, cy - ry, cx + rx, cy + ry), fill=fill, outline=outline,
            width=int(round(width * self.ss))))

    def circle(self, cx, cy, r, fill=None, outline=None, width=0):
        self.ellipse(cx, cy, r, r, fill, outline, width)

    def chord(self, x0, y0, x1, y1, start, end, fill):
        self._paint((fill,), lambda d: d.chord(self.box(x0, y0, x1, y1), start, end, fill=fill))

    def rect(self, x0, y0, x1, y1, fill=None, outline=None, width=0, radius=0):
        wpx = int(round(width * self.ss))
        if radius:
            self._paint((fill, outline), lambda d: d.rounded_rectangle(
                self.box(x0, y0, x1, y1), radius=radius * self.ss, fill=fill, outline=outline, width=wpx))
        else:
            self._paint((fill, outline), lambda d: d.rectangle(
                self.box(x0, y0, x1, y1), fill=fill, outline=outline, width=wpx))

    def polygon(self, pts, fill=None, outline=None, width=0):
        p = self.pts(pts)

        def fn(d):
            d.polygon(p, fill=fill)
            if outline and width:
                d.line(p + [p[0]], fill=outline, width=int(round(width * self.ss)), joint="curve")
        self._paint((fill, outline), fn)

    def line(self, pts, fill, width, round_caps=True):
        p = self.pts(pts)
        wpx = int(round(width * self.ss))

        def fn(d):
            d.line(p, fill=fill, width=wpx, joint="curve")
            if round_caps:
                r = wpx / 2.0
                for x, y in (p[0], p[-1]):
                    d.ellipse([x - r, y - r, x + r, y + r], fill=fill)
        self._paint((fill,), fn)

    def arc(self, cx, cy, r, start, end, fill, width):
        self._paint((fill,), lambda d: d.arc(self.box(cx - r, cy - r, cx + r, cy + r), start, end,
                                             fill=fill, width=int(round(width * self.ss))))

    def text(self, xy, s, fnt_which, size, fill, anchor="la", stroke=0, stroke_fill=None):
        f = font(fnt_which, int(round(size * self.ss)))
        self._paint((fill, stroke_fill), lambda d: d.text(
            (xy[0] * self.ss, xy[1] * self.ss), s, font=f, fill=fill, anchor=anchor,
            stroke_width=int(round(stroke * self.ss)), stroke_fill=stroke_fill))

    def paste(self, other, x=0, y=0):
        """Composite another Canvas (same ss) at (x, y) in final-pixel units."""
        self.img.alpha_composite(other.img, (int(x * self.ss), int(y * self.ss)))

    def result(self):
        return self.img.resize((self.w, self.h), Image.LANCZOS)


def bezier(p0, p1, p2, p3, n=24):
    """Points along a cubic Bezier curve."""
    out = []
    for i in range(n + 1):
        t = i / n
        a = (1 - t) ** 3
        b = 3 * (1 - t) ** 2 * t
        c = 3 * (1 - t) * t ** 2
        d = t ** 3
        out.append((a * p0[0] + b * p1[0] + c * p2[0] + d * p3[0],
                    a * p0[1] + b * p1[1] + c * p2[1] + d * p3[1]))
    return out


def rotate_pts(pts, cx, cy, deg):
    a = math.radians(deg)
    ca, sa = math.cos(a), math.sin(a)
    return [(cx + (x - cx) * ca - (y - cy) * sa, cy + (x - cx) * sa + (y - cy) * ca) for x, y in pts]


def lerp(a, b, t):
    return a + (b - a) * t


def lerp_col(c0, c1, t):
    return tuple(int(round(lerp(a, b, t))) for a, b in zip(c0, c1))


def vertical_gradient(w, h, stops):
    """RGB image with a vertical gradient; stops = [(pos 0..1, (r,g,b)), ...]."""
    img = Image.new("RGB", (1, h))
    px = img.load()
    for y in range(h):
        t = y / max(1, h - 1)
        for i in range(len(stops) - 1):
            p0, c0 = stops[i]
            p1, c1 = stops[i + 1]
            if p0 <= t <= p1:
                px[0, y] = lerp_col(c0, c1, (t - p0) / max(1e-9, p1 - p0))
                break
        else:
            px[0, y] = stops[-1][1] if t > stops[-1][0] else stops[0][1]
    return img.resize((w, h), Image.NEAREST)


def soft_shadow(mask_img, offset=(2, 3), blur=4, opacity=90):
    """A blurred dark shadow (RGBA) from the alpha of mask_img."""
    a = mask_img.split()[-1]
    sh = Image.new("RGBA", mask_img.size, (0, 0, 0, 0))
    dark = Image.new("RGBA", mask_img.size, (40, 50, 60, opacity))
    sh.paste(dark, offset, a)
    return sh.filter(ImageFilter.GaussianBlur(blur))


def save_gif(frames, path, duration, matte, transparent=True, alpha_cut=100):
    """Save RGBA frames as a looping GIF with one shared palette.

    Semi-transparent edges are blended onto `matte` (the colour behind the picture in the
    artwork); pixels with alpha below alpha_cut become the GIF's transparent colour.
    """
    w, h = frames[0].size
    flat = []
    for fr in frames:
        bg = Image.new("RGBA", fr.size, matte + (255,))
        flat.append(Image.alpha_composite(bg, fr).convert("RGB"))
    sheet = Image.new("RGB", (w, h * len(flat)))
    for i, f in enumerate(flat):
        sheet.paste(f, (0, i * h))
    ncol = 255 if transparent else 256
    pal_img = sheet.quantize(colors=ncol, method=Image.Quantize.MEDIANCUT, dither=Image.Dither.NONE)
    pal = pal_img.getpalette()[:ncol * 3]
    pal += [0] * (ncol * 3 - len(pal))
    if transparent:
        pal += list(matte)
    ref = Image.new("P", (1, 1))
    ref.putpalette(pal)
    out = []
    for fr, f in zip(frames, flat):
        q = f.quantize(palette=ref, dither=Image.Dither.NONE)
        if transparent:
            # never let an opaque pixel use the transparent slot
            qpx = q.load()
            apx = fr.split()[-1].load()
            for y in range(h):
                for x in range(w):
                    if apx[x, y] < alpha_cut:
                        qpx[x, y] = 255
        q.putpalette(pal)
        out.append(q)
    if len(out) == 1:
        kw = dict(optimize=False)
    else:
        kw = dict(save_all=True, append_images=out[1:], duration=duration, loop=0, optimize=False)
        if transparent:
            kw.update(disposal=2)
    if transparent:
        kw.update(transparency=255)
    out[0].save(path, "GIF", **kw)


def ico_bmp_entry(img_rgba, bpp, palette=None, indices=None):
    """BITMAPINFOHEADER + palette + XOR bitmap + AND mask for an ICO/CUR image entry.

    bpp 1 or 8: `indices` is a list of rows of palette indices (top-down), `palette` a list
    of (r, g, b). The AND mask comes from the alpha of img_rgba (alpha < 128: transparent).
    """
    import struct
    w, h = img_rgba.size
    alpha = img_rgba.split()[-1].load()
    ncolors = len(palette)
    xor_stride = ((w * bpp + 31) // 32) * 4
    and_stride = ((w + 31) // 32) * 4
    xor = bytearray()
    andm = bytearray()
    for y in reversed(range(h)):
        row = bytearray(xor_stride)
        arow = bytearray(and_stride)
        for x in range(w):
            idx = indices[y][x]
            if bpp == 8:
                row[x] = idx
            elif bpp == 1:
                if idx:
                    row[x >> 3] |= 0x80 >> (x & 7)
            if alpha[x, y] < 128:
                arow[x >> 3] |= 0x80 >> (x & 7)
        xor += row
        andm += arow
    header = struct.pack("<IiiHHIIiiII", 40, w, h * 2, 1, bpp, 0, len(xor) + len(andm), 0, 0,
                         ncolors, 0)
    pal = bytearray()
    for r, g, b in palette:
        pal += bytes((b, g, r, 0))
    return bytes(header + pal + xor + andm)


# Main menu: (caption, button left/top, picture file, picture box x/y/w/h, card colour, focus id).
# Button size is 70x25; the card colour lies behind each picture and is its GIF matte colour.
MENU_ITEMS = [
    ("学唐诗", (64, 205), "anigif3.gif", (40, 72, 128, 128), (232, 238, 255), 114),
    ("三字经", (256, 205), "anigif4.gif", (232, 80, 128, 112), (255, 243, 214), 112),
    ("大学", (456, 205), "anigif2.gif", (432, 72, 128, 128), (230, 248, 228), 107),
    ("中庸", (648, 205), "anigif1.gif", (632, 80, 112, 111), (255, 234, 241), 115),
    ("孝经", (64, 381), "anigif5.gif", (40, 248, 130, 130), (255, 238, 226), 113),
    ("弟子规", (256, 381), "anigif6.gif", (224, 240, 130, 130), (228, 245, 255), 108),
    ("千字文", (464, 381), "anigif7.gif", (432, 240, 130, 130), (244, 238, 255), 111),
    ("笠翁对韵", (648, 381), "anigif8.gif", (624, 248, 124, 120), (255, 247, 218), 110),
    ("百家姓", (64, 557), "anigif11.gif", (40, 416, 127, 128), (234, 251, 238), 116),
    ("设置软件", (256, 557), "anigif12.gif", (232, 416, 128, 128), (236, 241, 248), 117),
    ("退    出", (648, 557), "anigif10.gif", (624, 424, 121, 121), (255, 236, 236), 109),
]
BUTTON_SIZE = (70, 25)
CARD_MARGIN = 6
TITLE_BOX = (160, 0, 500, 75)
TITLE_MATTE = (252, 253, 255)   # colour of the cloud band behind the title
