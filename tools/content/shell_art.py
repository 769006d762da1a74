"""Main menu artwork: menu.jpg (800x600 scene), setting.jpg (the scene without the buttons' cards,
for the settings window), title.gif (500x75) and the program icons."""
import math
import os
import random

from PIL import Image, ImageFilter

from qvcommon import (CARD_MARGIN, COMIC_BOLD, MENU_ITEMS, SHELL_OUT, TITLE_BOX, TITLE_MATTE, UKAI,
                      Canvas, bezier, check_fonts, ensure_dir, font, save_gif, save_jpeg,
                      vertical_gradient)

W, H = 800, 600


def cloud(c, cx, cy, scale, fill):
    """A puffy cloud made of overlapping circles, bottom flattened."""
    for dx, dy, r in ((-30, 4, 16), (-12, -6, 22), (12, -10, 24), (32, 0, 17), (0, 6, 20)):
        c.circle(cx + dx * scale, cy + dy * scale, r * scale, fill=fill)


def hill(c, y_base, amp, period, phase, fill, top=None):
    pts = [(0, H + 2)]
    for x in range(0, W + 11, 10):
        y = y_base - amp * (0.6 * math.sin(x / period + phase) + 0.4 * math.sin(x / (period * 0.47) + phase * 1.7))
        pts.append((x, y))
    pts.append((W, H + 2))
    c.polygon(pts, fill=fill)


def bamboo(c, x, y_top, y_bot, w, col, dark, rnd):
    c.rect(x - w / 2, y_top, x + w / 2, y_bot, fill=col)
    c.rect(x - w / 2 + w * 0.18, y_top, x - w / 2 + w * 0.38, y_bot, fill=(176, 222, 140, 255))
    y = y_bot - rnd.uniform(30, 50)
    while y > y_top + 10:
        c.rect(x - w / 2 - 1, y - 1.5, x + w / 2 + 1, y + 1.5, fill=dark, radius=1.5)
        y -= rnd.uniform(44, 60)
    # leaves
    y = y_top + rnd.uniform(20, 60)
    side = 1
    while y < y_bot - 60:
        L = rnd.uniform(26, 36)
        ang = math.radians(rnd.uniform(15, 35))
        x0 = x + side * w / 2
        tip = (x0 + side * L * math.cos(ang), y + L * math.sin(ang))
        mid = ((x0 + tip[0]) / 2, (y + tip[1]) / 2)
        nx, ny = -(tip[1] - y) / L * 5, (tip[0] - x0) / L * 5
        c.polygon([(x0, y), (mid[0] + nx, mid[1] + ny), tip, (mid[0] - nx, mid[1] - ny)], fill=dark)
        y += rnd.uniform(40, 70)
        side = -side


def pavilion(c, cx, base_y):
    red = (214, 64, 52, 255)
    roof = (46, 116, 120, 255)
    roof_hi = (70, 150, 150, 255)
    gold = (246, 196, 70, 255)
    # platform
    c.rect(cx - 58, base_y - 10, cx + 58, base_y, fill=(206, 196, 176, 255), radius=2)
    c.rect(cx - 64, base_y - 2, cx + 64, base_y + 6, fill=(180, 168, 146, 255), radius=2)
    # pillars and railing
    for px in (-44, -15, 15, 44):
        c.rect(cx + px - 3.5, base_y - 70, cx + px + 3.5, base_y - 10, fill=red)
    c.rect(cx - 48, base_y - 30, cx + 48, base_y - 26, fill=red)
    for px in range(-40, 44, 8):
        c.rect(cx + px - 1, base_y - 28, cx + px + 1, base_y - 10, fill=(190, 54, 44, 255))
    c.rect(cx - 50, base_y - 76, cx + 50, base_y - 68, fill=gold, radius=2)
    # curved roof with upturned eaves
    top = base_y - 118
    left = [(cx - 72, base_y - 84)] + bezier((cx - 72, base_y - 84), (cx - 52, base_y - 74),
                                             (cx - 28, base_y - 86), (cx - 10, top + 6), 16)
    right = [(2 * cx - x, y) for x, y in reversed(left)]
    body = left + [(cx, top)] + right + [(cx + 56, base_y - 74), (cx - 56, base_y - 74)]
    c.polygon(body, fill=roof)
    c.line([(cx - 72, base_y - 84), (cx - 60, base_y - 77), (cx + 60, base_y - 77), (cx + 72, base_y - 84)],
           fill=roof_hi, width=4)
    c.circle(cx, top - 3, 5, fill=gold)


def bird(c, x, y, s, col=(70, 80, 100, 255)):
    c.line(bezier((x - 8 * s, y - 3 * s), (x - 5 * s, y - 6 * s), (x - 2 * s, y - 4 * s), (x, y), 8),
           fill=col, width=1.6 * s)
    c.line(bezier((x, y), (x + 2 * s, y - 4 * s), (x + 5 * s, y - 6 * s), (x + 8 * s, y - 3 * s), 8),
           fill=col, width=1.6 * s)


