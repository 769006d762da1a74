"""Animated pictures of the main menu (anigif*.gif), drawn procedurally.

Each picture has a transparent background matted onto the colour of its card in menu.jpg;
frame 0 is a good still picture (shown when the animation stops).
"""
import math
import os

from PIL import Image, ImageDraw

from qvcommon import (MENU_ITEMS, SHELL_OUT, UKAI, Canvas, bezier, check_fonts, ensure_dir,
                      rotate_pts, save_gif)

SS = 4
FRAME_MS = 120

INK = (70, 46, 40, 255)
SKIN = (255, 222, 192, 255)
CHEEK = (255, 150, 150, 170)
WHITE = (255, 255, 255, 255)


def new(w, h):
    return Canvas(w, h, SS)


def cute_face(c, cx, cy, r, eyes="dots", mouth="smile", cheeks=True, ink=INK):
    ex = r * 0.38
    ey = cy - r * 0.08
    if eyes == "dots":
        c.ellipse(cx - ex, ey, r * 0.09, r * 0.12, fill=ink)
        c.ellipse(cx + ex, ey, r * 0.09, r * 0.12, fill=ink)
    else:  # happy closed eyes
        c.arc(cx - ex, ey + r * 0.06, r * 0.12, 200, 340, fill=ink, width=r * 0.06)
        c.arc(cx + ex, ey + r * 0.06, r * 0.12, 200, 340, fill=ink, width=r * 0.06)
    if cheeks:
        c.ellipse(cx - r * 0.58, cy + r * 0.18, r * 0.14, r * 0.1, fill=CHEEK)
        c.ellipse(cx + r * 0.58, cy + r * 0.18, r * 0.14, r * 0.1, fill=CHEEK)
    if mouth == "smile":
        c.arc(cx, cy + r * 0.1, r * 0.22, 25, 155, fill=ink, width=r * 0.06)
    elif mouth == "open":
        c.ellipse(cx, cy + r * 0.3, r * 0.14, r * 0.12, fill=(200, 70, 70, 255))
    elif mouth == "o":
        c.ellipse(cx, cy + r * 0.3, r * 0.08, r * 0.08, fill=(200, 70, 70, 255))


def star(c, cx, cy, r, fill, rot=0):
    pts = []
    for k in range(10):
        a = math.radians(k * 36 - 90 + rot)
        rr = r if k % 2 == 0 else r * 0.45
        pts.append((cx + rr * math.cos(a), cy + rr * math.sin(a)))
    c.polygon(pts, fill=fill)


def heart(c, cx, cy, s, fill):
    c.circle(cx - s * 0.5, cy - s * 0.2, s * 0.55, fill=fill)
    c.circle(cx + s * 0.5, cy - s * 0.2, s * 0.55, fill=fill)
    c.polygon([(cx - s * 1.02, cy - s * 0.02), (cx + s * 1.02, cy - s * 0.02), (cx, cy + s * 1.05)], fill=fill)


def note(c, x, y, s, fill):
    c.ellipse(x, y, s * 0.55, s * 0.42, fill=fill)
    c.line([(x + s * 0.48, y), (x + s * 0.48, y - s * 1.8)], fill=fill, width=s * 0.22, round_caps=False)
    c.polygon([(x + s * 0.38, y - s * 1.8), (x + s * 1.3, y - s * 1.3), (x + s * 1.3, y - s * 0.9),
               (x + s * 0.48, y - s * 1.35)], fill=fill)


