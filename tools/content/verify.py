"""Checks the generated content against the formats the program expects."""
import os
import re
import struct
import sys
import wave

from PIL import Image

from pupilcode_text import TITLES
from qvcommon import MENU_ITEMS, PUPIL_OUT, READER_OUT, SHELL_OUT, TITLE_BOX
from reader_art import HAND_HOTSPOT
from skin import unpack
from classic_kit import content_dir
from filialcanon_text import CHAPTER_COUNT
from greatlearn_text import TITLES as GREAT_TITLES
from meanpath_text import TITLES as MEAN_TITLES
from rhymepairs_text import RHYMES
from three_text import PAGE_COUNT as THREE_PAGES
import cursors
import verse_movies
import verse_titles

problems = []


def check(cond, msg):
    if not cond:
        problems.append(msg)


def img(path, size, fmt):
    im = Image.open(path)
    check(im.size == size, "%s: size %s, want %s" % (path, im.size, size))
    check(im.format == fmt, "%s: format %s, want %s" % (path, im.format, fmt))
    return im


def gif(path, size, frames):
    im = img(path, size, "GIF")
    n = getattr(im, "n_frames", 1)
    check(frames[0] <= n <= frames[1], "%s: %d frames" % (path, n))
    if n > 1:
        check(im.info.get("loop") == 0, "%s: does not loop forever" % path)
        for i in range(n):
            im.seek(i)
            check(100 <= im.info.get("duration", 0) <= 150, "%s: frame %d lasts %s ms" % (path, i, im.info.get("duration")))


