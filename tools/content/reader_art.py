"""Pictures shared by the reader windows: panel.jpg, photo.jpg, hand.cur/.png, switch.ico/.png."""
import math
import os
import random
import struct

import numpy as np
from PIL import Image, ImageFilter

from qvcommon import (READER_OUT, Canvas, bezier, ensure_dir, ico_bmp_entry, save_jpeg)

W, H = 800, 600
PAGE_BOX = (16, 40, 650, 500)
PHOTO_BOX = (688, 40, 100, 80)
LIST_BOX = (688, 128, 100, 412)
BOTTOM_Y = 548
BOTTOM_COLOUR = (255, 248, 230)   # the bottom row; also the matte of switch.ico


def paper(w, h, base, seed, amount=5.0):
    """A warm paper colour with a faint fibre texture (fixed seed)."""
    rng = np.random.default_rng(seed)
    noise = rng.normal(0, 1, (h // 4 + 1, w // 4 + 1)).astype(np.float32)
    n = Image.fromarray(((noise * 40) + 128).clip(0, 255).astype(np.uint8)).resize((w, h), Image.BICUBIC)
    n = np.asarray(n.filter(ImageFilter.GaussianBlur(1.2)), dtype=np.float32) - 128
    arr = np.empty((h, w, 3), dtype=np.float32)
    for i in range(3):
        arr[..., i] = base[i] + n / 40 * amount
    return Image.fromarray(arr.clip(0, 255).astype(np.uint8), "RGB")


def meander_corner(c, x, y, s, col, flip_x=False, flip_y=False):
    """A small square-spiral corner ornament."""
    pts = [(0, 0), (6, 0), (6, 6), (2, 6), (2, 3), (4, 3)]
    tr = [((x + (-px if flip_x else px) * s), (y + (-py if flip_y else py) * s)) for px, py in pts]
    c.line(tr, fill=col, width=1.4, round_caps=False)


def leaf(c, x, y, ang_deg, L, col):
    ang = math.radians(ang_deg)
    wdt = L * 0.17
    tip = (x + L * math.cos(ang), y + L * math.sin(ang))
    mid = (x + (tip[0] - x) * 0.4, y + (tip[1] - y) * 0.4)
    nx, ny = -math.sin(ang) * wdt, math.cos(ang) * wdt
    c.polygon([(x, y)] + bezier((x, y), (mid[0] + nx, mid[1] + ny), (mid[0] + nx * 0.6, mid[1] + ny * 0.6), tip, 8)
              + bezier(tip, (mid[0] - nx * 0.6, mid[1] - ny * 0.6), (mid[0] - nx, mid[1] - ny), (x, y), 8)[1:],
              fill=col)


def hanging_branch(c, pts, rnd, col=(92, 152, 80, 255)):
    """A thin bamboo twig with leaf clusters hanging down."""
    c.line(pts, fill=(120, 150, 80, 255), width=1.6)
    for px, py in pts[1:]:
        for _ in range(3):
            leaf(c, px, py, rnd.uniform(55, 125), rnd.uniform(18, 26), col)


def bamboo_clump(c, x0, base_y, rnd):
    """A few short bamboo stalks with nodes and leaves."""
    stalk, node, col = (128, 180, 96, 255), (84, 136, 70, 255), (92, 152, 80, 255)
    for k, (dx, hgt, wdt) in enumerate(((0, 46, 5), (12, 38, 4.5), (26, 30, 4))):
        x = x0 + dx
        c.rect(x - wdt / 2, base_y - hgt, x + wdt / 2, base_y, fill=stalk, radius=1.5)
        for ny in range(int(base_y - 12), int(base_y - hgt), -13):
            c.rect(x - wdt / 2 - 0.8, ny - 1, x + wdt / 2 + 0.8, ny + 1, fill=node, radius=1)
        top = base_y - hgt
        for a in (-150, -110, -60, -25):
            leaf(c, x, top + 2, a + rnd.uniform(-10, 10), rnd.uniform(14, 20), col)


def make_panel():
    ss = 2
    base = paper(W, H, (246, 234, 206), seed=11, amount=4.0)
    c = Canvas(W, H, ss)
    c.img.paste(base.resize((W * ss, H * ss), Image.BICUBIC))
    rnd = random.Random(5)
    frame = (168, 96, 62, 255)
    # outer decorative frame with corner ornaments
    c.rect(3, 3, W - 3, H - 3, outline=frame, width=1.6, radius=6)
    c.rect(7, 7, W - 7, H - 7, outline=(200, 140, 96, 200), width=0.8, radius=4)
    for (x, y, fx, fy) in ((10, 10, False, False), (W - 10, 10, True, False), (10, H - 10, False, True),
                           (W - 10, H - 10, True, True)):
        meander_corner(c, x, y, 1.2, frame, fx, fy)
    # light bottom row
    c.rect(8, BOTTOM_Y, W - 8, H - 8, fill=BOTTOM_COLOUR + (255,), radius=4)
    c.line([(14, BOTTOM_Y), (W - 14, BOTTOM_Y)], fill=(214, 170, 120, 255), width=1, round_caps=False)
    # soft shadow and mat around the page picture
    x, y, w, h = PAGE_BOX
    sh = Canvas(W, H, ss)
    sh.rect(x - 2, y - 2, x + w + 2, y + h + 2, fill=(90, 60, 30, 70), radius=4)
    c.img.alpha_composite(sh.img.filter(ImageFilter.GaussianBlur(4 * ss)).transform(
        sh.img.size, Image.AFFINE, (1, 0, -2 * ss, 0, 1, -3 * ss)))
    c.rect(x - 4, y - 4, x + w + 4, y + h + 4, fill=(255, 250, 236, 255), outline=(190, 130, 80, 255),
           width=1.2, radius=4)
    # photo frame
    x, y, w, h = PHOTO_BOX
    c.rect(x - 4, y - 4, x + w + 4, y + h + 4, fill=(226, 176, 90, 255), radius=5)
    c.rect(x - 2, y - 2, x + w + 2, y + h + 2, fill=(255, 244, 214, 255), radius=3)
    # plain light column behind the entry list
    x, y, w, h = LIST_BOX
    c.rect(x - 3, y - 3, x + w + 3, y + h + 3, fill=(255, 250, 238, 255), outline=(220, 180, 130, 255),
           width=1, radius=8)
    # bamboo in the free corners: a twig along the top right, a small clump in the bottom row
    hanging_branch(c, bezier((470, 2), (540, 12), (600, 4), (668, 12), 5), rnd)
    bamboo_clump(c, 490, 594, rnd)
    bamboo_clump(c, 640, 594, rnd)
    # a few pebbles
    for px, py, r, col in ((520, 588, 5, (200, 190, 170)), (534, 590, 3.5, (214, 204, 186)),
                           (664, 589, 4, (206, 196, 176))):
        c.ellipse(px, py, r * 1.4, r, fill=col + (255,))
    save_jpeg(c.result(), os.path.join(READER_OUT, "panel.jpg"))


def make_photo():
    w, h = PHOTO_BOX[2], PHOTO_BOX[3]
    c = Canvas(w, h, 4)
    for i in range(h):
        t = i / h
        c.rect(0, i, w, i + 1, fill=(int(190 + 50 * t), int(226 + 20 * t), 255, 255))
    c.circle(14, 12, 6, fill=(255, 255, 255, 220))
    c.circle(22, 10, 7, fill=(255, 255, 255, 220))
    c.circle(30, 13, 5, fill=(255, 255, 255, 220))
    # shoulders
    c.ellipse(50, 92, 34, 22, fill=(240, 110, 90, 255))
    c.polygon([(42, 72), (58, 72), (50, 82)], fill=(255, 236, 200, 255))
    # face and hair
    hair = (50, 38, 36, 255)
    c.circle(33, 18, 8, fill=hair)
    c.circle(67, 18, 8, fill=hair)
    c.circle(50, 44, 25, fill=(255, 222, 192, 255))
    c.chord(25, 19, 75, 69, 180, 360, fill=hair)
    c.polygon([(30, 40), (38, 34), (46, 42), (54, 34), (62, 42), (70, 40), (70, 30), (30, 30)], fill=hair)
    c.circle(33, 18, 4, fill=(240, 80, 90, 255))
    c.circle(67, 18, 4, fill=(240, 80, 90, 255))
    c.ellipse(41, 50, 2.6, 3.4, fill=(60, 40, 40, 255))
    c.ellipse(59, 50, 2.6, 3.4, fill=(60, 40, 40, 255))
    c.circle(42, 49, 0.9, fill=(255, 255, 255, 255))
    c.circle(60, 49, 0.9, fill=(255, 255, 255, 255))
    c.ellipse(35, 57, 4, 2.6, fill=(255, 150, 150, 200))
    c.ellipse(65, 57, 4, 2.6, fill=(255, 150, 150, 200))
    c.line(bezier((44, 58), (47, 63), (53, 63), (56, 58), 12), fill=(200, 60, 60, 255), width=1.6)
    save_jpeg(c.result(), os.path.join(READER_OUT, "photo.jpg"))


# ----------------------------------------------------------------------------- pointing hand cursor
HAND_HOTSPOT = (6, 2)


def hand_pixels():
    """32x32 grid: 0 transparent, 1 black outline, 2 white fill (a hand pointing up)."""
    inside = set()

    def fill(x0, y0, x1, y1):
        for yy in range(y0, y1 + 1):
            for xx in range(x0, x1 + 1):
                inside.add((xx, yy))
    fill(6, 3, 7, 3)        # fingertip
    fill(5, 4, 8, 16)       # index finger
    fill(10, 11, 12, 16)    # folded middle finger
    fill(14, 12, 16, 16)    # folded ring finger
    fill(18, 13, 19, 17)    # folded little finger
    fill(5, 16, 19, 24)     # palm
    for yy, x0 in ((17, 3), (18, 2), (19, 1), (20, 1), (21, 2), (22, 3), (23, 4)):
        fill(x0, yy, 4, yy)  # thumb
    fill(6, 25, 18, 26)     # wrist
    fill(6, 28, 18, 29)     # cuff
    grid = [[0] * 32 for _ in range(32)]
    for y in range(32):
        for x in range(32):
            if (x, y) in inside:
                grid[y][x] = 2
            elif any((x + dx, y + dy) in inside for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1))):
                grid[y][x] = 1
    # finger creases and the cuff seam
    for x, y in ((9, 16), (13, 16), (17, 17), (5, 21), (6, 21)):
        grid[y][x] = 1
    for x in range(6, 19):
        grid[27][x] = 1
    grid[27][5] = grid[27][19] = 1
    assert grid[HAND_HOTSPOT[1]][HAND_HOTSPOT[0]] == 1, "hot spot must be on the fingertip"
    return grid


