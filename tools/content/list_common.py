"""Shared by the generators of 大学, 千字文 and 百家姓: text rows with pinyin, page pictures,
recitations spoken from the pinyin (checked syllable by syllable), translation pages, indexes."""
import html
import os
import re
import subprocess
import tempfile

import numpy as np
from PIL import Image, ImageDraw

from pupilcode import SCROLL_SCRIPT, STYLE, tianzige
from qvcommon import ROOT, UKAI, Canvas, check_fonts, ensure_dir, font, save_jpeg
from reader_art import meander_corner, paper
from speech import RATE, VOICE, fade, normalise, say, silence, write_wav

PINYIN_FONT = ("/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf", 0)
PUNCT = "，。；：！？、"
# Pause after a clause, by the punctuation that ends it (seconds).
PAUSE = {"，": 0.35, "、": 0.3, "；": 0.5, "：": 0.45, "。": 0.75, "！": 0.75, "？": 0.75}


def out_dir(name):
    return os.path.join(ROOT, "classics", name, "content")


def prepare(name):
    check_fonts()
    if not os.path.exists(PINYIN_FONT[0]):
        raise SystemExit("missing %s (Debian package fonts-noto-core)" % PINYIN_FONT[0])
    ensure_dir(out_dir(name))
    return out_dir(name)


# ----------------------------------------------------------------------------------- text
TONED = {}
for base, marks in (("a", "āáǎà"), ("e", "ēéěè"), ("i", "īíǐì"), ("o", "ōóǒò"), ("u", "ūúǔù"),
                    ("ü", "ǖǘǚǜ")):
    for tone, m in enumerate(marks, 1):
        TONED[m] = (base, tone)
SYLLABLE = re.compile(r"^[a-zü]+$")


def numbered(syl):
    """'lǜ' -> 'lü4'; a syllable without a mark is neutral ('5')."""
    tone, out = 5, []
    for ch in syl:
        if ch in TONED:
            base, tone = TONED[ch]
            out.append(base)
        else:
            out.append(ch)
    plain = "".join(out)
    if not SYLLABLE.match(plain):
        raise SystemExit("bad pinyin syllable %r" % syl)
    return "%s%d" % (plain, tone)


def parse_row(text, pinyin):
    """A row of text and the pinyin of its characters -> tokens ('c', char, syllable) / ('p', mark)."""
    syls = pinyin.split()
    tokens, i = [], 0
    for ch in text:
        if ch in PUNCT:
            tokens.append(("p", ch))
        elif "\u4e00" <= ch <= "\u9fff":
            if i >= len(syls):
                raise SystemExit("row %s: fewer syllables than characters" % text)
            numbered(syls[i])
            tokens.append(("c", ch, syls[i]))
            i += 1
        else:
            raise SystemExit("row %s: unexpected character %r" % (text, ch))
    if i != len(syls):
        raise SystemExit("row %s: %d characters, %d syllables" % (text, i, len(syls)))
    return tokens


def clauses(rows):
    """The text of rows as clauses for speech: [(characters, [syllables], ending mark)]."""
    out, chars, syls = [], "", []
    for text, py in rows:
        for t in parse_row(text, py):
            if t[0] == "c":
                chars += t[1]
                syls.append(t[2])
            else:
                out.append((chars, syls, t[1]))
                chars, syls = "", []
    if chars:
        raise SystemExit("text ends without punctuation: %s" % chars)
    return out


def sentences(rows):
    """The text of rows regrouped as sentences (each ending with a full stop): [(text, pinyin)]."""
    out, text, syls = [], "", []
    for t in (tok for row in rows for tok in parse_row(*row)):
        text += t[1]
        if t[0] == "c":
            syls.append(t[2])
        elif t[1] in "。！？":
            out.append((text, " ".join(syls)))
            text, syls = "", []
    if text:
        out.append((text, " ".join(syls)))
    return out


def write_index(path, records):
    """Page index: GBK, CR LF between records, none after the last."""
    with open(path, "wb") as f:
        f.write("\r\n".join(records).encode("gbk"))


# ----------------------------------------------------------------------------------- pictures
RED = (178, 52, 40, 255)
PALE_RED = (214, 140, 110, 255)
INK = (36, 30, 30, 255)
BLUE = (30, 80, 170, 255)


def check_glyphs(text):
    """Fail when the Kai face lacks a character (it would draw an empty box)."""
    f = font(UKAI, 40)

    def ink(ch):
        im = Image.new("L", (48, 48))
        ImageDraw.Draw(im).text((4, 4), ch, font=f, fill=255)
        return im.tobytes()
    missing = ink("\ue000")
    for ch in sorted(set(text)):
        if ch not in PUNCT and ink(ch) == missing:
            raise SystemExit("AR PL UKai has no glyph for %s" % ch)