def sun(c, cx, cy, r):
    for i in range(12):
        a = math.radians(i * 30 + 8)
        c.line([(cx + math.cos(a) * (r + 6), cy + math.sin(a) * (r + 6)),
                (cx + math.cos(a) * (r + 15), cy + math.sin(a) * (r + 15))],
               fill=(255, 196, 60, 255), width=4)
    c.circle(cx, cy, r + 3, fill=(255, 214, 90, 255))
    c.circle(cx, cy, r, fill=(255, 226, 96, 255))
    # friendly face
    c.circle(cx - 8, cy - 4, 2.6, fill=(150, 90, 30, 255))
    c.circle(cx + 8, cy - 4, 2.6, fill=(150, 90, 30, 255))
    c.circle(cx - 14, cy + 5, 4, fill=(255, 168, 110, 200))
    c.circle(cx + 14, cy + 5, 4, fill=(255, 168, 110, 200))
    c.arc(cx, cy + 1, 9, 30, 150, fill=(150, 90, 30, 255), width=2.4)


def card_box(item):
    x, y, w, h = item[3]
    m = CARD_MARGIN
    return (x - m, y - m, x + w + m, y + h + m)


def make_menu():
    ss = 2
    sky = vertical_gradient(W * ss, H * ss, [(0.0, (150, 206, 246)), (0.45, (200, 232, 252)),
                                              (1.0, (226, 244, 255))]).convert("RGBA")
    c = Canvas(W, H, ss)
    c.img.paste(sky)
    rnd = random.Random(7)

    # hills, far to near
    hill(c, 300, 22, 90, 0.4, (188, 228, 168, 255))
    hill(c, 370, 26, 120, 2.0, (158, 214, 136, 255))
    hill(c, 470, 22, 80, 4.2, (128, 198, 112, 255))
    hill(c, 560, 12, 60, 1.1, (108, 184, 96, 255))
    # meadow flowers
    for _ in range(70):
        x, y = rnd.uniform(10, 790), rnd.uniform(500, 596)
        col = rnd.choice([(255, 255, 255, 255), (255, 214, 90, 255), (255, 160, 190, 255)])
        c.circle(x, y, rnd.uniform(1.4, 2.4), fill=col)

    # clouds
    for cx, cy, s in ((96, 36, 0.9), (700, 150, 0.7), (390, 232, 0.55), (190, 300, 0.6), (610, 300, 0.55)):
        cloud(c, cx, cy, s, (255, 255, 255, 235))
    sun(c, 748, 40, 24)

    # soft cloud band behind the title
    tx, ty, tw, th = TITLE_BOX
    band = Canvas(W, H, ss)
    col = TITLE_MATTE + (255,)
    band.rect(tx - 6, -20, tx + tw + 6, ty + th - 2, fill=col, radius=26)
    for i in range(13):
        bx = tx + 4 + i * (tw - 8) / 12
        band.circle(bx, ty + th - 8, 11 + 3 * (i % 2), fill=col)
    band.circle(tx - 4, 30, 26, fill=col)
    band.circle(tx + tw + 4, 30, 26, fill=col)
    glow = band.img.filter(ImageFilter.GaussianBlur(6 * ss))
    c.img.alpha_composite(glow)
    c.img.alpha_composite(band.img)

    # bamboo at both edges
    for x, w in ((10, 9), (26, 7), (776, 8), (791, 10)):
        bamboo(c, x, -10, H + 10, w, (120, 186, 96, 255), (74, 140, 70, 255), rnd)

    # a little pavilion in the free spot of the bottom row
    pavilion(c, 497, 572)

    for x, y, s in ((198, 118, 1.0), (214, 132, 0.8), (592, 112, 0.9), (690, 88, 0.8), (400, 150, 0.8)):
        bird(c, x, y, s)

    # the settings window's panel: the same scene without the buttons' cards
    save_jpeg(c.img.resize((W, H), Image.LANCZOS), os.path.join(SHELL_OUT, "setting.jpg"))

    # cards behind each animated picture
    cards = Canvas(W, H, ss)
    for item in MENU_ITEMS:
        x0, y0, x1, y1 = card_box(item)
        cards.rect(x0, y0, x1, y1, fill=(255, 255, 255, 255), radius=18)
    shadow = Image.new("RGBA", cards.img.size, (0, 0, 0, 0))
    shadow.paste(Image.new("RGBA", cards.img.size, (40, 70, 90, 70)), (3 * ss, 4 * ss), cards.img.split()[-1])
    c.img.alpha_composite(shadow.filter(ImageFilter.GaussianBlur(4 * ss)))
    c.img.alpha_composite(cards.img)
    for item in MENU_ITEMS:
        x0, y0, x1, y1 = card_box(item)
        c.rect(x0 + 3, y0 + 3, x1 - 3, y1 - 3, fill=item[4] + (255,), radius=15)

    save_jpeg(c.result(), os.path.join(SHELL_OUT, "menu.jpg"))