# ---------------------------------------------------------------- 学唐诗: moon, stars and a tea cup
def tang_poems(w, h, n=10):
    frames = []
    for i in range(n):
        t = i / n
        c = new(w, h)
        # night sky card
        sky = Image.new("RGBA", (w * SS, h * SS))
        d = ImageDraw.Draw(sky)
        for y in range(h * SS):
            k = y / (h * SS)
            d.line([(0, y), (w * SS, y)], fill=(int(40 + 40 * k), int(60 + 60 * k), int(140 + 50 * k), 255))
        mask = Image.new("L", sky.size, 0)
        ImageDraw.Draw(mask).rounded_rectangle([6 * SS, 6 * SS, (w - 6) * SS, (h - 6) * SS], radius=18 * SS, fill=255)
        c.img.paste(sky, (0, 0), mask)
        # twinkling stars
        for k, (sx, sy, r) in enumerate(((24, 26, 5), (102, 30, 4), (70, 18, 3.5), (94, 62, 3), (22, 64, 3.2), (50, 44, 2.6))):
            tw = 0.65 + 0.35 * math.cos(2 * math.pi * (t + k * 0.23))
            star(c, sx, sy, r * (0.7 + 0.5 * tw), (255, 240, 150, 255), rot=20 * math.sin(2 * math.pi * (t + k * 0.1)))
        # smiling crescent moon, rocking gently
        moon = new(w, h)
        ang = 7 * math.sin(2 * math.pi * t)
        mx, my, mr = 58, 50, 26
        moon.circle(mx, my, mr, fill=(255, 226, 110, 255))
        ox, oy = rotate_pts([(mx + 15, my - 9)], mx, my, ang)[0]
        moon.circle(ox, oy, mr * 0.86, fill=(0, 0, 0, 0))
        # face on the lit side
        fx, fy = rotate_pts([(mx - 12, my + 2)], mx, my, ang)[0]
        moon.arc(fx + 2, fy - 5, 3, 200, 340, fill=(170, 110, 40, 255), width=1.6)
        moon.arc(fx + 3, fy + 4, 4, 20, 120, fill=(170, 110, 40, 255), width=1.6)
        moon.ellipse(fx - 1, fy + 1, 2.6, 2, fill=(255, 160, 120, 200))
        c.paste(moon)
        # hills
        c.polygon([(6, 104)] + bezier((6, 104), (30, 84), (50, 88), (70, 100), 12) +
                  bezier((70, 100), (88, 90), (104, 86), (122, 98), 12) + [(122, 122), (6, 122)],
                  fill=(50, 100, 90, 255))
        # tea cup with rising steam
        c.ellipse(90, 104, 15, 4, fill=(210, 236, 232, 255))
        c.polygon([(75, 104)] + bezier((75, 104), (76, 118), (104, 118), (105, 104), 12), fill=(240, 250, 248, 255))
        c.arc(108, 109, 5, 280, 80, fill=(240, 250, 248, 255), width=2.2)
        c.ellipse(90, 104, 12, 2.8, fill=(180, 140, 70, 255))
        for k in range(2):
            ph = (t + k * 0.5) % 1.0
            sx = 86 + k * 8
            pts = [(sx + 3 * math.sin(2 * math.pi * (u / 10 + ph)), 98 - u * 1.6 - ph * 6) for u in range(11)]
            col = (255, 255, 255, int(220 * (1 - ph * 0.6)))
            c.line(pts, fill=col, width=1.8)
        frames.append(c.result())
    return frames


# ---------------------------------------------------------------- 三字经: a book turning its page
def book(w, h, n=12):
    frames = []
    cx, top, bot = w / 2, 18, 86
    pw = 50
    lefttxt, righttxt = "人之初", "性本善"
    for i in range(n):
        c = new(w, h)
        # cover and page block
        c.rect(cx - pw - 6, top + 4, cx + pw + 6, bot + 8, fill=(60, 140, 200, 255), radius=6)
        c.rect(cx - pw - 2, top + 2, cx + pw + 2, bot + 4, fill=(236, 226, 200, 255), radius=3)

        def page(x0, x1, lift=0.0, txt=None, shade=0):
            curve = 4
            pts = [(x0, top + curve - lift)] + bezier((x0, top + curve - lift), (x0 + (x1 - x0) * 0.3, top - 2 - lift),
                                                      (x1 - (x1 - x0) * 0.2, top - lift), (x1, top + 2 - lift), 10)
            pts += [(x1, bot - lift)] + bezier((x1, bot - lift), (x1 - (x1 - x0) * 0.2, bot - 2 - lift),
                                              (x0 + (x1 - x0) * 0.3, bot - 4 - lift), (x0, bot + curve - 4 - lift), 10)
            col = (255 - shade, 252 - shade, 242 - shade, 255)
            c.polygon(pts, fill=col, outline=(170, 140, 110, 255), width=1)
            if txt:
                xm = (x0 + x1) / 2
                for k, ch in enumerate(txt):
                    c.text((xm, top + 16 + k * 22), ch, UKAI, 19, (60, 40, 30, 255), anchor="mm")
        page(cx, cx - pw, txt=lefttxt)
        page(cx, cx + pw, txt=righttxt)
        c.line([(cx, top + 3), (cx, bot)], fill=(170, 140, 110, 255), width=1.2)
        # ribbon
        c.polygon([(cx + 30, bot), (cx + 36, bot), (cx + 36, bot + 16), (cx + 33, bot + 12), (cx + 30, bot + 16)],
                  fill=(230, 60, 60, 255))
        if i > 0:
            th = math.pi * (i - 0.5) / (n - 1)
            x1 = cx + pw * math.cos(th)
            lift = 10 * math.sin(th)
            shade = int(30 * math.sin(th))
            if abs(x1 - cx) > 0.8:
                txt = None
                if abs(x1 - cx) > pw * 0.8:
                    txt = righttxt if x1 > cx else lefttxt
                page(cx, x1, lift=lift, shade=shade, txt=txt)
        # small smiling face on the cover bottom
        c.circle(cx, bot + 14, 7, fill=(255, 210, 80, 255))
        cute_face(c, cx, bot + 14, 7, eyes="happy")
        frames.append(c.result())
    return frames


