"""Shared pieces of the paged classics (三字经, 笠翁对韵, 孝经, 中庸): texts with their pinyin,
page pictures, recitations checked syllable by syllable, translation pages."""
import html
import os
import re
import subprocess
import tempfile

import numpy as np

from pupilcode import SCROLL_SCRIPT, STYLE, tianzige
from qvcommon import ROOT, UKAI, Canvas, font, save_jpeg
from reader_art import meander_corner, paper
from speech import RATE, VOICE, fade, normalise, say, silence, write_wav

PINYIN_FONT = ("/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf", 0)


def content_dir(name):
    return os.path.join(ROOT, "classics", name, "content")


def write_index(out_dir, records):
    """index.txt: GBK, CR LF between records, none after the last."""
    with open(os.path.join(out_dir, "index.txt"), "wb") as f:
        f.write("\r\n".join(records).encode("gbk"))


# ----------------------------------------------------------------------------------- texts
TONE_MARKS = {
    "ā": ("a", 1), "á": ("a", 2), "ǎ": ("a", 3), "à": ("a", 4),
    "ē": ("e", 1), "é": ("e", 2), "ě": ("e", 3), "è": ("e", 4),
    "ī": ("i", 1), "í": ("i", 2), "ǐ": ("i", 3), "ì": ("i", 4),
    "ō": ("o", 1), "ó": ("o", 2), "ǒ": ("o", 3), "ò": ("o", 4),
    "ū": ("u", 1), "ú": ("u", 2), "ǔ": ("u", 3), "ù": ("u", 4),
    "ǖ": ("ü", 1), "ǘ": ("ü", 2), "ǚ": ("ü", 3), "ǜ": ("ü", 4),
}
PUNCT = "，。、：；？！“”‘’《》"
OPENING = "“‘《"
PAUSES = {"、": 0.25, "，": 0.35, "：": 0.35, "；": 0.5, "。": 0.75, "？": 0.75, "！": 0.75}
SYLLABLE = re.compile(r"^[a-zü" + "".join(TONE_MARKS) + r"]+$")


def tone_of(syl):
    """(syllable without tone mark, tone 1..4); every syllable of our texts carries a mark."""
    marks = [(i, TONE_MARKS[ch]) for i, ch in enumerate(syl) if ch in TONE_MARKS]
    if len(marks) != 1 or not SYLLABLE.match(syl):
        raise SystemExit("bad pinyin syllable %r" % syl)
    i, (vowel, tone) = marks[0]
    return syl[:i] + vowel + syl[i + 1:], tone


def numbered(syl):
    plain, tone = tone_of(syl)
    return "%s%d" % (plain, tone)


class Passage:
    """A text with one pinyin syllable per character.

    `text` holds the characters with their punctuation; a line break starts a new paragraph.
    `pinyin` holds the syllables with the same punctuation between them (spaced), so that a
    syllable can only sit over its own character.
    """

    def __init__(self, text, pinyin):
        self.paragraphs = []
        chars = [ch for ch in text if not ch.isspace()]
        words = pinyin.split()
        syllables = [w for w in words if w not in PUNCT]
        marks_py = [w for w in words if w in PUNCT]
        marks_tx = [ch for ch in chars if ch in PUNCT]
        hanzi = [ch for ch in chars if ch not in PUNCT]
        if marks_py != marks_tx:
            raise SystemExit("punctuation of pinyin and text differ near %r" % text[:12])
        if len(syllables) != len(hanzi):
            raise SystemExit("%d syllables for %d characters in %r" % (len(syllables), len(hanzi), text[:12]))
        for ch in hanzi:
            if not "\u4e00" <= ch <= "\u9fff":
                raise SystemExit("unexpected character %r" % ch)
        it = iter(syllables)
        for para in text.split("\n"):
            para = para.strip()
            if para:
                self.paragraphs.append([(ch, None if ch in PUNCT else next(it)) for ch in para])
        for s in syllables:
            tone_of(s)

    def tokens(self):
        return [t for p in self.paragraphs for t in p]

    def characters(self):
        return "".join(ch for ch, s in self.tokens() if s)

    def plain(self):
        return "".join(ch for ch, _ in self.tokens())