def main():
    s = lambda n: os.path.join(SHELL_OUT, n)
    r = lambda n: os.path.join(READER_OUT, n)
    p = lambda n: os.path.join(PUPIL_OUT, n)
    img(s("menu.jpg"), (800, 600), "JPEG")
    img(s("setting.jpg"), (800, 600), "JPEG")
    gif(s("title.gif"), TITLE_BOX[2:], (1, 1))
    for caption, _b, name, (x, y, w, h), _c, fid in MENU_ITEMS:
        gif(s(name), (w, h), (2, 17))
        with wave.open(s("focus%d.wav" % fid)) as wv:
            secs = wv.getnframes() / wv.getframerate()
            check((wv.getnchannels(), wv.getsampwidth(), wv.getframerate()) == (1, 2, 22050),
                  "focus%d.wav: not 16-bit mono 22050 Hz" % fid)
            check(1.3 <= secs <= 4.3, "focus%d.wav lasts %.2f s" % (fid, secs))
    for name, size in (("icon.png", 48), ("icon16.png", 16), ("icon32.png", 32)):
        im = img(s(name), (size, size), "PNG")
        check(im.mode == "RGBA", "%s: not RGBA" % name)
    with open(s("skin.skn"), "rb") as f:
        entries = unpack(f.read())
    qss = entries["style.qss"].decode("utf-8")
    check('font-family: "Noto Sans CJK SC"' in qss, "skin: font not named")

    img(r("panel.jpg"), (800, 600), "JPEG")
    img(r("photo.jpg"), (100, 80), "JPEG")
    img(r("hand.png"), (32, 32), "PNG")
    img(r("switch.png"), (32, 32), "PNG")
    with open(r("hand.cur"), "rb") as f:
        cur = f.read()
    _, typ, count = struct.unpack_from("<HHH", cur, 0)
    w, h, _, _, hx, hy, size, off = struct.unpack_from("<BBBBHHII", cur, 6)
    bi = struct.unpack_from("<IiiHHI", cur, off)
    check((typ, count, w, h, (hx, hy)) == (2, 1, 32, 32, HAND_HOTSPOT), "hand.cur: bad directory")
    check(bi[:5] == (40, 32, 64, 1, 1) and off + size == len(cur) == off + 40 + 8 + 128 + 128,
          "hand.cur: bad bitmap")
    with open(r("switch.ico"), "rb") as f:
        ico = f.read()
    _, typ, count = struct.unpack_from("<HHH", ico, 0)
    bi = struct.unpack_from("<IiiHH", ico, 22)
    check((typ, count) == (1, 1) and bi == (40, 32, 64, 1, 8), "switch.ico: not one 32x32 8-bit image")

    with open(p("index.txt"), "rb") as f:
        raw = f.read()
    recs = raw.decode("gbk").split("\r\n")
    check(not raw.endswith(b"\r\n"), "index.txt ends with a line break")
    check(recs == ["%d,%d,%s" % (101 + k, 115 + k, t) for k, t in enumerate(TITLES)], "index.txt records")
    for k in range(2):
        img(p("page%d.jpg" % (101 + k)), (650, 500), "JPEG")
        with open(p("yw%d.htm" % (101 + k)), "rb") as f:
            doc = f.read().decode("gb2312")
        check('charset=gb2312' in doc and "setInterval" in doc, "yw%d.htm: charset or script" % (101 + k))
        check(os.path.getsize(p("audio%d.wma" % (115 + k))) > 0, "audio%d.wma missing" % (115 + k))

    # The other classics: indexes, the first two entries' pictures, audio and translation pages,
    # and the pinyin texts of 笠翁对韵
    asf = bytes.fromhex("3026b2758e66cf11a6d900aa0062ce6c")

    def two_field(n, first_audio):
        return ["%d,%d" % (101 + k, first_audio + k) for k in range(n)]

    def three_field(titles, first_audio):
        return ["%d,%d,%s" % (101 + k, first_audio + k, t) for k, t in enumerate(titles)]

    for name, records, size, pictures, audio, pages, extra in (
            ("greatlearn", three_field(GREAT_TITLES, 112), (700, 500), (101, 102), (112, 113), (101, 102), ()),
            ("thousandchars", two_field(12, 113), (650, 500), (101, 102), (113, 114), (101,), ()),
            ("surnames", None, (650, 500), (101, 102), (108, 109), (), ()),
            ("three", two_field(THREE_PAGES, 101 + THREE_PAGES), (555, 365), (101, 102), (205, 206), (), ()),
            ("rhymepairs", three_field(RHYMES, 131), (750, 500), (191, 192), (131, 132), (101, 102),
             ("pinyin161.txt", "pinyin162.txt")),
            ("filialcanon", two_field(CHAPTER_COUNT, 101 + CHAPTER_COUNT), (750, 500), (101, 102), (119, 120),
             (101, 102), ()),
            ("meanpath", three_field(MEAN_TITLES, 136), (750, 500), (101, 102), (136, 137), (101, 102), ())):
        d = content_dir(name)
        want = ({"page%d.jpg" % i for i in pictures} | {"audio%d.wma" % i for i in audio}
                | {"yw%d.htm" % i for i in pages} | set(extra) | ({"index.txt"} if records else set()))
        check(set(os.listdir(d)) == want, "%s: files %s" % (name, sorted(set(os.listdir(d)) ^ want)))
        if set(os.listdir(d)) != want:
            continue
        if records:
            with open(os.path.join(d, "index.txt"), "rb") as f:
                raw = f.read()
            check(raw.decode("gbk").split("\r\n") == records and not raw.endswith(b"\r\n"),
                  "%s/index.txt records" % name)
        for i in pictures:
            img(os.path.join(d, "page%d.jpg" % i), size, "JPEG")
        for i in audio:
            with open(os.path.join(d, "audio%d.wma" % i), "rb") as f:
                check(f.read(16) == asf, "%s/audio%d.wma: not ASF" % (name, i))
        for i in pages:
            with open(os.path.join(d, "yw%d.htm" % i), "rb") as f:
                doc = f.read().decode("gb2312")
            check('content="text/html; charset=gb2312"' in doc and "setInterval" in doc
                  and not re.search(r"\b(src|href)\s*=|url\(", doc),
                  "%s/yw%d.htm: charset, script or links" % (name, i))
    for i in (161, 162):
        with open(os.path.join(content_dir("rhymepairs"), "pinyin%d.txt" % i), "rb") as f:
            raw = f.read()
        lines = raw.decode("gbk").split("\r\n")
        check(b"\n" not in raw.replace(b"\r\n", b"") and 2000 <= len(raw) <= 3200
              and max(len(line.encode("gbk")) for line in lines) <= 110,
              "pinyin%d.txt: size, line ends or line length" % i)
        heading = "笠翁对韵" if i == 161 else RHYMES[1]
        check(heading in lines[1].replace(" ", "").replace("\u3000", ""), "pinyin%d.txt: heading" % i)
    cursors.verify(check)
    verse_titles.verify(check)
    verse_movies.verify(check)
    total = sum(os.path.getsize(os.path.join(d, n)) for d in (SHELL_OUT, READER_OUT, PUPIL_OUT)
                for n in os.listdir(d))
    check(total < 3 * 1024 * 1024, "outputs take %d bytes" % total)
    for m in problems:
        print("verify:", m)
    print("verify: %d files, %d bytes, %s" % (sum(len(os.listdir(d)) for d in (SHELL_OUT, READER_OUT, PUPIL_OUT)),
                                              total, "ok" if not problems else "FAILED"))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