class Metrics:
    """Sizes of one classic's pages: copybook square, gaps, punctuation slot, pinyin band and fonts."""

    def __init__(self, cell, gap, punct, comma_space, stop_space):
        self.cell = cell
        self.gap = gap                       # between the squares of one clause
        self.punct = punct                   # slot of a punctuation mark
        self.comma_space = comma_space       # after a mark inside a sentence, when the row goes on
        self.stop_space = stop_space         # after a full stop, when the row goes on
        self.band = round(cell * 0.44)       # pinyin above the square
        self.char_size = round(cell * 0.84)
        self.punct_size = round(cell * 0.64)
        self.pinyin_size = None              # set by fit_pinyin

    def advances(self, tokens):
        """The x offset of each token from the start of its row, and the row's width."""
        xs, x = [], 0
        for i, t in enumerate(tokens):
            xs.append(x)
            last = i + 1 == len(tokens)
            if t[0] == "c":
                x += self.cell + (0 if last or tokens[i + 1][0] != "c" else self.gap)
            else:
                x += self.punct + (0 if last else self.stop_space if t[1] in "。！？" else self.comma_space)
        return xs, x

    def fit_pinyin(self, all_rows, limit, room):
        """The largest pinyin size (up to `limit`) at which the ink of neighbouring syllables keeps
        3 px apart and no syllable reaches past the text area (`room`: its width)."""
        block = max(self.advances(r)[1] for r in all_rows)
        for twice in range(int(limit * 2), 16, -1):     # half-pixel steps, drawn at twice the size
            f = font(PINYIN_FONT, twice)
            ok = True
            for tokens in all_rows:
                xs, _ = self.advances(tokens)
                inks = [(xs[i] + self.cell / 2 + f.getbbox(t[2], anchor="mm")[0] / 2,
                         xs[i] + self.cell / 2 + f.getbbox(t[2], anchor="mm")[2] / 2)
                        for i, t in enumerate(tokens) if t[0] == "c"]
                if inks[0][0] < -(room - block) / 2 or inks[-1][1] > block + (room - block) / 2:
                    ok = False
                if any(b[0] - a[1] < 3 for a, b in zip(inks, inks[1:])):
                    ok = False
            if ok:
                self.pinyin_size = twice / 2
                return
        raise SystemExit("pinyin does not fit over squares of %d px" % self.cell)


TEXT_MARGIN = 16      # left and right, inside the border
TEXT_TOP = 70         # below the heading
TEXT_BOTTOM = 22
MIN_ROW_GAP = 6


def layout_metrics(pages, metrics, size, pinyin_limit):
    """Checks that every page (a list of (text, pinyin) rows) fits `size` with `metrics`, and sets
    the pinyin size common to the classic's pages."""
    m = metrics
    width, height = size
    all_rows = [parse_row(t, p) for rows in pages for t, p in rows]
    for tokens in all_rows:
        if m.advances(tokens)[1] > width - 2 * TEXT_MARGIN:
            raise SystemExit("row %s is too wide for squares of %d px" %
                             ("".join(t[1] for t in tokens), m.cell))
    for rows in pages:
        if len(rows) * (m.band + m.cell + MIN_ROW_GAP) > height - TEXT_TOP - TEXT_BOTTOM:
            raise SystemExit("%d rows are too many for squares of %d px" % (len(rows), m.cell))
    m.fit_pinyin(all_rows, pinyin_limit, width - 2 * TEXT_MARGIN)
    return m


def draw_frame(c, w, h, heading, seed):
    c.img.paste(paper(w * c.ss, h * c.ss, (255, 249, 232), seed=seed, amount=3.0))
    c.rect(8, 8, w - 8, h - 8, outline=RED, width=2, radius=6)
    c.rect(13, 13, w - 13, h - 13, outline=PALE_RED, width=0.8, radius=4)
    for (x, y, fx, fy) in ((17, 17, False, False), (w - 17, 17, True, False),
                           (17, h - 17, False, True), (w - 17, h - 17, True, True)):
        meander_corner(c, x, y, 1.5, RED, fx, fy)
    size = 28
    c.text((w / 2, 42), heading, UKAI, size, RED, anchor="mm")
    half = font(UKAI, size).getlength(heading) / 2
    for side in (-1, 1):
        x0 = w / 2 + side * (half + 14)
        c.line([(x0, 42), (x0 + side * 70, 42)], fill=PALE_RED, width=1.4)
        c.circle(x0 + side * 76, 42, 3, fill=PALE_RED)