# ----------------------------------------------------------------------------------- recitation
def spoken_syllables(tokens):
    """Tone-numbered syllables as they are spoken: 不 and 一 change their tone before another
    syllable of the same phrase (the written pinyin keeps the dictionary tone)."""
    out = []
    for i, (ch, syl) in enumerate(tokens):
        if syl is None:
            continue
        say_as = numbered(syl)
        nxt = tokens[i + 1] if i + 1 < len(tokens) else (None, None)
        prev = tokens[i - 1][0] if i else None
        if nxt[1] is not None:
            next_tone = tone_of(nxt[1])[1]
            if ch == "不" and syl == "bù" and next_tone == 4:
                say_as = "bu2"
            elif ch == "一" and syl == "yī" and prev not in ("第", "十"):
                say_as = "yi2" if next_tone == 4 else "yi4"
        out.append(say_as)
    return out


def clauses(passage, para_pause=1.1):
    """(spoken syllables, closing mark, pause after) for each stretch between pauses."""
    out = []
    for pi, para in enumerate(passage.paragraphs):
        spoken = iter(spoken_syllables(para))
        current = []
        for ch, syl in para:
            if syl is not None:
                current.append(next(spoken))
            elif ch in PAUSES and current:
                out.append((current, ch, PAUSES[ch]))
                current = []
        if current:
            out.append((current, "。", PAUSES["。"]))
        if out and pi < len(passage.paragraphs) - 1:
            out[-1] = (out[-1][0], out[-1][1], para_pause)
    return out


_alone = {}


def phonemes(text):
    """espeak-ng's phoneme transcription of `text`, one item per syllable."""
    res = subprocess.run(["espeak-ng", "-v", VOICE, "-q", "-x", text], check=True,
                         stdout=subprocess.PIPE, text=True).stdout
    words = (re.sub(r"^[_:|]+|_\|$", "", w) for w in res.split())   # pause marks around syllables
    return [w for w in words if w]


def _split(ph):
    return re.sub(r"\d", "", ph), "".join(re.findall(r"\d", ph))


TONE_CONTOURS = {1: {"55"}, 2: {"35"}, 3: {"21", "214"}, 4: {"51"}}
# The voice's phonemes for each pinyin initial (longer spellings first); a syllable without
# one of these initials must not begin with a consonant phoneme.
INITIALS = [("zh", r"ts\.(?!h)"), ("ch", r"ts\.h"), ("sh", r"s\."), ("b", r"p(?!h)"), ("p", r"ph"),
            ("m", r"m"), ("f", r"f"), ("d", r"t(?![hsS])"), ("t", r"th"), ("n", r"n"), ("l", r"l"),
            ("g", r"k(?!h)"), ("k", r"kh"), ("h", r"X"), ("j", r"tS;(?!h)"), ("q", r"tS;h"),
            ("x", r"S;"), ("r", r"z\."), ("z", r"ts(?![.h])"), ("c", r"tsh"), ("s", r"s(?![.h])")]
CONSONANT = re.compile(r"(p|t|k|ts|tS;|s|S;|f|m|n|l|X|z\.)")


def check_spoken(text, syllables, where):
    """Stops the run unless the voice says exactly these syllables for `text`: as many, each
    with the sounds it has when spoken alone and the initial its pinyin spells, each with its
    own tone (a third tone rises before another third tone)."""
    got = phonemes(text)
    if len(got) != len(syllables):
        raise SystemExit("%s: the voice makes %d syllables of %d: %s -> %s"
                         % (where, len(got), len(syllables), " ".join(syllables), " ".join(got)))
    for i, (syl, ph) in enumerate(zip(syllables, got)):
        if syl not in _alone:
            alone = phonemes(syl)
            if len(alone) != 1:
                raise SystemExit("the voice does not read %r as one syllable: %s" % (syl, alone))
            _alone[syl] = alone[0]
        seg, contour = _split(ph)
        seg_alone, _ = _split(_alone[syl])
        tone = int(syl[-1])
        contours = {"35"} if tone == 3 and i + 1 < len(syllables) and syllables[i + 1][-1] == "3" \
            else TONE_CONTOURS[tone]
        sounds = seg.replace("'", "").replace(",", "")
        initial = next(((sp, pat) for sp, pat in INITIALS if syl.startswith(sp)), None)
        onset_ok = re.match(initial[1], sounds) if initial else not CONSONANT.match(sounds)
        if seg != seg_alone or contour not in contours or not onset_ok:
            raise SystemExit("%s: the voice says %s for %s (alone: %s)" % (where, ph, syl, _alone[syl]))