def make_title():
    ss = 4
    tw, th = TITLE_BOX[2], TITLE_BOX[3]
    c = Canvas(tw, th, ss)
    latin = "Qiravo"
    colours = [(232, 64, 60), (255, 150, 30), (60, 170, 60), (40, 140, 220), (150, 80, 210), (240, 80, 150)]
    size = 50
    f = font(COMIC_BOLD, size * ss)
    x = 10
    base = 54
    for i, ch in enumerate(latin):
        dy = -3 if i % 2 else 2
        c.text((x, base + dy), ch, COMIC_BOLD, size, colours[i] + (255,), anchor="ls",
               stroke=3, stroke_fill=(255, 255, 255, 255))
        c.text((x, base + dy), ch, COMIC_BOLD, size, colours[i] + (255,), anchor="ls",
               stroke=1, stroke_fill=tuple(int(v * 0.55) for v in colours[i]) + (255,))
        x += f.getlength(ch) / ss + 1
    # brush-style Chinese line with alternating warm colours
    zh = "国学经典诵读乐园"
    zsize = 36
    zf = font(UKAI, zsize * ss)
    zx0 = x + 14
    avail = tw - 8 - zx0
    step = min(zsize + 1, avail / len(zh))
    zcols = [(200, 40, 40), (214, 96, 20), (190, 40, 90), (40, 110, 190)]
    for i, ch in enumerate(zh):
        cx = zx0 + step * i + step / 2
        cy = 40 + (2 if i % 2 else -2)
        col = zcols[(i // 2) % len(zcols)] + (255,)
        c.text((cx, cy), ch, UKAI, zsize, col, anchor="mm", stroke=2, stroke_fill=(255, 255, 255, 255))
    # small stars for sparkle
    for sx, sy, r in ((zx0 - 7, 12, 4), (tw - 10, 10, 4), (zx0 + 4 * step, 8, 3), (tw - 14, 66, 3)):
        pts = []
        for k in range(10):
            a = math.radians(k * 36 - 90)
            rr = r if k % 2 == 0 else r * 0.45
            pts.append((sx + rr * math.cos(a), sy + rr * math.sin(a)))
        c.polygon(pts, fill=(255, 190, 40, 255))
    img = c.result()
    save_gif([img], os.path.join(SHELL_OUT, "title.gif"), 100, TITLE_MATTE)


def draw_icon(size):
    """Open book with a smiling face; simpler strokes at small sizes."""
    ss = max(4, 256 // size)
    c = Canvas(size, size, ss)
    k = size / 48.0
    thick = 1.0 if size >= 32 else 1.5

    def P(x, y):
        return (x * k, y * k)

    cover = (226, 78, 58, 255)
    page = (255, 252, 240, 255)
    edge = (120, 60, 40, 255)
    # cover behind the pages
    c.polygon([P(2, 14), P(24, 18), P(46, 14), P(46, 40), P(24, 45), P(2, 40)], fill=cover)
    # pages
    left = [P(5, 10)] + [P(x, y) for x, y in bezier((5, 10), (12, 8), (20, 10), (24, 14), 10)] + \
        [P(24, 41)] + [P(x, y) for x, y in bezier((24, 41), (19, 37), (12, 36), (5, 37), 10)]
    right = [(size - x, y) for x, y in left]
    c.polygon(left, fill=page, outline=edge, width=1.2 * k * thick)
    c.polygon(right, fill=page, outline=edge, width=1.2 * k * thick)
    c.line([P(24, 14), P(24, 41)], fill=edge, width=1.2 * k * thick)
    # face
    eye = (50, 40, 40, 255)
    c.ellipse(15 * k, 21 * k, 2.3 * k * thick, 2.8 * k * thick, fill=eye)
    c.ellipse(33 * k, 21 * k, 2.3 * k * thick, 2.8 * k * thick, fill=eye)
    c.circle(11 * k, 28 * k, 2.6 * k, fill=(255, 150, 150, 200))
    c.circle(37 * k, 28 * k, 2.6 * k, fill=(255, 150, 150, 200))
    c.line([P(x, y) for x, y in bezier((16, 28), (19, 35), (29, 35), (32, 28), 16)],
           fill=(200, 50, 50, 255), width=2.0 * k * thick)
    if size >= 32:
        c.circle(40 * k, 8 * k, 3 * k, fill=(255, 196, 40, 255))
        c.circle(7 * k, 6 * k, 2 * k, fill=(90, 180, 250, 255))
    return c.result()


def make_icons():
    draw_icon(48).save(os.path.join(SHELL_OUT, "icon.png"), optimize=True)
    draw_icon(32).save(os.path.join(SHELL_OUT, "icon32.png"), optimize=True)
    draw_icon(16).save(os.path.join(SHELL_OUT, "icon16.png"), optimize=True)


def main():
    check_fonts()
    ensure_dir(SHELL_OUT)
    make_menu()
    make_title()
    make_icons()


if __name__ == "__main__":
    main()
