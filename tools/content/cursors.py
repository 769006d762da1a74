"""The 25 animated cursors of the settings window: shell/content/cursor101.ani .. cursor125.ani.

Each is an animated cursor file (RIFF form "ACON": "anih", optional "rate" and "seq ", a "LIST"
"fram" of 32 x 32 cursor images in 32-bit colour with alpha and an AND mask). Every picture is a
sticker: bright shapes with a dark rim, legible on light and dark desktops alike. The pointing
ones (pencil, brush, rocket, wand, paper plane) point up and to the left, with the hot spot on
their tip; the others are a coloured arrow with a friend beside it, hot spot on the arrow's tip.
Frame 0 of each is its still picture on the settings window. Cursor 104 is the default.
"""
import math
import os
import struct

from PIL import Image, ImageFilter

from qvcommon import SHELL_OUT, Canvas, bezier, ensure_dir, lerp_col, rotate_pts
from shell_anim import cute_face, heart, note, star

SIZE = 32
SS = 8
INK = (58, 40, 52, 255)        # the rim and the faces' features
WHITE = (255, 255, 255, 255)
ARROW_TIP = (1, 1)


# ----------------------------------------------------------------------------- drawing helpers
def sticker(draw):
    """Renders draw(canvas) and puts a rounded dark rim of about one pixel around it."""
    c = Canvas(SIZE, SIZE, SS)
    draw(c)
    alpha = c.img.split()[-1]
    grown = alpha.filter(ImageFilter.GaussianBlur(SS * 0.55)).point(lambda v: 255 if v > 18 else v * 14)
    rim = Image.new("RGBA", c.img.size, INK[:3] + (0,))
    rim.putalpha(grown)
    rim.alpha_composite(c.img)
    return rim.resize((SIZE, SIZE), Image.LANCZOS)


def arrow(c, fill, shade):
    """The pointer: a classic arrow whose tip lies at the hot spot."""
    pts = [(2.0, 2.0), (2.0, 17.2), (5.6, 13.8), (8.4, 19.4), (10.9, 18.3), (8.2, 12.8), (13.0, 12.8)]
    c.polygon(pts, fill=fill)
    c.polygon([(3.2, 5.0), (3.2, 14.2), (5.4, 12.2), (3.2, 5.0)], fill=shade)


def rainbow(t):
    """A colour on the rainbow wheel, t in [0, 1)."""
    stops = [(255, 82, 82), (255, 160, 40), (255, 222, 50), (90, 205, 90), (70, 160, 255), (170, 110, 240)]
    t = (t % 1.0) * len(stops)
    i = int(t)
    return lerp_col(stops[i], stops[(i + 1) % len(stops)], t - i) + (255,)


def eye(c, x, y, r=0.95, closed=False):
    if closed:
        c.line([(x - r * 1.2, y), (x + r * 1.2, y)], fill=INK, width=0.8)
    else:
        c.circle(x, y, r, fill=INK)
        c.circle(x - r * 0.3, y - r * 0.35, r * 0.35, fill=WHITE)


def blink(i, n, at):
    return i % n == at


# ----------------------------------------------------------------------------- pointing cursors
def pencil(i, n):
    def draw(c):
        ang = 9 * math.sin(2 * math.pi * i / n)
        body = [(8, 4.5), (27, 23.5), (23.5, 27), (4.5, 8)]
        tip = [(1.5, 1.5), (8, 4.5), (4.5, 8)]
        lead = [(1.5, 1.5), (4.2, 2.8), (2.8, 4.2)]
        band = [(24.5, 21), (27.5, 24), (24, 27.5), (21, 24.5)]
        eraser = [(27.5, 24), (30, 26.5), (26.5, 30), (24, 27.5)]
        R = lambda pts: rotate_pts(pts, 1.5, 1.5, ang)
        c.polygon(R(body), fill=(255, 204, 40, 255))
        c.polygon(R([(8, 4.5), (27, 23.5), (25.3, 25.2), (6.3, 6.3)]), fill=(255, 226, 110, 255))
        c.polygon(R(tip), fill=(240, 200, 150, 255))
        c.polygon(R(lead), fill=(70, 60, 70, 255))
        c.polygon(R(band), fill=(170, 180, 200, 255))
        c.polygon(R(eraser), fill=(255, 140, 170, 255))
    return sticker(draw), (1, 1)


def brush(i, n):
    def draw(c):
        paint = rainbow(i / n)
        c.line([(12, 12), (28.5, 28.5)], fill=(190, 110, 60, 255), width=4.2)
        c.line([(13, 11.5), (28, 26.5)], fill=(225, 150, 95, 255), width=1.3)
        c.polygon([(9.5, 12.8), (12.8, 9.5), (15, 14.5), (14.5, 15)], fill=(190, 195, 210, 255))
        c.polygon([(1.5, 1.5), (7.5, 3.2), (12.8, 9.5), (9.5, 12.8), (3.2, 7.5)], fill=paint)
        c.ellipse(6, 5, 1.3, 0.8, fill=(255, 255, 255, 150))
    return sticker(draw), (1, 1)