# ---------------------------------------------------------------- 大学: a scroll unrolling
def scroll(w, h):
    opens = [1.0, 0.8, 0.55, 0.3, 0.08, 0.0, 0.08, 0.22, 0.38, 0.55, 0.72, 0.87, 0.97]
    frames = []
    x0 = 18
    full = w - 36
    y0, y1 = 24, 104
    for o in opens:
        c = new(w, h)
        xr = x0 + full * o
        paper = new(w, h)
        paper.rect(x0, y0, xr, y1, fill=(255, 248, 226, 255))
        paper.rect(x0 + 4, y0 + 4, x0 + full - 4, y1 - 4, outline=(200, 150, 90, 255), width=1.2)
        paper.text((x0 + full * 0.32, (y0 + y1) / 2 + 2), "大", UKAI, 40, (40, 30, 30, 255), anchor="mm")
        paper.text((x0 + full * 0.62, (y0 + y1) / 2 + 2), "学", UKAI, 40, (40, 30, 30, 255), anchor="mm")
        paper.rect(x0 + full * 0.82, y1 - 26, x0 + full * 0.92, y1 - 14, fill=(220, 50, 50, 255), radius=2)
        # keep only the unrolled part
        mask = Image.new("L", paper.img.size, 0)
        ImageDraw.Draw(mask).rectangle([x0 * SS, 0, xr * SS, h * SS], fill=255)
        cut = Image.new("RGBA", paper.img.size, (0, 0, 0, 0))
        cut.paste(paper.img, (0, 0), mask)
        c.img.alpha_composite(cut)
        for x in (x0, xr):
            rr = 5 if x == x0 else 5 + 3 * (1 - o)
            c.rect(x - rr, y0 - 6, x + rr, y1 + 6, fill=(170, 100, 50, 255), radius=rr)
            c.rect(x - rr + 2, y0 - 6, x - rr + 4, y1 + 6, fill=(210, 150, 90, 255))
            c.rect(x - 3, y0 - 11, x + 3, y0 - 5, fill=(120, 70, 40, 255), radius=2)
            c.rect(x - 3, y1 + 5, x + 3, y1 + 11, fill=(120, 70, 40, 255), radius=2)
        # sparkle when fully open
        if o >= 0.97:
            star(c, w - 10, 16, 5, (255, 200, 40, 255))
            star(c, 10, h - 14, 4, (255, 200, 40, 255))
        frames.append(c.result())
    return frames