def recite(passage, where, speed=115, para_pause=1.1):
    """Samples of the recitation: each clause spoken from its checked pinyin, with pauses."""
    parts = [silence(0.5)]
    for i, (syls, mark, pause) in enumerate(clauses(passage, para_pause)):
        text = " ".join(syls) + mark
        check_spoken(text, syls, "%s, clause %d" % (where, i + 1))
        parts.append(normalise(say(text, speed=speed), 0.89))
        parts.append(silence(pause))
    parts[-1] = silence(0.6)
    return fade(normalise(np.concatenate(parts), 0.89))


def write_wma(samples, out, seconds):
    """Mono wmav2 in ASF (bit-exact, reproducible); checks the stream and its duration."""
    with tempfile.TemporaryDirectory() as tmp:
        wav = os.path.join(tmp, "recite.wav")
        write_wav(wav, samples)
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
    lo, hi = seconds
    if not lo <= float(info["duration"]) <= hi:
        raise SystemExit("%s lasts %s s, outside %s..%s s" % (out, info["duration"], lo, hi))
    return float(info["duration"])


# ----------------------------------------------------------------------------------- page pictures
RED = (178, 52, 40, 255)
PALE_RED = (214, 140, 110, 255)
INK = (36, 30, 30, 255)
BLUE = (30, 80, 170, 255)


def page_canvas(w, h, seed, ss=2):
    """Warm paper with the red double border and corner ornaments."""
    c = Canvas(w, h, ss)
    c.img.paste(paper(w * ss, h * ss, (255, 249, 232), seed=seed, amount=3.0))
    c.rect(8, 8, w - 8, h - 8, outline=RED, width=2, radius=6)
    c.rect(13, 13, w - 13, h - 13, outline=PALE_RED, width=0.8, radius=4)
    for (x, y, fx, fy) in ((17, 17, False, False), (w - 17, 17, True, False),
                           (17, h - 17, False, True), (w - 17, h - 17, True, True)):
        meander_corner(c, x, y, 1.5, RED, fx, fy)
    return c


def draw_heading(c, text, y, size, rule=70):
    """The classic's name and section, with a rule and a dot on each side."""
    c.text((c.w / 2, y), text, UKAI, size, RED, anchor="mm")
    half = font(UKAI, size).getlength(text) / 2
    for side in (-1, 1):
        x0 = c.w / 2 + side * (half + 14)
        c.line([(x0, y), (x0 + side * rule, y)], fill=PALE_RED, width=1.4)
        c.circle(x0 + side * (rule + 6), y, 3, fill=PALE_RED)


_ink = {}


def punct_ink(ch):
    """Horizontal ink extent of a punctuation mark in the Kai face, as fractions of the em."""
    if ch not in _ink:
        from PIL import Image, ImageDraw
        f = font(UKAI, 200)
        im = Image.new("L", (400, 400), 0)
        ImageDraw.Draw(im).text((100, 100), ch, font=f, fill=255)
        xs = np.nonzero(np.asarray(im).max(axis=0) > 60)[0]
        _ink[ch] = ((xs.min() - 100) / 200.0, (xs.max() - 100) / 200.0)
    return _ink[ch]


class Metrics:
    """Sizes of one layout: character size s, pinyin size, copybook squares or plain."""

    def __init__(self, s, squares):
        self.s = s
        self.squares = squares
        self.py = max(10.0, min(19.0, s * 0.40))
        self.mark = s * (0.85 if squares else 1.0)
        self.box = s * 1.19 if squares else s
        self.pyfont = font(PINYIN_FONT, int(round(self.py * 8)))
        self.row_h = self.py * 1.35 + (4 if squares else 2) + self.box + (self.box * 0.24 if squares else s * 0.22)

    def pinyin_w(self, syl):
        return self.pyfont.getlength(syl) / 8

    def width(self, item):
        ch, syl = item
        if syl is None:
            a, b = punct_ink(ch)
            return (b - a) * self.mark + self.s * (0.62 if self.squares else 0.22)
        gap = self.box * 0.10 if self.squares else self.s * 0.14
        return max(self.box + gap, self.pinyin_w(syl) + self.py * 0.4)