def rocket(i, n):
    def draw(c):
        R = lambda pts: rotate_pts(pts, 16, 16, -45)
        flame = [(13.2, 26), (16, 31 + (i % 2) * 1.6), (18.8, 26)]
        c.polygon(R(flame), fill=(255, 140, 40, 255))
        c.polygon(R([(14.4, 26), (16, 29 + (i % 2)), (17.6, 26)]), fill=(255, 235, 90, 255))
        c.polygon(R([(12, 19), (8, 26), (12, 24.5)]), fill=(230, 60, 70, 255))
        c.polygon(R([(20, 19), (24, 26), (20, 24.5)]), fill=(230, 60, 70, 255))
        body = [(16, -4.6), (19.2, 2), (20.2, 10), (20, 26), (12, 26), (11.8, 10), (12.8, 2)]
        c.polygon(R(body), fill=(240, 244, 252, 255))
        c.polygon(R([(16, -4.6), (19.2, 2), (12.8, 2)]), fill=(230, 60, 70, 255))
        cx, cy = R([(16, 11)])[0]
        c.circle(cx, cy, 2.9, fill=(80, 150, 230, 255))
        c.circle(cx - 0.8, cy - 0.8, 1.0, fill=(200, 230, 255, 255))
        for k, (sx, sy) in enumerate(((26, 6), (6, 26), (28, 15))):
            if (i + k) % 3 != 2:
                star(c, sx, sy, 1.8 if (i + k) % 3 == 0 else 1.2, fill=(255, 230, 90, 255))
    return sticker(draw), (1, 1)


def wand(i, n):
    def draw(c):
        c.line([(9, 9), (28, 28)], fill=(140, 90, 200, 255), width=2.8)
        c.line([(23.5, 23.5), (28, 28)], fill=(255, 210, 60, 255), width=2.8)
        grow = 1 + 0.18 * math.sin(2 * math.pi * i / n)
        star(c, 7, 7, 6.2 * grow, fill=(255, 214, 40, 255), rot=12 * i)
        star(c, 7, 7, 3.0 * grow, fill=(255, 246, 170, 255), rot=12 * i)
        for k, (sx, sy) in enumerate(((16, 4), (4, 16), (17, 13))):
            r = 1.6 * abs(math.sin(math.pi * (i / n + k / 3)))
            if r > 0.5:
                star(c, sx, sy, r * 1.6, fill=(255, 255, 255, 255), rot=45)
    return sticker(draw), (7, 7)


def paper_plane(i, n):
    def draw(c):
        dy = math.sin(2 * math.pi * i / n) * 0.8
        P = lambda pts: [(x, y + dy) for x, y in pts]
        c.polygon(P([(1.5, 1.5), (26, 12), (13, 14), (12, 26)]), fill=(250, 252, 255, 255))
        c.polygon(P([(1.5, 1.5), (13, 14), (12, 26)]), fill=(190, 215, 250, 255))
        c.polygon(P([(13, 14), (16.5, 17.5), (12, 26)]), fill=(150, 180, 235, 255))
        for k in range(3):
            x = 20 + k * 3.5 + (i % 3)
            c.line([(x, x + 2 + dy), (x + 1.6, x + 3.6 + dy)], fill=(120, 190, 255, 255), width=1.0)
    return sticker(draw), (1, 1)


# ----------------------------------------------------------------------------- arrow and a friend
def with_arrow(fill, shade, friend):
    def make(i, n):
        def draw(c):
            friend(c, i, n)
            arrow(c, fill, shade)
        return sticker(draw), ARROW_TIP
    return make


def rainbow_arrow(i, n):
    def draw(c):
        t = i / n
        pts = [(2.0, 2.0), (2.0, 21.0), (6.6, 16.8), (10.2, 24.2), (13.4, 22.8), (10.0, 15.8), (16.0, 15.8)]
        c.polygon(pts, fill=WHITE)
        # bands of colour across the arrow, moving one band a frame
        layer = Canvas(SIZE, SIZE, SS)
        for k in range(0, 12):
            a, b = k * 3.0, k * 3.0 + 3.0
            layer.polygon([(a + 20, -20), (b + 20, -20), (b - 40, 40), (a - 40, 40)], fill=rainbow((k - i) / 6.0))
        mask = Canvas(SIZE, SIZE, SS)
        mask.polygon([(3.3, 5.2), (3.3, 18.2), (6.9, 14.9), (10.7, 22.4), (12.0, 21.8), (8.4, 14.5), (12.6, 14.5)],
                     fill=WHITE)
        layer.img.putalpha(mask.img.split()[-1])
        c.img.alpha_composite(layer.img)
        s = 2.2 + 1.6 * abs(math.sin(math.pi * t))
        star(c, 24, 24, s + 2.2, fill=(255, 214, 40, 255), rot=20 * i)
        star(c, 24, 24, (s + 2.2) * 0.45, fill=(255, 250, 200, 255), rot=20 * i)
        if i % 2 == 0:
            star(c, 28.5, 16.5, 1.8, fill=WHITE, rot=45)
        else:
            star(c, 17.5, 28.5, 1.8, fill=WHITE, rot=45)
    return sticker(draw), ARROW_TIP