# ---------------------------------------------------------------- 中庸: a smiling balance
def balance(w, h, n=12):
    frames = []
    px, py = w / 2, 30
    arm = 40
    for i in range(n):
        t = i / n
        ang = 9 * math.sin(2 * math.pi * t)
        c = new(w, h)
        # base and post
        c.ellipse(px, h - 12, 30, 6, fill=(190, 120, 70, 255))
        c.rect(px - 14, h - 20, px + 14, h - 10, fill=(210, 140, 80, 255), radius=4)
        c.rect(px - 3, py, px + 3, h - 18, fill=(200, 130, 70, 255))
        # beam
        (lx, ly), (rx, ry) = rotate_pts([(px - arm, py), (px + arm, py)], px, py, ang)
        c.line([(lx, ly), (rx, ry)], fill=(230, 160, 60, 255), width=5)
        for (ex, ey), fruit in (((lx, ly), (255, 140, 150, 255)), ((rx, ry), (255, 170, 60, 255))):
            pan_y = ey + 34
            c.line([(ex, ey), (ex - 14, pan_y)], fill=(150, 110, 80, 255), width=1.2)
            c.line([(ex, ey), (ex + 14, pan_y)], fill=(150, 110, 80, 255), width=1.2)
            c.circle(ex, pan_y - 7, 8, fill=fruit)
            c.polygon([(ex - 1, pan_y - 15), (ex + 5, pan_y - 19), (ex + 3, pan_y - 13)], fill=(90, 170, 80, 255))
            c.polygon([(ex - 18, pan_y)] + bezier((ex - 18, pan_y), (ex - 12, pan_y + 10), (ex + 12, pan_y + 10),
                                                  (ex + 18, pan_y), 10), fill=(240, 190, 80, 255))
        # smiling pivot
        c.circle(px, py, 12, fill=(255, 215, 90, 255))
        cute_face(c, px, py, 12, eyes="happy" if abs(ang) < 2 else "dots")
        frames.append(c.result())
    return frames


# ---------------------------------------------------------------- 孝经: a child bowing
def child(c, cx, feet_y, bow, robe=(230, 80, 70, 255), hair=(50, 40, 40, 255), mouth="smile", eyes="dots",
          arm_up=0.0):
    """A little child; `bow` degrees of the upper body forward (to the left); arm_up raises the right arm."""
    hip = (cx, feet_y - 30)
    # legs and shoes
    c.rect(cx - 10, feet_y - 32, cx + 10, feet_y - 4, fill=(60, 90, 160, 255), radius=4)
    c.ellipse(cx - 7, feet_y - 3, 7, 3.5, fill=(40, 40, 50, 255))
    c.ellipse(cx + 7, feet_y - 3, 7, 3.5, fill=(40, 40, 50, 255))
    up = new(c.w, c.h)
    # robe body
    up.polygon([(cx - 14, hip[1] + 4), (cx - 10, hip[1] - 30), (cx + 10, hip[1] - 30), (cx + 14, hip[1] + 4)], fill=robe)
    up.line([(cx - 10, hip[1] - 30), (cx, hip[1] - 14), (cx + 10, hip[1] - 30)], fill=(255, 230, 200, 255), width=2)
    hx, hy = cx, hip[1] - 46
    if arm_up:
        up.line([(cx + 9, hip[1] - 26), (cx + 22, hip[1] - 30 - 12 * arm_up), (cx + 24, hip[1] - 38 - 14 * arm_up)],
                fill=robe, width=7)
        up.circle(cx + 24, hip[1] - 40 - 14 * arm_up, 5, fill=SKIN)
        # other hand holds the book in front
        up.rect(cx - 20, hip[1] - 24, cx - 2, hip[1] - 10, fill=(60, 140, 200, 255), radius=2)
        up.rect(cx - 18, hip[1] - 22, cx - 4, hip[1] - 12, fill=(255, 250, 235, 255))
        up.circle(cx - 4, hip[1] - 16, 4, fill=SKIN)
    else:
        # hands joined in front (a respectful greeting)
        up.ellipse(cx - 12, hip[1] - 18, 8, 6, fill=robe)
        up.circle(cx - 16, hip[1] - 20, 5, fill=SKIN)
    # head with two hair buns
    up.circle(hx - 14, hy - 14, 6, fill=hair)
    up.circle(hx + 14, hy - 14, 6, fill=hair)
    up.circle(hx, hy, 17, fill=SKIN)
    up.chord(hx - 17, hy - 17, hx + 17, hy + 17, 180, 360, fill=hair)
    cute_face(up, hx, hy + 4, 14, eyes=eyes, mouth=mouth)
    if bow:
        up.img = up.img.rotate(bow, center=(hip[0] * SS, hip[1] * SS), resample=Image.BICUBIC)
    c.paste(up)


