"""Content of the classic 孝经: index.txt, page pictures, recitations and translation pages of
its first chapters."""
import os

from classic_kit import (PINYIN_FONT, Passage, content_dir, draw_heading, draw_text, page_canvas,
                         recite, save_page, write_index, write_translation, write_wma)
from filialcanon_text import CHAPTER_COUNT, ENTRIES, EXPLAIN, TITLE
from qvcommon import check_fonts, ensure_dir

OUT = content_dir("filialcanon")
PAGE_W, PAGE_H = 750, 500
FIRST_PICTURE, FIRST_AUDIO = 101, 101 + CHAPTER_COUNT


def make_page(k, passage):
    c = page_canvas(PAGE_W, PAGE_H, seed=80 + k)
    draw_heading(c, "%s · %s" % (TITLE, ENTRIES[k]["heading"]), 36, 28)
    draw_text(c, passage.paragraphs, (30, 60, PAGE_W - 30, PAGE_H - 24), range(56, 15, -1),
              squares_from=36, indent=2)
    save_page(c, os.path.join(OUT, "page%d.jpg" % (FIRST_PICTURE + k)))


def main():
    check_fonts()
    if not os.path.exists(PINYIN_FONT[0]):
        raise SystemExit("missing %s (Debian package fonts-noto-core)" % PINYIN_FONT[0])
    ensure_dir(OUT)
    write_index(OUT, ["%d,%d" % (FIRST_PICTURE + k, FIRST_AUDIO + k) for k in range(CHAPTER_COUNT)])
    for k in sorted(ENTRIES):
        e = ENTRIES[k]
        passage = Passage(e["text"], e["pinyin"])
        make_page(k, passage)
        write_wma(recite(passage, "%s %s" % (TITLE, e["heading"])),
                  os.path.join(OUT, "audio%d.wma" % (FIRST_AUDIO + k)), (15, 120))
        write_translation(os.path.join(OUT, "yw%d.htm" % (FIRST_PICTURE + k)), "《%s》%s" % (TITLE, e["heading"]),
                          passage, EXPLAIN[k])


if __name__ == "__main__":
    main()