def saturn(c, i, n):
    cx, cy = 21.5, 21.5
    a = 2 * math.pi * i / n
    c.circle(cx, cy, 6.4, fill=(255, 190, 90, 255))
    for k in range(3):
        y = cy - 3 + k * 2.6
        c.line([(cx - 5.6, y + math.sin(a + k) * 0.5), (cx + 5.6, y - math.sin(a + k) * 0.5)],
               fill=(235, 140, 60, 255), width=1.0)
    ring = rotate_pts([(cx + 10.5 * math.cos(t), cy + 3.2 * math.sin(t)) for t in
                       [math.pi * k / 16 for k in range(17)]], cx, cy, -20)
    c.line(ring, fill=(150, 120, 230, 255), width=1.7)
    mx, my = cx + 9.5 * math.cos(a), cy - 8 + 2.5 * math.sin(a)
    c.circle(mx, my, 1.7, fill=(230, 235, 250, 255))


def sun(c, i, n):
    cx, cy = 21.5, 21.5
    for k in range(8):
        a = math.radians(k * 45 + 22.5 * (i % 2))
        p = [(cx + 6.8 * math.cos(a - 0.28), cy + 6.8 * math.sin(a - 0.28)),
             (cx + 10.2 * math.cos(a), cy + 10.2 * math.sin(a)),
             (cx + 6.8 * math.cos(a + 0.28), cy + 6.8 * math.sin(a + 0.28))]
        c.polygon(p, fill=(255, 150, 40, 255))
    c.circle(cx, cy, 6.6, fill=(255, 214, 50, 255))
    eye(c, cx - 2.3, cy - 1.2, 0.85, closed=blink(i, n, 3))
    eye(c, cx + 2.3, cy - 1.2, 0.85, closed=blink(i, n, 3))
    c.arc(cx, cy + 0.6, 2.3, 25, 155, fill=INK, width=0.8)
    c.ellipse(cx - 4, cy + 1.4, 1.2, 0.8, fill=(255, 130, 110, 200))
    c.ellipse(cx + 4, cy + 1.4, 1.2, 0.8, fill=(255, 130, 110, 200))


def moon(c, i, n):
    cx, cy = 21, 22
    c.circle(cx, cy, 8.2, fill=(255, 226, 90, 255))
    c.circle(cx + 4.6, cy - 3.2, 7.0, fill=(0, 0, 0, 0))
    eye(c, cx - 4.6, cy + 0.6, 0.8, closed=True)
    c.arc(cx - 3.2, cy + 3.6, 1.4, 40, 150, fill=INK, width=0.7)
    for k, (sx, sy, r) in enumerate(((28, 15, 2.6), (27, 27.5, 2.0), (17, 14.5, 1.6))):
        g = 0.55 + 0.45 * abs(math.cos(math.pi * (i / n + k / 3)))
        star(c, sx, sy, r * g + 0.6, fill=(255, 250, 200, 255), rot=10 * k)


def earth(c, i, n):
    cx, cy, r = 21.5, 21.5, 8.6
    globe = Canvas(SIZE, SIZE, SS)
    globe.circle(cx, cy, r, fill=(70, 150, 240, 255))
    shift = 18.0 * i / n
    for k in range(-1, 2):
        ox = cx - 9 + shift + k * 18
        globe.polygon([(ox, cy - 6), (ox + 5, cy - 7), (ox + 7, cy - 3), (ox + 4, cy), (ox + 5, cy + 4),
                       (ox + 2, cy + 6), (ox, cy + 2), (ox - 2, cy - 2)], fill=(90, 200, 100, 255))
        globe.polygon([(ox + 10, cy - 2), (ox + 14, cy - 4), (ox + 15, cy + 1), (ox + 12, cy + 3)],
                      fill=(90, 200, 100, 255))
    mask = Canvas(SIZE, SIZE, SS)
    mask.circle(cx, cy, r, fill=WHITE)
    globe.img.putalpha(Image.composite(globe.img.split()[-1], mask.img.split()[-1], mask.img.split()[-1]))
    c.img.alpha_composite(globe.img)
    c.ellipse(cx - 3.5, cy - 4.5, 2.6, 1.5, fill=(255, 255, 255, 110))