def bowing(w, h):
    bows = [0, 6, 14, 24, 31, 35, 31, 24, 14, 6, 0]
    frames = []
    for i, b in enumerate(bows):
        c = new(w, h)
        # grandma in a chair on the left, smiling
        c.rect(8, 66, 40, 112, fill=(170, 110, 60, 255), radius=5)
        c.rect(12, 90, 52, 100, fill=(150, 95, 50, 255), radius=3)
        c.rect(18, 70, 46, 98, fill=(120, 150, 200, 255), radius=8)
        c.circle(32, 58, 13, fill=SKIN)
        c.chord(19, 45, 45, 71, 180, 360, fill=(210, 210, 220, 255))
        c.circle(32, 44, 6, fill=(210, 210, 220, 255))
        cute_face(c, 32, 61, 11, eyes="happy")
        c.line([(12, 112), (12, 122)], fill=(150, 95, 50, 255), width=3)
        c.line([(48, 100), (48, 122)], fill=(150, 95, 50, 255), width=3)
        child(c, 90, 124, b, eyes="happy" if b > 20 else "dots")
        # hearts rise while bowing
        if 2 <= i <= 10:
            k = (i - 2) / 8
            heart(c, 58 + 6 * math.sin(k * 6), 40 - k * 26, 5 + 2 * k, (240, 80, 110, int(255 * (1 - k * 0.5))))
        frames.append(c.result())
    return frames


# ---------------------------------------------------------------- 弟子规: a pupil reading aloud
def pupil(w, h, n=10):
    frames = []
    for i in range(n):
        t = i / n
        c = new(w, h)
        # desk
        c.rect(20, 96, 118, 104, fill=(190, 120, 70, 255), radius=3)
        c.rect(28, 104, 34, 126, fill=(160, 100, 60, 255))
        c.rect(104, 104, 110, 126, fill=(160, 100, 60, 255))
        wave = math.sin(2 * math.pi * t)
        child(c, 64, 122, 4 * wave, robe=(70, 150, 220, 255), mouth="open" if i % 2 == 0 else "smile",
              arm_up=0.5 + 0.5 * wave)
        c.rect(18, 88, 120, 97, fill=(210, 140, 80, 255), radius=3)
        # ink stone and brush on the desk
        c.ellipse(104, 88, 9, 3.5, fill=(50, 50, 60, 255))
        c.line([(22, 86), (44, 82)], fill=(150, 100, 50, 255), width=2.2)
        # music notes float up
        for k in range(2):
            ph = (t + k * 0.5) % 1.0
            note(c, 98 + 10 * k + 4 * math.sin(ph * 6), 48 - ph * 26, 5, (250, 120, 40, int(255 * (1 - ph * 0.7))))
        star(c, 16, 22, 5, (255, 200, 40, 255), rot=i * 9)
        frames.append(c.result())
    return frames