def units(paragraph):
    """Groups opening marks with the next character and closing marks with the one before,
    so that no line starts with a closing mark or ends with an opening one."""
    out, pending = [], []
    for item in paragraph:
        ch, syl = item
        if syl is None and ch not in OPENING and out and not pending:
            out[-1].append(item)
        elif syl is None and ch in OPENING:
            pending.append(item)
        else:
            out.append(pending + [item])
            pending = []
    if pending:
        out.append(pending)
    return out


def clause_units(paragraph):
    """Units that run to the end of each punctuation group, so that lines end at a mark."""
    out, current = [], []
    for u in units(paragraph):
        current += u
        if u[-1][1] is None:
            out.append(current)
            current = []
    if current:
        out.append(current)
    return out


def layout(paragraphs, width, m, wrap="char", indent=0):
    """Rows [(units, last row of its paragraph, indent of the row, first row of a paragraph)].
    wrap: "char" breaks between characters, "clause" only after punctuation, None keeps
    each paragraph on one row."""
    rows = []
    for para in paragraphs:
        if wrap is None:
            rows.append(([u for u in units(para)], True, 0.0, True))
            continue
        us = units(para) if wrap == "char" else clause_units(para)
        start = indent * m.width(("国", "guó"))
        row, x, first = [], start, True
        for u in us:
            w = sum(m.width(it) for it in u)
            if row and x + w > width:
                rows.append((row, False, start if first else 0.0, first))
                row, x, first = [], 0.0, False
            row.append(u)
            x += w
        rows.append((row, True, start if first else 0.0, first))
    return rows


def draw_text(c, paragraphs, box, sizes, squares_from, wrap="char", indent=0, centre=False, justify=True):
    """Lays the paragraphs out in box (x0, y0, x1, y1) at the largest size that fits and draws
    them, pinyin over each character; returns the metrics used."""
    x0, y0, x1, y1 = box
    for s in sizes:
        m = Metrics(s, s >= squares_from)
        rows = layout(paragraphs, x1 - x0, m, wrap, indent)
        widths = [sum(m.width(it) for u in r for it in u) + ind for r, _, ind, _ in rows]
        height = len(rows) * m.row_h
        if max(widths) <= x1 - x0 and height <= y1 - y0:
            break
    else:
        raise SystemExit("text does not fit its page")
    # spare height: first a gap between paragraphs, then a little between all rows
    spare = y1 - y0 - height
    breaks = len(paragraphs) - 1 if wrap is not None else 0
    para_gap = min(spare / (breaks + 2), m.s * 0.6) if breaks else 0.0
    spare -= para_gap * breaks
    spread = min(spare / (len(rows) + 1), m.s * 0.35)
    y = y0 + (spare - spread * (len(rows) - 1)) / 2
    for i, ((row, last, ind, first), w) in enumerate(zip(rows, widths)):
        if first and i:
            y += para_gap
        free = (x1 - x0) - w
        if centre:
            x, extra = x0 + free / 2, 0.0
        else:
            x = x0 + ind
            # copybook squares keep their even grid; plain text is set flush on both sides
            extra = 0.0 if last or len(row) < 2 or not justify or m.squares else free / (len(row) - 1)
        for u in row:
            for item in u:
                x = draw_item(c, item, x, y, m)
            x += extra
        y += m.row_h + spread
    return m


def draw_item(c, item, x, y, m):
    ch, syl = item
    w = m.width(item)
    ctr_y = y + m.py * 1.35 + (4 if m.squares else 2) + m.box / 2
    if syl is None:
        a, b = punct_ink(ch)
        # a closing mark keeps close to the character before it, an opening one to the next
        ink_x = x + w - 0.12 * m.s - (b - a) * m.mark if ch in OPENING else x + 0.12 * m.s
        cx = ink_x + (0.5 - a) * m.mark
        c.text((cx, ctr_y + m.s * 0.04), ch, UKAI, m.mark, INK, anchor="mm")
        return x + w
    cx = x + w / 2
    c.text((cx, y + m.py * 0.72), syl, PINYIN_FONT, m.py, BLUE, anchor="mm")
    if m.squares:
        tianzige(c, cx - m.box / 2, ctr_y - m.box / 2, m.box)
    c.text((cx, ctr_y + m.s * 0.04), ch, UKAI, m.s, INK, anchor="mm")
    return x + w