def cat(c, i, n):
    cx, cy = 21.5, 22.5
    ear = 1.2 if i % n == 1 else 0
    c.polygon([(cx - 7.6, cy - 1), (cx - 7 - ear * 0.3, cy - 10 + ear), (cx - 2, cy - 5.5)], fill=(255, 160, 60, 255))
    c.polygon([(cx + 7.6, cy - 1), (cx + 7, cy - 10), (cx + 2, cy - 5.5)], fill=(255, 160, 60, 255))
    c.polygon([(cx - 6.4, cy - 3), (cx - 6, cy - 7.6 + ear), (cx - 3.4, cy - 5.4)], fill=(255, 190, 190, 255))
    c.ellipse(cx, cy, 8.2, 7.0, fill=(255, 170, 70, 255))
    c.ellipse(cx, cy + 2.6, 4.4, 3.2, fill=(255, 236, 210, 255))
    for k in (-1, 1):
        c.line([(cx + k * 8.2, cy - 3.6), (cx + k * 6.2, cy - 3.0)], fill=(220, 120, 40, 255), width=1.0)
    closed = blink(i, n, 3)
    eye(c, cx - 3.2, cy - 1.2, 1.05, closed)
    eye(c, cx + 3.2, cy - 1.2, 1.05, closed)
    c.polygon([(cx - 1, cy + 1), (cx + 1, cy + 1), (cx, cy + 2.1)], fill=(235, 90, 110, 255))
    c.arc(cx - 1, cy + 2.1, 1.0, 20, 160, fill=INK, width=0.6)
    c.arc(cx + 1, cy + 2.1, 1.0, 20, 160, fill=INK, width=0.6)


def puppy(c, i, n):
    cx, cy = 21.5, 22
    flap = [0, 1.5, 2.5, 1.5][i % 4]
    c.ellipse(cx, cy, 7.6, 7.4, fill=(232, 196, 150, 255))
    c.polygon(rotate_pts([(cx - 6, cy - 6), (cx - 10, cy - 2), (cx - 9, cy + 5), (cx - 6, cy + 2)], cx - 6, cy - 6,
                         flap * 4), fill=(150, 100, 70, 255))
    c.polygon(rotate_pts([(cx + 6, cy - 6), (cx + 10, cy - 2), (cx + 9, cy + 5), (cx + 6, cy + 2)], cx + 6, cy - 6,
                         -flap * 4), fill=(150, 100, 70, 255))
    c.ellipse(cx + 3.4, cy - 2.2, 2.6, 2.2, fill=(150, 100, 70, 255))
    eye(c, cx - 3, cy - 1.4, 1.05, blink(i, n, 2))
    eye(c, cx + 3.2, cy - 1.4, 1.05, blink(i, n, 2))
    c.ellipse(cx, cy + 2.6, 3.4, 2.6, fill=(250, 235, 215, 255))
    c.ellipse(cx, cy + 1.4, 1.5, 1.1, fill=INK)
    c.ellipse(cx, cy + 4.8 + (i % 2) * 0.6, 1.2, 1.4 + (i % 2) * 0.6, fill=(240, 100, 120, 255))


def bunny(c, i, n):
    cx, cy = 21.5, 24.5
    wig = [0, 8, 0, -8][i % 4]
    for k, w in ((-1, wig), (1, -wig * 0.6)):
        ear = rotate_pts([(cx + k * 3 - 2, cy - 4), (cx + k * 3 - 2.2, cy - 15), (cx + k * 3, cy - 17),
                          (cx + k * 3 + 2.2, cy - 15), (cx + k * 3 + 2, cy - 4)], cx + k * 3, cy - 4, w)
        c.polygon(ear, fill=(250, 250, 255, 255))
        inner = rotate_pts([(cx + k * 3 - 0.9, cy - 5), (cx + k * 3, cy - 14.8), (cx + k * 3 + 0.9, cy - 5)],
                           cx + k * 3, cy - 4, w)
        c.polygon(inner, fill=(255, 180, 200, 255))
    c.ellipse(cx, cy, 7.4, 6.2, fill=(250, 250, 255, 255))
    eye(c, cx - 2.9, cy - 1.0, 1.0, blink(i, n, 3))
    eye(c, cx + 2.9, cy - 1.0, 1.0, blink(i, n, 3))
    c.ellipse(cx, cy + 1.3, 1.2, 0.8, fill=(255, 130, 160, 255))
    c.ellipse(cx - 4.6, cy + 2, 1.3, 0.8, fill=(255, 170, 190, 200))
    c.ellipse(cx + 4.6, cy + 2, 1.3, 0.8, fill=(255, 170, 190, 200))