# ---------------------------------------------------------------- 千字文: a brush writing 文
def brush_writing(w, h):
    ch = "文"
    paper = (255, 250, 236, 255)
    glyph = Canvas(w, h, SS)
    glyph.text((0, 0), ch, UKAI, 100, (30, 30, 40, 255), anchor="lt")
    gx0, gy0, gx1, gy1 = [v / SS for v in glyph.img.getbbox()]
    gw, gh = gx1 - gx0, gy1 - gy0
    glyph = Canvas(w, h, SS)
    ox, oy = 60 - gw / 2 - gx0, 66 - gh / 2 - gy0
    glyph.text((ox, oy), ch, UKAI, 100, (30, 30, 40, 255), anchor="lt")
    alpha = glyph.img.split()[-1]

    def G(u, v):  # glyph-box relative -> pixels
        return (60 - gw / 2 + u * gw, 66 - gh / 2 + v * gh)
    # strokes of 文 in writing order, as bands from start to end: dot, horizontal, left- and right-falling
    strokes = [(G(0.28, -0.06), G(0.55, 0.2), 0.13), (G(-0.06, 0.31), G(1.02, 0.27), 0.13),
               (G(0.66, 0.33), G(-0.06, 1.02), 0.12), (G(0.12, 0.38), G(1.06, 1.04), 0.14)]
    progress = [4.0, 0.0, 0.5, 1.0, 1.5, 2.0, 2.5, 3.0, 3.5, 4.0]
    frames = []
    for p in progress:
        c = new(w, h)
        c.rect(8, 10, w - 8, h - 6, fill=paper, radius=6)
        c.rect(12, 14, w - 12, h - 10, outline=(235, 180, 170, 255), width=1)
        c.line([(12, 66), (w - 12, 66)], fill=(245, 205, 195, 255), width=1)
        c.line([(60, 14), (60, h - 10)], fill=(245, 205, 195, 255), width=1)
        mask = Image.new("L", alpha.size, 0)
        md = ImageDraw.Draw(mask)
        tip = None
        for k, ((x0, y0), (x1, y1), hw) in enumerate(strokes):
            f = max(0.0, min(1.0, p - k))
            if f <= 0:
                continue
            ex, ey = x0 + (x1 - x0) * f, y0 + (y1 - y0) * f
            L = math.hypot(x1 - x0, y1 - y0)
            nx, ny = -(y1 - y0) / L * hw * gw, (x1 - x0) / L * hw * gw
            md.polygon([((x0 + nx) * SS, (y0 + ny) * SS), ((ex + nx) * SS, (ey + ny) * SS),
                        ((ex - nx) * SS, (ey - ny) * SS), ((x0 - nx) * SS, (y0 - ny) * SS)], fill=255)
            tip = (ex, ey)
        ink = Image.new("RGBA", alpha.size, (30, 30, 40, 255))
        a = Image.composite(alpha, Image.new("L", alpha.size, 0), mask)
        ink.putalpha(a)
        c.img.alpha_composite(ink)
        # the brush: writing at the tip, or resting on the right when done
        if p >= 4.0 or tip is None:
            bx, by, ang = w - 18, h - 16, -8
        else:
            bx, by, ang = tip[0], tip[1], 28
        br = new(w, h)
        br.rect(bx - 3, by - 52, bx + 3, by - 12, fill=(200, 160, 90, 255), radius=2)
        br.rect(bx - 3, by - 44, bx + 3, by - 40, fill=(120, 180, 90, 255))
        br.rect(bx - 3, by - 30, bx + 3, by - 26, fill=(120, 180, 90, 255))
        br.polygon([(bx - 4, by - 13), (bx + 4, by - 13), (bx + 1.5, by - 1), (bx, by), (bx - 1.5, by - 1)],
                   fill=(40, 40, 50, 255))
        br.img = br.img.rotate(ang, center=(bx * SS, by * SS), resample=Image.BICUBIC)
        c.paste(br)
        frames.append(c.result())
    return frames


# ---------------------------------------------------------------- 笠翁对韵: a pair of swinging lanterns
def lanterns(w, h, n=10):
    frames = []
    for i in range(n):
        t = i / n
        c = new(w, h)
        c.line([(4, 10), (w - 4, 10)], fill=(150, 100, 60, 255), width=3)
        for k, (ax, size, col) in enumerate(((34, 1.0, (226, 52, 44, 255)), (94, 0.84, (240, 120, 40, 255)))):
            ang = 8 * math.sin(2 * math.pi * (t - 0.12 * k))
            L = new(w, h)
            ay = 10
            cy = ay + 26 + 28 * size
            rx, ry = 26 * size, 24 * size
            L.line([(ax, ay), (ax, cy - ry - 4)], fill=(120, 80, 50, 255), width=1.5)
            L.rect(ax - rx * 0.5, cy - ry - 6, ax + rx * 0.5, cy - ry + 2, fill=(240, 190, 60, 255), radius=2)
            L.rect(ax - rx * 0.5, cy + ry - 2, ax + rx * 0.5, cy + ry + 6, fill=(240, 190, 60, 255), radius=2)
            L.ellipse(ax, cy, rx, ry, fill=col)
            for f in (0.5, 0.85):
                L.ellipse(ax, cy, rx * f, ry, outline=(180, 30, 30, 255) if k == 0 else (200, 90, 20, 255), width=1)
            L.ellipse(ax - rx * 0.45, cy - ry * 0.35, rx * 0.16, ry * 0.26, fill=(255, 255, 255, 90))
            cute_face(L, ax, cy + 2, rx * 0.8, eyes="happy" if k == 1 else "dots", ink=(90, 20, 20, 255),
                      cheeks=True)
            # tassel
            ty = cy + ry + 6
            for dx in (-3, -1, 1, 3):
                L.line([(ax, ty), (ax + dx * 1.3, ty + 16 * size)], fill=(240, 80, 60, 255), width=1.3)
            L.circle(ax, ty + 1, 3, fill=(240, 190, 60, 255))
            L.img = L.img.rotate(-ang, center=(ax * SS, ay * SS), resample=Image.BICUBIC)
            c.paste(L)
        frames.append(c.result())
    return frames