def save_page(c, path):
    save_jpeg(c.result(), path)


# ----------------------------------------------------------------------------------- translation pages
EXTRA_STYLE = """
.yuanwen { font-size: 26px; line-height: 2.1; }
.yuanwen.prose { text-align: left; }
.yuanwen .yp { margin: 2px 0 8px 0; }
"""


def _escape(s, allowed):
    """HTML text in GB2312; characters of the classic's own text that GB2312 lacks become
    numeric references, anything else outside GB2312 stops the run."""
    out = []
    for ch in html.escape(s):
        try:
            ch.encode("gb2312")
            out.append(ch)
        except UnicodeEncodeError:
            if ch not in allowed:
                raise SystemExit("character %r is not in GB2312" % ch)
            out.append("&#%d;" % ord(ch))
    return "".join(out)


SENTENCE_END = "。；？！"


def ruby_html(passage, allowed, line_chars=None):
    """The original text with pinyin over every character, a block per paragraph. With
    line_chars, a line ends after each sentence, and after a comma where the next clause
    would make it longer than line_chars characters."""
    paras = []
    for para in passage.paragraphs:
        groups, current = [], []
        for item in para:
            current.append(item)
            if item[1] is None and item[0] not in OPENING:
                groups.append(current)
                current = []
        if current:
            groups.append(current)
        lines, line = [], []
        for g in groups:
            count = lambda items: sum(1 for _, s in items if s)
            if line and line_chars and count(line) + count(g) > line_chars:
                lines.append(line)
                line = []
            line += g
            if line_chars and g[-1][0] in SENTENCE_END:
                lines.append(line)
                line = []
        if line:
            lines.append(line)
        html_lines = ["".join(ch if syl is None else "<ruby>%s<rt>%s</rt></ruby>" % (_escape(ch, allowed), syl)
                              for ch, syl in ln) for ln in lines]
        paras.append('<div class="yp">%s</div>' % "<br>\n".join(html_lines))
    return "\n".join(paras)


def write_translation(path, title, passage, sections, line_chars=None):
    """A GB2312 page with the scrolling script: the original with pinyin, then our sections.
    A paragraph starting with "・" is a note: term, full-width colon, explanation."""
    allowed = set(passage.characters())
    esc = lambda s: _escape(s, allowed)
    cls = "yuanwen" if line_chars else "yuanwen prose"
    body = ['<h1>%s</h1>' % esc(title), '<h2>原文</h2>',
            '<div class="%s">%s</div>' % (cls, ruby_html(passage, allowed, line_chars))]
    for heading, paras in sections:
        body.append('<h2>%s</h2>' % esc(heading))
        notes = [p for p in paras if p.startswith("・")]
        if notes:
            body.append("<ul>")
            for p in notes:
                term, _, rest = p[1:].partition("：")
                body.append("<li><b>%s</b>：%s</li>" % (esc(term), esc(rest)))
            body.append("</ul>")
        else:
            ask = ' class="ask"' if heading.startswith("读一读") else ""
            body.append("<div%s>" % ask)
            body.extend("<p>%s</p>" % esc(p) for p in paras)
            body.append("</div>")
    doc = """<!DOCTYPE html>
<html lang="zh-CN">
<head>
<meta http-equiv="Content-Type" content="text/html; charset=gb2312">
<title>%s</title>
<style type="text/css">%s%s</style>
<script type="text/javascript">%s</script>
</head>
<body ondragstart="return false" onselectstart="return false" oncontextmenu="return false" onmousemove="return false">
%s
</body>
</html>
""" % (esc(title), STYLE, EXTRA_STYLE, SCROLL_SCRIPT, "\n".join(body))
    with open(path, "wb") as f:
        f.write(doc.replace("\n", "\r\n").encode("gb2312"))   # fails loudly outside GB2312
