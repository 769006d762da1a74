"""Content of the classic 笠翁对韵: index.txt, page pictures, recitations, pinyin texts and
translation pages of its first rhymes."""
import os

from classic_kit import (PINYIN_FONT, Passage, content_dir, draw_heading, draw_text, page_canvas,
                         recite, save_page, write_index, write_translation, write_wma)
from qvcommon import check_fonts, ensure_dir
from rhymepairs_text import ENTRIES, EXPLAIN, RHYMES, TITLE, TITLE_PINYIN

OUT = content_dir("rhymepairs")
PAGE_W, PAGE_H = 750, 500
FIRST_ID, FIRST_AUDIO, PICTURE_OFFSET, FIRST_PINYIN = 101, 131, 90, 161


def make_page(k, passage):
    c = page_canvas(PAGE_W, PAGE_H, seed=60 + k)
    draw_heading(c, "%s · %s" % (TITLE, ENTRIES[k]["section"]), 34, 26)
    draw_text(c, passage.paragraphs, (22, 50, PAGE_W - 22, PAGE_H - 18), range(30, 15, -1),
              squares_from=40, wrap="clause", justify=False)
    save_page(c, os.path.join(OUT, "page%d.jpg" % (FIRST_ID + PICTURE_OFFSET + k)))


# ----------------------------------------------------------------------------------- pinyin texts
LINE_BYTES = 100


def columns(s):
    """Width in a monospaced CJK view: CJK characters, full-width marks and the ideographic
    space take two columns, letters (tone-marked ones too) and spaces one."""
    return sum(2 if ord(ch) >= 0x2E80 or ch in "\u3000" else 1 for ch in s)


def pair(items, indent=False):
    """A pinyin line and the character line under it, each syllable over its character."""
    top, bottom = ("    ", "\u3000\u3000") if indent else ("", "")
    for ch, syl in items:
        word = syl if syl else ch
        width = max(columns(word), 2) + 1
        top += word + " " * (width - columns(word))
        pad = width - 2
        bottom += ch + "\u3000" * (pad // 2) + " " * (pad % 2)
    return top.rstrip(), bottom.rstrip()


def gbk_len(s):
    return len(s.encode("gbk"))


def text_lines(passage):
    """The text's pairs of lines: clauses are kept whole, a line runs to about LINE_BYTES."""
    lines = []
    for para in passage.paragraphs:
        clauses, current = [], []
        for item in para:
            current.append(item)
            if item[1] is None:
                clauses.append(current)
                current = []
        if current:
            clauses.append(current)
        row, first = [], True
        for cl in clauses:
            if row and max(map(gbk_len, pair(row + cl, first))) > LINE_BYTES:
                lines.extend(pair(row, first))
                row, first = [], False
            row += cl
        lines.extend(pair(row, first))
    return lines


def make_pinyin_text(k, passage):
    heads = []
    if k == 0:
        heads.append(list(zip(TITLE, TITLE_PINYIN.split())))
    e = ENTRIES[k]
    heads.append(list(zip(e["section"], e["section_pinyin"].split())))
    lines = []
    for h in heads:
        lines.extend(pair(h))
        lines.append("")
    lines.extend(text_lines(passage))
    data = "\r\n".join(lines).encode("gbk") + b"\r\n"   # fails loudly outside GBK
    with open(os.path.join(OUT, "pinyin%d.txt" % (FIRST_PINYIN + k)), "wb") as f:
        f.write(data)


def main():
    check_fonts()
    if not os.path.exists(PINYIN_FONT[0]):
        raise SystemExit("missing %s (Debian package fonts-noto-core)" % PINYIN_FONT[0])
    ensure_dir(OUT)
    write_index(OUT, ["%d,%d,%s" % (FIRST_ID + k, FIRST_AUDIO + k, r) for k, r in enumerate(RHYMES)])
    for k in sorted(ENTRIES):
        e = ENTRIES[k]
        passage = Passage(e["text"], e["pinyin"])
        make_page(k, passage)
        make_pinyin_text(k, passage)
        write_wma(recite(passage, "%s %s" % (TITLE, e["section"])),
                  os.path.join(OUT, "audio%d.wma" % (FIRST_AUDIO + k)), (60, 150))
        write_translation(os.path.join(OUT, "yw%d.htm" % (FIRST_ID + k)), "《%s》%s" % (TITLE, e["section"]),
                          passage, EXPLAIN[k], line_chars=11)


if __name__ == "__main__":
    main()