def chick(c, i, n):
    hop = [0, -1.6, -2.4, -1.6][i % 4]
    cx, cy = 21.5, 22.5 + hop
    c.line([(cx - 2, cy + 7), (cx - 2, cy + 9 - hop)], fill=(255, 150, 40, 255), width=1.0)
    c.line([(cx + 2, cy + 7), (cx + 2, cy + 9 - hop)], fill=(255, 150, 40, 255), width=1.0)
    c.ellipse(cx, cy + 1, 7.6, 7.0, fill=(255, 222, 60, 255))
    c.polygon([(cx - 1, cy - 6), (cx + 0.5, cy - 9.5), (cx + 1.6, cy - 6)], fill=(255, 222, 60, 255))
    wing = rotate_pts([(cx + 4, cy + 1), (cx + 8.5, cy - 1), (cx + 7, cy + 4)], cx + 4, cy + 1, -12 * (i % 2))
    c.polygon(wing, fill=(245, 195, 40, 255))
    eye(c, cx - 2.4, cy - 1.6, 1.0)
    eye(c, cx + 2.2, cy - 1.6, 1.0)
    c.polygon([(cx - 1.6, cy + 0.4), (cx + 1.6, cy + 0.4), (cx, cy + 2.4)], fill=(255, 130, 30, 255))
    c.ellipse(cx - 4.4, cy + 1.2, 1.3, 0.8, fill=(255, 150, 120, 200))


def fish(c, i, n):
    cx, cy = 21, 22 + math.sin(2 * math.pi * i / n) * 0.8
    wag = [0, 10, 0, -10][i % 4]
    tail = rotate_pts([(cx + 5, cy), (cx + 10.5, cy - 5), (cx + 10.5, cy + 5)], cx + 5, cy, wag)
    c.polygon(tail, fill=(255, 120, 50, 255))
    c.ellipse(cx - 0.5, cy, 7.4, 5.4, fill=(255, 150, 60, 255))
    c.polygon([(cx - 2, cy - 5), (cx + 2.5, cy - 8), (cx + 3, cy - 4.5)], fill=(255, 120, 50, 255))
    c.line([(cx + 0.5, cy - 4.4), (cx + 0.5, cy + 4.4)], fill=(255, 236, 200, 255), width=1.2)
    eye(c, cx - 4, cy - 1, 1.05)
    c.arc(cx - 5.4, cy + 1.6, 1.1, 200, 330, fill=INK, width=0.6)
    by = 15 - (i % n) * 1.4
    c.circle(cx - 9, by + 3, 1.3, fill=(190, 230, 255, 230))
    c.circle(cx - 7, by, 0.9, fill=(190, 230, 255, 230))


def butterfly(c, i, n):
    cx, cy = 21.5, 21.5
    k = [1.0, 0.72, 0.4, 0.72][i % 4]
    for s in (-1, 1):
        up = [(cx, cy), (cx + s * 9 * k, cy - 8.5), (cx + s * 10.5 * k, cy - 3), (cx + s * 2 * k, cy)]
        lo = [(cx, cy + 0.5), (cx + s * 8 * k, cy + 3), (cx + s * 6.4 * k, cy + 8), (cx + s * 1.5 * k, cy + 3)]
        c.polygon(up, fill=(250, 110, 170, 255))
        c.polygon(lo, fill=(160, 120, 250, 255))
        c.circle(cx + s * 6.4 * k, cy - 4.4, 1.5 * k + 0.2, fill=(255, 230, 90, 255))
    c.ellipse(cx, cy + 1, 1.2, 5.6, fill=(90, 60, 90, 255))
    c.circle(cx, cy - 4.6, 1.5, fill=(90, 60, 90, 255))
    c.line(bezier((cx - 0.5, cy - 5.6), (cx - 1, cy - 8), (cx - 2.5, cy - 9), (cx - 3.5, cy - 9.2), 8),
           fill=(90, 60, 90, 255), width=0.6)
    c.line(bezier((cx + 0.5, cy - 5.6), (cx + 1, cy - 8), (cx + 2.5, cy - 9), (cx + 3.5, cy - 9.2), 8),
           fill=(90, 60, 90, 255), width=0.6)


def bee(c, i, n):
    cx, cy = 21.5, 22.5 + [0, -0.8, 0, 0.8][i % 4]
    w = [1.0, 0.55][i % 2]
    c.ellipse(cx - 1.5, cy - 6, 3.4, 4.6 * w, fill=(210, 235, 255, 230))
    c.ellipse(cx + 2.5, cy - 6, 3.4, 4.6 * w, fill=(210, 235, 255, 230))
    c.ellipse(cx, cy, 8.2, 6.0, fill=(255, 210, 40, 255))
    for dx in (-2.2, 1.8):
        c.rect(cx + dx, cy - 5.6, cx + dx + 1.9, cy + 5.6, fill=(60, 45, 50, 255))
    c.polygon([(cx + 7.6, cy - 1), (cx + 10.6, cy), (cx + 7.6, cy + 1)], fill=(60, 45, 50, 255))
    c.circle(cx - 6.6, cy - 0.4, 3.6, fill=(255, 210, 40, 255))
    eye(c, cx - 7.6, cy - 1.0, 0.95)
    c.arc(cx - 7.6, cy + 0.6, 1.1, 30, 150, fill=INK, width=0.6)