def make_hand():
    grid = hand_pixels()
    img = Image.new("RGBA", (32, 32), (0, 0, 0, 0))
    px = img.load()
    for y in range(32):
        for x in range(32):
            if grid[y][x] == 1:
                px[x, y] = (0, 0, 0, 255)
            elif grid[y][x] == 2:
                px[x, y] = (255, 255, 255, 255)
    img.save(os.path.join(READER_OUT, "hand.png"), optimize=True)
    # monochrome cursor: palette 0 black, 1 white; transparent pixels: AND 1, XOR 0
    idx = [[1 if grid[y][x] == 2 else 0 for x in range(32)] for y in range(32)]
    bmp = ico_bmp_entry(img, 1, palette=[(0, 0, 0), (255, 255, 255)], indices=idx)
    head = struct.pack("<HHH", 0, 2, 1)
    entry = struct.pack("<BBBBHHII", 32, 32, 2, 0, HAND_HOTSPOT[0], HAND_HOTSPOT[1], len(bmp), 6 + 16)
    with open(os.path.join(READER_OUT, "hand.cur"), "wb") as f:
        f.write(head + entry + bmp)


# ----------------------------------------------------------------------------- continuous-play switch
def draw_switch():
    c = Canvas(32, 32, 8)
    c.circle(16, 16, 15.2, fill=(46, 140, 60, 255))
    c.circle(16, 16, 13.6, fill=(86, 190, 90, 255))
    c.ellipse(13, 10, 8, 4.5, fill=(255, 255, 255, 60))
    white = (255, 255, 255, 255)
    r = 8.6
    for start in (195, 15):
        # an arc of about 120 degrees and an arrow head at its end
        c.arc(16, 16, r, start, start + 118, fill=white, width=2.8)
        a = math.radians(start + 116)
        ex, ey = 16 + r * math.cos(a), 16 + r * math.sin(a)
        tx, ty = -math.sin(a), math.cos(a)          # direction of travel (clockwise)
        nx, ny = math.cos(a), math.sin(a)
        c.polygon([(ex + tx * 4.4 - nx * 0.6, ey + ty * 4.4 - ny * 0.6), (ex + nx * 3.6, ey + ny * 3.6),
                   (ex - nx * 3.6, ey - ny * 3.6)], fill=white)
    return c.result()


def make_switch():
    img = draw_switch()
    img.save(os.path.join(READER_OUT, "switch.png"), optimize=True)
    # 8-bit palettised icon: colours matted onto the bottom row colour, mask from alpha
    bg = Image.new("RGBA", img.size, BOTTOM_COLOUR + (255,))
    flat = Image.alpha_composite(bg, img).convert("RGB")
    q = flat.quantize(colors=256, method=Image.Quantize.MEDIANCUT, dither=Image.Dither.NONE)
    pal = q.getpalette()[:768]
    pal += [0] * (768 - len(pal))
    palette = [tuple(pal[i:i + 3]) for i in range(0, 768, 3)]
    qp = q.load()
    idx = [[qp[x, y] for x in range(32)] for y in range(32)]
    bmp = ico_bmp_entry(img, 8, palette=palette, indices=idx)
    head = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", 32, 32, 0, 0, 1, 8, len(bmp), 6 + 16)
    with open(os.path.join(READER_OUT, "switch.ico"), "wb") as f:
        f.write(head + entry + bmp)


def main():
    ensure_dir(READER_OUT)
    make_panel()
    make_photo()
    make_hand()
    make_switch()


if __name__ == "__main__":
    main()