# ---------------------------------------------------------------- 百家姓: a family of smiling faces
def family(w, h, n=12):
    people = [  # x, y, r, skin, hair colour, hair style
        (30, 58, 20, SKIN, (200, 200, 210, 255), "bald"),
        (74, 48, 22, SKIN, (60, 40, 30, 255), "bun"),
        (104, 74, 16, SKIN, (40, 30, 30, 255), "tuft"),
        (48, 98, 17, (255, 214, 180, 255), (90, 50, 30, 255), "bob"),
        (92, 106, 14, SKIN, (30, 30, 30, 255), "buns"),
    ]
    frames = []
    for i in range(n):
        t = i / n
        c = new(w, h)
        for k, (x, y, r, skin, hair, style) in enumerate(people):
            ph = (t - k / len(people)) % 1.0
            dy = -6 * max(0.0, math.sin(2 * math.pi * ph)) if i else 0.0
            y2 = y + dy
            if style == "bun":
                c.circle(x, y2 - r - 3, r * 0.35, fill=hair)
            if style == "buns":
                c.circle(x - r * 0.8, y2 - r * 0.8, r * 0.35, fill=hair)
                c.circle(x + r * 0.8, y2 - r * 0.8, r * 0.35, fill=hair)
            c.circle(x, y2, r, fill=skin, outline=(230, 180, 150, 255), width=1)
            if style in ("bun", "bob", "buns", "tuft"):
                c.chord(x - r, y2 - r, x + r, y2 + r, 185 if style != "bob" else 170,
                          355 if style != "bob" else 370, fill=hair)
            if style == "bald":
                c.ellipse(x - r * 0.9, y2 - r * 0.2, r * 0.22, r * 0.3, fill=hair)
                c.ellipse(x + r * 0.9, y2 - r * 0.2, r * 0.22, r * 0.3, fill=hair)
                c.arc(x, y2 + r * 0.62, r * 0.3, 200, 340, fill=hair, width=2)
            if style == "tuft":
                c.line(bezier((x, y2 - r), (x - 2, y2 - r - 8), (x + 6, y2 - r - 10), (x + 6, y2 - r - 4), 8),
                       fill=hair, width=2)
            cute_face(c, x, y2 + r * 0.15, r * 0.85, eyes="happy" if dy < -3 else "dots",
                      mouth="open" if dy < -3 else "smile")
        heart(c, 112, 24, 6, (240, 80, 110, 255))
        frames.append(c.result())
    return frames


# ---------------------------------------------------------------- 设置软件: turning gears and a spanner
def gear(c, cx, cy, r_out, r_in, teeth, rot, fill, hole):
    pts = []
    steps = teeth * 4
    for k in range(steps):
        a = math.radians(rot) + 2 * math.pi * k / steps
        rr = r_out if k % 4 in (1, 2) else r_in
        pts.append((cx + rr * math.cos(a), cy + rr * math.sin(a)))
    c.polygon(pts, fill=fill)
    c.circle(cx, cy, r_in - 4, fill=tuple(min(255, v + 30) for v in fill[:3]) + (255,))
    c.circle(cx, cy, hole, fill=(0, 0, 0, 0))


def gears(w, h, n=8):
    frames = []
    for i in range(n):
        c = new(w, h)
        a_big = 36 * i / n
        # spanner behind
        sp = new(w, h)
        sp.rect(62, 90, 112, 100, fill=(150, 160, 175, 255), radius=5)
        sp.circle(112, 95, 12, fill=(150, 160, 175, 255))
        sp.rect(112, 90, 126, 100, fill=(0, 0, 0, 0))
        sp.img = sp.img.rotate(30, center=(88 * SS, 95 * SS), resample=Image.BICUBIC)
        c.paste(sp)
        gear(c, 50, 56, 38, 30, 10, a_big, (70, 150, 230, 255), 0)
        c.circle(50, 56, 17, fill=(255, 220, 90, 255))
        cute_face(c, 50, 57, 15, eyes="happy" if i % 4 < 2 else "dots")
        # small gear, meshing with the big one
        gx, gy = 50 + 57 * math.cos(math.radians(35)), 56 + 57 * math.sin(math.radians(35))
        gear(c, gx, gy, 27, 20, 7, -a_big * 10 / 7 + 25, (250, 140, 60, 255), 6)
        star(c, 112, 18, 6, (255, 200, 40, 255), rot=i * 9)
        frames.append(c.result())
    return frames