def ladybug(c, i, n):
    cx, cy = 21.5, 22
    step = [0, 1, 0, -1][i % 4]
    for k in (-1, 0, 1):
        y = cy + k * 3.2
        c.line([(cx - 6, y), (cx - 9, y + step * (1 if k != 0 else -1))], fill=(60, 45, 50, 255), width=0.9)
        c.line([(cx + 6, y), (cx + 9, y - step * (1 if k != 0 else -1))], fill=(60, 45, 50, 255), width=0.9)
    c.circle(cx, cy - 6.4, 3.4, fill=(60, 45, 50, 255))
    c.ellipse(cx, cy + 0.8, 7.2, 7.6, fill=(235, 50, 50, 255))
    c.line([(cx, cy - 6.6), (cx, cy + 8.2)], fill=(60, 45, 50, 255), width=0.8)
    for dx, dy in ((-3.6, -2), (3.6, -2), (-3.8, 3), (3.8, 3), (-1.6, 6), (1.6, 6)):
        c.circle(cx + dx, cy + dy, 1.2, fill=(60, 45, 50, 255))
    c.circle(cx - 1.3, cy - 7.4, 0.7, fill=WHITE)
    c.circle(cx + 1.3, cy - 7.4, 0.7, fill=WHITE)
    c.ellipse(cx - 3.2, cy - 3.8, 1.6, 1.0, fill=(255, 255, 255, 120))


def panda(c, i, n):
    cx, cy = 21.5, 22.5
    black = (50, 45, 55, 255)
    c.circle(cx - 6, cy - 6.4, 2.8, fill=black)
    c.circle(cx + 6, cy - 6.4, 2.8, fill=black)
    c.ellipse(cx, cy, 8.2, 7.4, fill=(252, 252, 255, 255))
    c.ellipse(cx - 3.4, cy - 0.6, 2.4, 2.8, fill=black)
    c.ellipse(cx + 3.4, cy - 0.6, 2.4, 2.8, fill=black)
    closed = blink(i, n, 4)
    for s in (-1, 1):
        if closed:
            c.line([(cx + s * 3.4 - 1, cy - 0.4), (cx + s * 3.4 + 1, cy - 0.4)], fill=WHITE, width=0.7)
        else:
            c.circle(cx + s * 3.2, cy - 0.9, 0.9, fill=WHITE)
    c.ellipse(cx, cy + 2.6, 1.3, 0.9, fill=black)
    c.arc(cx, cy + 3.2, 1.4, 30, 150, fill=black, width=0.6)
    c.ellipse(cx - 5.2, cy + 3, 1.3, 0.8, fill=(255, 160, 180, 200))
    c.ellipse(cx + 5.2, cy + 3, 1.3, 0.8, fill=(255, 160, 180, 200))


def frog(c, i, n):
    cx, cy = 21.5, 23.5
    green = (110, 205, 90, 255)
    c.circle(cx - 4.4, cy - 5.4, 3.2, fill=green)
    c.circle(cx + 4.4, cy - 5.4, 3.2, fill=green)
    c.ellipse(cx, cy, 8.8, 6.6, fill=green)
    closed = blink(i, n, 2)
    for s in (-1, 1):
        c.circle(cx + s * 4.4, cy - 5.6, 2.2, fill=WHITE)
        eye(c, cx + s * 4.4, cy - 5.4, 1.1, closed)
    throat = 1.0 + (0.9 if i % 3 == 1 else 0)
    c.ellipse(cx, cy + 3.2, 3.2 * throat, 1.8 * throat, fill=(200, 240, 150, 255))
    c.arc(cx, cy - 0.6, 4.2, 25, 155, fill=INK, width=0.7)
    c.ellipse(cx - 6, cy + 0.6, 1.4, 0.9, fill=(255, 150, 150, 200))
    c.ellipse(cx + 6, cy + 0.6, 1.4, 0.9, fill=(255, 150, 150, 200))


def flower(c, i, n):
    sway = 8 * math.sin(2 * math.pi * i / n)
    base = (22, 31)
    cx, cy = rotate_pts([(22, 19)], base[0], base[1], sway)[0]
    c.line(bezier(base, (22, 27), (cx, 24), (cx, cy), 10), fill=(70, 170, 70, 255), width=1.4)
    c.polygon(rotate_pts([(22, 27), (27, 24), (24.5, 28)], base[0], base[1], sway * 0.5), fill=(90, 195, 80, 255))
    petal = rainbow(0.0 + 0.08 * math.sin(2 * math.pi * i / n))
    for k in range(6):
        a = math.radians(k * 60 + sway)
        c.circle(cx + 4.6 * math.cos(a), cy + 4.6 * math.sin(a), 3.1, fill=petal)
    c.circle(cx, cy, 3.2, fill=(255, 220, 60, 255))
    eye(c, cx - 1.2, cy - 0.5, 0.55)
    eye(c, cx + 1.2, cy - 0.5, 0.55)
    c.arc(cx, cy + 0.3, 1.1, 30, 150, fill=INK, width=0.5)


