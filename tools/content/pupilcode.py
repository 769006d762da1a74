"""Content of the classic 弟子规: index.txt, page pictures, recitations and translation pages."""
import html
import os
import subprocess
import tempfile

import numpy as np
from PIL import Image

from pupilcode_text import ENTRIES, EXPLAIN, TITLES
from qvcommon import (PUPIL_OUT, UKAI, Canvas, check_fonts, ensure_dir, font, save_jpeg)
from reader_art import meander_corner, paper
from speech import RATE, fade, normalise, say, silence, write_wav

PAGE_W, PAGE_H = 650, 500
PINYIN = ("/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf", 0)
FIRST_PICTURE, FIRST_AUDIO = 101, 115


def make_index():
    records = ["%d,%d,%s" % (FIRST_PICTURE + k, FIRST_AUDIO + k, t) for k, t in enumerate(TITLES)]
    with open(os.path.join(PUPIL_OUT, "index.txt"), "wb") as f:
        f.write("\r\n".join(records).encode("gbk"))


# ----------------------------------------------------------------------------------- page pictures
def tianzige(c, x, y, s, col=(232, 150, 140, 255), dash=(240, 190, 180, 255)):
    """A copybook square with a dashed centre cross."""
    c.rect(x, y, x + s, y + s, outline=col, width=1.2)
    n = 9
    for k in range(n):
        a, b = k / n, (k + 0.5) / n
        c.line([(x + s * a, y + s / 2), (x + s * b, y + s / 2)], fill=dash, width=0.8, round_caps=False)
        c.line([(x + s / 2, y + s * a), (x + s / 2, y + s * b)], fill=dash, width=0.8, round_caps=False)


def make_page(k):
    entry = ENTRIES[k]
    ss = 2
    c = Canvas(PAGE_W, PAGE_H, ss)
    c.img.paste(paper(PAGE_W * ss, PAGE_H * ss, (255, 249, 232), seed=20 + k, amount=3.0))
    red = (178, 52, 40, 255)
    c.rect(8, 8, PAGE_W - 8, PAGE_H - 8, outline=red, width=2, radius=6)
    c.rect(13, 13, PAGE_W - 13, PAGE_H - 13, outline=(214, 140, 110, 255), width=0.8, radius=4)
    for (x, y, fx, fy) in ((17, 17, False, False), (PAGE_W - 17, 17, True, False),
                           (17, PAGE_H - 17, False, True), (PAGE_W - 17, PAGE_H - 17, True, True)):
        meander_corner(c, x, y, 1.5, red, fx, fy)
    # section heading with small ornaments
    heading = "弟子规 · " + entry["heading"]
    c.text((PAGE_W / 2, 44), heading, UKAI, 30, red, anchor="mm")
    half = font(UKAI, 30).getlength(heading) / 2
    for side in (-1, 1):
        x0 = PAGE_W / 2 + side * (half + 14)
        c.line([(x0, 44), (x0 + side * 70, 44)], fill=(214, 140, 110, 255), width=1.4)
        c.circle(x0 + side * 76, 44, 3, fill=(214, 140, 110, 255))
    # four lines of two three-character phrases, pinyin above each character
    cell, gap, punct = 62, 6, 34
    line_w = 6 * cell + 4 * gap + 2 * punct + 20
    x_start = (PAGE_W - line_w) / 2
    y0, row_h = 82, 101
    ink = (36, 30, 30, 255)
    blue = (30, 80, 170, 255)
    phrases = entry["phrases"]
    for row in range(4):
        y = y0 + row * row_h
        x = x_start
        for half in range(2):
            chars, py, _ = phrases[row * 2 + half]
            syl = py.split()
            assert len(syl) == len(chars)
            for ch, s in zip(chars, syl):
                c.text((x + cell / 2, y + 12), s, PINYIN, 19, blue, anchor="mm")
                tianzige(c, x, y + 26, cell)
                c.text((x + cell / 2, y + 26 + cell / 2 + 2), ch, UKAI, 52, ink, anchor="mm")
                x += cell + gap
            x -= gap
            c.text((x + punct / 2, y + 26 + cell / 2 + 2), "，" if half == 0 else "。", UKAI, 40, ink, anchor="mm")
            x += punct + 20
    save_jpeg(c.result(), os.path.join(PUPIL_OUT, "page%d.jpg" % (FIRST_PICTURE + k)))


# ----------------------------------------------------------------------------------- recitations
def recitation(k):
    parts = [silence(0.4)]
    phrases = ENTRIES[k]["phrases"]
    for i, (chars, _py, spoken) in enumerate(phrases):
        parts.append(normalise(say(spoken or chars, speed=115), 0.89))
        last = i == len(phrases) - 1
        parts.append(silence(0.6 if last else (0.35 if i % 2 == 0 else 0.75)))
    return fade(normalise(np.concatenate(parts), 0.89))


def make_audio(k):
    out = os.path.join(PUPIL_OUT, "audio%d.wma" % (FIRST_AUDIO + k))
    with tempfile.TemporaryDirectory() as tmp:
        wav = os.path.join(tmp, "recite.wav")
        write_wav(wav, recitation(k))
        subprocess.run(["ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-i", wav,
                        "-map_metadata", "-1", "-ac", "1", "-ar", str(RATE), "-c:a", "wmav2", "-b:a", "48k",
                        "-fflags", "+bitexact", "-flags:a", "+bitexact", "-f", "asf", out], check=True)
    probe = subprocess.run(["ffprobe", "-v", "error", "-show_entries", "stream=codec_name,channels,sample_rate",
                            "-show_entries", "format=format_name,duration", "-of", "default=nw=1", out],
                           check=True, stdout=subprocess.PIPE, text=True).stdout
    info = dict(line.split("=", 1) for line in probe.split())
    if info.get("codec_name") != "wmav2" or info.get("format_name") != "asf" or info.get("channels") != "1" \
            or info.get("sample_rate") != str(RATE):
        raise SystemExit("%s: unexpected stream %r" % (out, info))
    if not 8 <= float(info["duration"]) <= 20:
        raise SystemExit("%s lasts %s s, outside 8..20 s" % (out, info["duration"]))