# ---------------------------------------------------------------- 退出: waving goodbye at the door
def goodbye(w, h, n=8):
    frames = []
    sleeve = (240, 110, 90, 255)
    for i in range(n):
        t = i / n
        c = new(w, h)
        # door frame, bright doorway and the open door leaf
        c.rect(54, 10, 114, 114, fill=(150, 95, 55, 255), radius=4)
        c.rect(59, 15, 109, 114, fill=(255, 236, 170, 255))
        c.polygon([(109, 15), (96, 24), (96, 106), (109, 114)], fill=(200, 120, 70, 255))
        c.circle(99, 66, 2, fill=(240, 200, 60, 255))
        c.rect(46, 112, 120, 118, fill=(170, 130, 100, 255), radius=2)
        # child in the doorway
        c.rect(68, 74, 92, 112, fill=sleeve, radius=7)
        c.rect(70, 104, 90, 114, fill=(60, 90, 160, 255), radius=3)
        c.circle(80, 56, 16, fill=SKIN)
        c.chord(64, 40, 96, 72, 185, 355, fill=(50, 40, 40, 255))
        c.circle(66, 44, 5, fill=(50, 40, 40, 255))
        cute_face(c, 80, 60, 13, eyes="happy", mouth="open" if i % 2 else "smile")
        # upper arm to the elbow, forearm and hand wave about the elbow
        ex, ey = 52, 84
        c.line([(70, 80), (ex, ey)], fill=sleeve, width=7)
        ang = 24 * math.sin(2 * math.pi * t)
        arm = new(w, h)
        hx, hy = ex - 6, ey - 30
        arm.line([(ex, ey), (hx + 1, hy + 8)], fill=sleeve, width=7)
        arm.circle(hx, hy, 9, fill=SKIN)
        for fa in (-36, -14, 8, 30):
            a = math.radians(fa - 90)
            arm.line([(hx + 4 * math.cos(a), hy + 4 * math.sin(a)),
                      (hx + 15 * math.cos(a), hy + 15 * math.sin(a))], fill=SKIN, width=4.6)
        arm.line([(hx + 6, hy + 3), (hx + 15, hy - 2)], fill=SKIN, width=4.6)
        arm.img = arm.img.rotate(-ang, center=(ex * SS, ey * SS), resample=Image.BICUBIC)
        c.paste(arm)
        c.circle(ex, ey, 3.5, fill=sleeve)
        # motion marks beside the hand
        alpha = int(220 * abs(math.sin(2 * math.pi * t))) if i else 0
        for k in range(3):
            a = math.radians(-160 + k * 28)
            c.line([(ex + 40 * math.cos(a), ey - 6 + 40 * math.sin(a)),
                    (ex + 48 * math.cos(a), ey - 6 + 48 * math.sin(a))], fill=(250, 150, 50, alpha), width=2)
        frames.append(c.result())
    return frames


MAKERS = {
    "anigif3.gif": tang_poems,
    "anigif4.gif": book,
    "anigif2.gif": scroll,
    "anigif1.gif": balance,
    "anigif5.gif": bowing,
    "anigif6.gif": pupil,
    "anigif7.gif": brush_writing,
    "anigif8.gif": lanterns,
    "anigif11.gif": family,
    "anigif12.gif": gears,
    "anigif10.gif": goodbye,
}


def main():
    check_fonts()
    ensure_dir(SHELL_OUT)
    for caption, _btn, name, (x, y, w, h), card, _fid in MENU_ITEMS:
        frames = MAKERS[name](w, h)
        assert 2 <= len(frames) <= 17, name
        save_gif(frames, os.path.join(SHELL_OUT, name), FRAME_MS, card)


if __name__ == "__main__":
    main()