def balloon(c, i, n):
    dy = -2.0 * math.sin(2 * math.pi * i / n)
    cx, cy = 21.5, 18 + dy
    c.line(bezier((cx, cy + 8.5), (cx + 2, cy + 10.5), (cx - 2, cy + 12), (cx + 1, 31), 10),
           fill=(120, 110, 130, 255), width=0.8)
    c.ellipse(cx, cy, 7.0, 8.2, fill=(240, 70, 90, 255))
    c.polygon([(cx - 1.4, cy + 8.6), (cx + 1.4, cy + 8.6), (cx, cy + 7.4)], fill=(210, 50, 70, 255))
    c.ellipse(cx - 2.8, cy - 3.4, 1.6, 2.6, fill=(255, 255, 255, 160))


def beating_heart(c, i, n):
    s = [7.4, 8.6, 7.9, 8.8, 7.4, 7.4][i % 6]
    heart(c, 21.5, 21.0, s * 0.95, fill=(240, 60, 100, 255))
    c.ellipse(21.5 - s * 0.5, 21.0 - s * 0.45, s * 0.22, s * 0.15, fill=(255, 255, 255, 150))


def spinning_star(c, i, n):
    rot = 72.0 * i / n
    star(c, 21.5, 21.5, 10.0, fill=(255, 200, 40, 255), rot=rot)
    star(c, 21.5, 21.5, 5.0, fill=(255, 236, 130, 255), rot=rot)
    eye(c, 19.8, 21.2, 0.75)
    eye(c, 23.2, 21.2, 0.75)
    c.arc(21.5, 22.4, 1.3, 30, 150, fill=INK, width=0.55)


def music(c, i, n):
    b1 = [0, -1.6, -2.4, -1.6][i % 4]
    b2 = [-2.4, -1.6, 0, -1.6][i % 4]
    note(c, 16.5, 28.0 + b1, 4.4, fill=(70, 150, 240, 255))
    note(c, 24.6, 25.0 + b2, 4.0, fill=(240, 90, 150, 255))


# id -> (maker, frame count, jiffies per step, step order or None for 0..n-1)
PINGPONG4 = [0, 1, 2, 3, 2, 1]

CURSORS = {
    101: (pencil, 8, 6, None),
    102: (brush, 6, 8, None),
    103: (rocket, 6, 6, None),
    104: (rainbow_arrow, 6, 8, None),
    105: (wand, 6, 7, None),
    106: (with_arrow((255, 226, 120, 255), (255, 244, 200, 255), saturn), 8, 8, None),
    107: (with_arrow((255, 236, 120, 255), (255, 250, 210, 255), sun), 4, 10, None),
    108: (with_arrow((190, 210, 255, 255), (230, 238, 255, 255), moon), 6, 9, None),
    109: (with_arrow((150, 225, 150, 255), (220, 250, 220, 255), earth), 8, 9, None),
    110: (with_arrow((255, 200, 140, 255), (255, 236, 210, 255), cat), 6, 9, None),
    111: (with_arrow((235, 205, 170, 255), (250, 236, 220, 255), puppy), 4, 9, None),
    112: (with_arrow((255, 200, 220, 255), (255, 236, 244, 255), bunny), 4, 9, None),
    113: (with_arrow((255, 236, 120, 255), (255, 250, 210, 255), chick), 4, 8, None),
    114: (with_arrow((150, 210, 255, 255), (220, 240, 255, 255), fish), 4, 9, None),
    115: (with_arrow((230, 190, 255, 255), (245, 232, 255, 255), butterfly), 4, 7, PINGPONG4),
    116: (with_arrow((255, 226, 100, 255), (255, 246, 200, 255), bee), 4, 5, None),
    117: (with_arrow((255, 170, 170, 255), (255, 226, 226, 255), ladybug), 4, 8, None),
    118: (with_arrow((220, 230, 240, 255), (248, 250, 255, 255), panda), 6, 10, None),
    119: (with_arrow((170, 235, 140, 255), (226, 250, 210, 255), frog), 4, 10, PINGPONG4),
    120: (with_arrow((255, 190, 210, 255), (255, 230, 238, 255), flower), 8, 8, None),
    121: (with_arrow((255, 170, 180, 255), (255, 225, 230, 255), balloon), 8, 8, None),
    122: (with_arrow((255, 170, 190, 255), (255, 228, 236, 255), beating_heart), 6, 7, None),
    123: (with_arrow((255, 226, 110, 255), (255, 246, 200, 255), spinning_star), 6, 7, None),
    124: (with_arrow((170, 205, 255, 255), (228, 238, 255, 255), music), 4, 9, None),
    125: (paper_plane, 6, 8, None),
}
DEFAULT_ID = 104