def make_page(path, size, heading, rows, m, seed):
    """A page picture: the rows in copybook squares with tone-marked pinyin above each character.

    The block of rows is centred on the page and each row starts at its left edge.
    """
    w, h = size
    check_glyphs("".join(t for t, _ in rows))
    c = Canvas(w, h, 2)
    draw_frame(c, w, h, heading, seed)
    rows = [parse_row(t, p) for t, p in rows]
    block_w = max(m.advances(r)[1] for r in rows)
    avail = h - TEXT_TOP - TEXT_BOTTOM
    row_gap = min(round(m.cell * 0.75), (avail - len(rows) * (m.band + m.cell)) // len(rows))
    if row_gap < MIN_ROW_GAP or block_w > w - 2 * TEXT_MARGIN:
        raise SystemExit("%s: text does not fit" % path)
    row_h = m.band + m.cell + row_gap
    y = TEXT_TOP + (avail - len(rows) * row_h + row_gap) / 2
    x0 = (w - block_w) / 2
    mark_font = font(UKAI, int(round(m.punct_size * c.ss)))
    for tokens in rows:
        xs, _ = m.advances(tokens)
        mid = y + m.band + m.cell / 2 + m.cell * 0.03
        for x, t in zip(xs, tokens):
            x += x0
            if t[0] == "c":
                c.text((x + m.cell / 2, y + m.band * 0.45), t[2], PINYIN_FONT, m.pinyin_size, BLUE, anchor="mm")
                tianzige(c, x, y + m.band, m.cell)
                c.text((x + m.cell / 2, mid), t[1], UKAI, m.char_size, INK, anchor="mm")
            else:
                # a mark sits low in its em square: centre its ink in the slot, keep its height
                left, _, right, _ = mark_font.getbbox(t[1], anchor="mm")
                c.text((x + m.punct / 2 - (left + right) / 2 / c.ss, mid), t[1], UKAI, m.punct_size, INK,
                       anchor="mm")
        y += row_h
    save_jpeg(c.result(), path)


# ----------------------------------------------------------------------------------- recitations
TONE_CONTOURS = {1: ("55",), 2: ("35",), 3: ("214", "21"), 4: ("51",)}
INITIALS = [  # pinyin initial -> how espeak-ng's phoneme string for the syllable must begin
    ("zh", r"ts\.(?!h)"), ("ch", r"ts\.h"), ("sh", r"s\."), ("b", r"p(?!h)"), ("p", r"ph"),
    ("m", r"m"), ("f", r"f"), ("d", r"t(?![hsS])"), ("t", r"th"), ("n", r"n"), ("l", r"l"),
    ("g", r"k(?!h)"), ("k", r"kh"), ("h", r"X"), ("j", r"tS;(?!h)"), ("q", r"tS;h"), ("x", r"S;"),
    ("r", r"z\."), ("z", r"ts(?![.h])"), ("c", r"tsh"), ("s", r"s(?!\.)"),
]


def espeak_syllables(text):
    """espeak-ng's phonemes for `text`: one entry per syllable as (segments, tone digits)."""
    out = subprocess.run(["espeak-ng", "-v", VOICE, "-x", "-q", text], check=True,
                         stdout=subprocess.PIPE, text=True).stdout
    result = []
    for tok in out.split():
        tok = tok.replace("_|", "")
        if not tok:
            continue
        digits = "".join(ch for ch in tok if ch.isdigit())
        segments = "".join(ch for ch in tok if not ch.isdigit() and ch not in "',")
        result.append((segments, digits))
    return result


_alone = {}


def check_speech(chars, syls, spoken):
    """Stop unless espeak-ng says `spoken` as exactly the syllables `syls`, each with its tone."""
    said = espeak_syllables(spoken)
    if len(said) != len(syls):
        raise SystemExit("speech of %s: %d syllables said, %d expected (%s)" % (chars, len(said), len(syls), said))
    nums = [numbered(s) for s in syls]
    for i, (num, (seg, digits)) in enumerate(zip(nums, said)):
        where = "speech of %s, %s (%s)" % (chars, chars[i], syls[i])
        tone = int(num[-1])
        allowed = TONE_CONTOURS.get(tone, ())
        if tone == 3 and i + 1 < len(nums) and nums[i + 1].endswith("3"):
            allowed = ("35",)                           # third tone before a third tone
        if digits not in allowed:
            raise SystemExit("%s: tone contour %s, expected tone %d" % (where, digits, tone))
        if num not in _alone:
            _alone[num] = espeak_syllables(num)
        alone = _alone[num]
        if len(alone) != 1 or alone[0][0] != seg:
            raise SystemExit("%s: said as %s, alone the syllable is %s" % (where, seg, alone))
        base = num[:-1]
        for initial, pattern in INITIALS:
            if base.startswith(initial):
                if not re.match(pattern, seg):
                    raise SystemExit("%s: said as %s, expected initial %s" % (where, seg, initial))
                break
        else:
            if re.match(r"(p|t|k|ts|tS;|s|S;|f|m|n|l|X|z\.)", seg):
                raise SystemExit("%s: said as %s, expected no initial consonant" % (where, seg))


def recitation(cls, speed=115):
    """Mandarin recitation of clauses [(characters, syllables, mark)], spoken from the pinyin."""
    parts = [silence(0.5)]
    for i, (chars, syls, mark) in enumerate(cls):
        spoken = " ".join(numbered(s) for s in syls)
        check_speech(chars, syls, spoken)
        parts.append(normalise(say(spoken, speed=speed), 0.89))
        parts.append(silence(0.7 if i == len(cls) - 1 else PAUSE[mark]))
    return fade(normalise(np.concatenate(parts), 0.89))


def make_audio(path, cls, seconds):
    """WMA (wmav2 in ASF), mono 22050 Hz, bit-exact; its length must lie within `seconds`."""
    with tempfile.TemporaryDirectory() as tmp:
        wav = os.path.join(tmp, "recite.wav")
        write_wav(wav, recitation(cls))
        subprocess.run(["ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-i", wav,
                        "-map_metadata", "-1", "-ac", "1", "-ar", str(RATE), "-c:a", "wmav2", "-b:a", "48k",
                        "-fflags", "+bitexact", "-flags:a", "+bitexact", "-f", "asf", path], check=True)
    probe = subprocess.run(["ffprobe", "-v", "error", "-show_entries", "stream=codec_name,channels,sample_rate",
                            "-show_entries", "format=format_name,duration", "-of", "default=nw=1", path],
                           check=True, stdout=subprocess.PIPE, text=True).stdout
    info = dict(line.split("=", 1) for line in probe.split())
    if info.get("codec_name") != "wmav2" or info.get("format_name") != "asf" or info.get("channels") != "1" \
            or info.get("sample_rate") != str(RATE):
        raise SystemExit("%s: unexpected stream %r" % (path, info))
    if not seconds[0] <= float(info["duration"]) <= seconds[1]:
        raise SystemExit("%s lasts %s s, outside %s..%s s" % (path, info["duration"], *seconds))


# ----------------------------------------------------------------------------------- translation pages
PROSE_STYLE = """
.yuanwen.prose { text-align: left; font-size: 27px; line-height: 2.2; }
.yuanwen.prose ruby { margin: 0 3px; }
.yuanwen.prose p { text-indent: 0; margin: 0 0 4px 0; }
"""


def ruby_row(text, pinyin):
    out = []
    for t in parse_row(text, pinyin):
        if t[0] == "c":
            out.append("<ruby>%s<rt>%s</rt></ruby>" % (html.escape(t[1]), html.escape(t[2])))
        else:
            out.append(html.escape(t[1]))
    return "".join(out)


def make_translation(path, title, lines, sections, prose=False):
    """A translation page: the text with pinyin (lines of (text, pinyin)), then our sections.

    Each section is (heading, [paragraphs]); paragraphs starting with "・" are notes
    ("・word：explanation"). With `prose` the text runs as left-aligned paragraphs.
    """
    if prose:
        text = "\n".join("<p>%s</p>" % ruby_row(t, p) for t, p in lines)
        body = ['<h1>%s</h1>' % html.escape(title), '<h2>原文</h2>',
                '<div class="yuanwen prose">%s</div>' % text]
    else:
        body = ['<h1>%s</h1>' % html.escape(title), '<h2>原文</h2>',
                '<div class="yuanwen">%s</div>' % "<br>\n".join(ruby_row(t, p) for t, p in lines)]
    for heading, paras in sections:
        body.append('<h2>%s</h2>' % html.escape(heading))
        items = [p for p in paras if p.startswith("・")]
        if items:
            if len(items) != len(paras):
                raise SystemExit("%s: section %s mixes notes and paragraphs" % (path, heading))
            body.append("<ul>")
            for p in items:
                term, _, rest = p[1:].partition("：")
                body.append("<li><b>%s</b>：%s</li>" % (html.escape(term), html.escape(rest)))
            body.append("</ul>")
        else:
            cls = ' class="ask"' if heading.startswith("读一读") else ""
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
""" % (html.escape(title), STYLE + (PROSE_STYLE if prose else ""), SCROLL_SCRIPT, "\n".join(body))
    data = doc.replace("\n", "\r\n").encode("gb2312")   # fails loudly on a character outside GB2312
    with open(path, "wb") as f:
        f.write(data)