# ----------------------------------------------------------------------------------- translation pages
SCROLL_SCRIPT = """
// Double-click starts a slow scroll (one pixel every 100 ms); any mouse button stops it,
// and it stops by itself at the end of the page.
var scrollTimer = null;

function scrollBox() {
  return document.scrollingElement || document.documentElement || document.body;
}

function stopScroll() {
  if (scrollTimer !== null) {
    window.clearInterval(scrollTimer);
    scrollTimer = null;
  }
}

function scrollStep() {
  var box = scrollBox();
  var before = box.scrollTop;
  box.scrollTop = before + 1;
  if (box.scrollTop <= before) {
    stopScroll();
  }
}

function startScroll() {
  stopScroll();
  scrollTimer = window.setInterval(scrollStep, 100);
}

document.addEventListener("dblclick", startScroll, false);
document.addEventListener("mousedown", stopScroll, false);
"""

STYLE = """
html, body { margin: 0; padding: 0; }
body {
  background: #fffaf0;
  color: #2b2b2b;
  font-family: "Noto Sans CJK SC", "AR PL UKai CN", sans-serif;
  font-size: 20px;
  line-height: 1.8;
  padding: 14px 20px 40px 20px;
  -webkit-user-select: none;
  user-select: none;
  cursor: default;
}
h1 {
  font-family: "AR PL UKai CN", "Noto Sans CJK SC", serif;
  font-size: 30px;
  font-weight: normal;
  color: #b23428;
  text-align: center;
  margin: 4px 0 10px 0;
}
h2 {
  font-size: 22px;
  color: #ffffff;
  background: #f29a38;
  border-radius: 14px;
  display: inline-block;
  padding: 0 16px;
  margin: 22px 0 6px 0;
}
.yuanwen {
  font-family: "AR PL UKai CN", serif;
  font-size: 30px;
  color: #1e1e1e;
  background: #fff3d6;
  border: 2px solid #efc27a;
  border-radius: 12px;
  padding: 8px 10px;
  text-align: center;
  line-height: 2.3;
}
.yuanwen ruby { margin: 0 4px; }
.yuanwen rt {
  font-family: "Noto Sans", "DejaVu Sans", sans-serif;
  font-size: 13px;
  color: #1e50aa;
}
p { margin: 6px 0; text-indent: 2em; }
ul { margin: 4px 0; padding-left: 1.2em; }
li { margin: 4px 0; }
li b { color: #b23428; }
.ask p { text-indent: 0; color: #1e50aa; }
"""


def ruby_phrase(chars, py):
    return "".join("<ruby>%s<rt>%s</rt></ruby>" % (html.escape(ch), html.escape(s))
                   for ch, s in zip(chars, py.split()))


def make_translation(k):
    ex = EXPLAIN[k]
    phrases = ENTRIES[k]["phrases"]
    lines = []
    for row in range(4):
        (c1, p1, _), (c2, p2, _) = phrases[row * 2], phrases[row * 2 + 1]
        lines.append("%s，%s。" % (ruby_phrase(c1, p1), ruby_phrase(c2, p2)))
    body = ['<h1>%s</h1>' % html.escape(ex["title"]),
            '<h2>原文</h2>',
            '<div class="yuanwen">%s</div>' % "<br>\n".join(lines)]
    for heading, paras in ex["sections"]:
        body.append('<h2>%s</h2>' % html.escape(heading))
        cls = ' class="ask"' if heading.startswith("读一读") else ""
        items = [p for p in paras if p.startswith("・")]
        if items:
            body.append("<ul>")
            for p in items:
                term, _, rest = p[1:].partition("：")
                body.append("<li><b>%s</b>：%s</li>" % (html.escape(term), html.escape(rest)))
            body.append("</ul>")
        else:
            body.append("<div%s>" % cls)
            body.extend("<p>%s</p>" % html.escape(p) for p in paras)
            body.append("</div>")
    doc = """<!DOCTYPE html>
<html lang="zh-CN">
<head>
<meta http-equiv="Content-Type" content="text/html; charset=gb2312">
<title>%s</title>
<style type="text/css">%s</style>
<script type="text/javascript">%s</script>
</head>
<body ondragstart="return false" onselectstart="return false" oncontextmenu="return false" onmousemove="return false">
%s
</body>
</html>
""" % (html.escape(ex["title"]), STYLE, SCROLL_SCRIPT, "\n".join(body))
    data = doc.replace("\n", "\r\n").encode("gb2312")   # fails loudly on a character outside GB2312
    with open(os.path.join(PUPIL_OUT, "yw%d.htm" % (FIRST_PICTURE + k)), "wb") as f:
        f.write(data)


def main():
    check_fonts()
    if not os.path.exists(PINYIN[0]):
        raise SystemExit("missing %s (Debian package fonts-noto-core)" % PINYIN[0])
    ensure_dir(PUPIL_OUT)
    make_index()
    for k in sorted(ENTRIES):
        make_page(k)
        make_audio(k)
        make_translation(k)


if __name__ == "__main__":
    main()