# ----------------------------------------------------------------------------- file formats
def cursor_image(img, hot):
    """A cursor file holding one 32 x 32 image in 32-bit colour (straight alpha) with its AND mask."""
    w, h = img.size
    px = img.load()
    xor = bytearray()
    andm = bytearray()
    and_stride = ((w + 31) // 32) * 4
    for y in reversed(range(h)):
        row = bytearray(and_stride)
        for x in range(w):
            r, g, b, a = px[x, y]
            if a == 0:
                r = g = b = 0
            xor += bytes((b, g, r, a))
            if a < 128:
                row[x >> 3] |= 0x80 >> (x & 7)
        andm += row
    header = struct.pack("<IiiHHIIiiII", 40, w, h * 2, 1, 32, 0, len(xor) + len(andm), 0, 0, 0, 0)
    bmp = header + bytes(xor) + bytes(andm)
    directory = struct.pack("<HHH", 0, 2, 1) + struct.pack("<BBBBHHII", w, h, 0, 0, hot[0], hot[1], len(bmp), 22)
    return directory + bmp


def chunk(tag, data):
    out = tag + struct.pack("<I", len(data)) + data
    return out + (b"\0" if len(data) % 2 else b"")


def animated_cursor(frames, jiffies, seq):
    steps = seq if seq is not None else list(range(len(frames)))
    flags = 1 | (2 if seq is not None else 0)
    anih = struct.pack("<9I", 36, len(frames), len(steps), 32, 32, 32, 1, jiffies, flags)
    body = chunk(b"anih", anih)
    if seq is not None:
        body += chunk(b"rate", struct.pack("<%dI" % len(steps), *([jiffies] * len(steps))))
        body += chunk(b"seq ", struct.pack("<%dI" % len(steps), *steps))
    fram = b"fram" + b"".join(chunk(b"icon", f) for f in frames)
    body += chunk(b"LIST", fram)
    return b"RIFF" + struct.pack("<I", 4 + len(body)) + b"ACON" + body


def make(cid):
    maker, n, jiffies, seq = CURSORS[cid]
    images = []
    hot = None
    for i in range(n):
        img, hot = maker(i, n)
        images.append(img)
    frames = [cursor_image(img, hot) for img in images]
    return animated_cursor(frames, jiffies, seq), images, hot


def verify(check):
    """Checks the written cursor files: the container, 32 x 32 frames, hot spots on the picture."""
    for cid in sorted(CURSORS):
        path = os.path.join(SHELL_OUT, "cursor%d.ani" % cid)
        with open(path, "rb") as f:
            data = f.read()
        check(data[:4] == b"RIFF" and data[8:12] == b"ACON" and struct.unpack_from("<I", data, 4)[0] + 8 == len(data),
              "%s: not a whole RIFF ACON file" % path)
        at, frames, header = 12, [], None
        while at + 8 <= len(data):
            tag, size = data[at:at + 4], struct.unpack_from("<I", data, at + 4)[0]
            body = data[at + 8:at + 8 + size]
            if tag == b"anih":
                header = struct.unpack_from("<9I", body)
            elif tag == b"LIST" and body[:4] == b"fram":
                sub = 4
                while sub + 8 <= len(body):
                    n = struct.unpack_from("<I", body, sub + 4)[0]
                    frames.append(body[sub + 8:sub + 8 + n])
                    sub += 8 + n + (n & 1)
            at += 8 + size + (size & 1)
        check(header is not None and header[1] == len(frames) >= 2 and header[8] & 1, "%s: header or frames" % path)
        for fr in frames:
            _, typ, count = struct.unpack_from("<HHH", fr, 0)
            w, h, _, _, hx, hy, size, off = struct.unpack_from("<BBBBHHII", fr, 6)
            bi = struct.unpack_from("<IiiHH", fr, off)
            check((typ, count, w, h) == (2, 1, 32, 32) and bi == (40, 32, 64, 1, 32), "%s: frame not 32 x 32 x 32" % path)
            alpha = fr[off + 40 + ((31 - hy) * 32 + hx) * 4 + 3]
            check(alpha > 0, "%s: hot spot (%d, %d) off the picture" % (path, hx, hy))


def main():
    ensure_dir(SHELL_OUT)
    for cid in sorted(CURSORS):
        data, _images, _hot = make(cid)
        with open(os.path.join(SHELL_OUT, "cursor%d.ani" % cid), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
