"""Content of the classic 三字经: index.txt, page pictures and recitations of its first pages."""
import os

from classic_kit import (PINYIN_FONT, Passage, content_dir, draw_heading, draw_text, page_canvas,
                         recite, save_page, write_index, write_wma)
from qvcommon import check_fonts, ensure_dir
from three_text import PAGE_COUNT, PAGES

OUT = content_dir("three")
PAGE_W, PAGE_H = 555, 365
FIRST_PICTURE, FIRST_AUDIO = 101, 101 + PAGE_COUNT


def make_page(k, passage):
    c = page_canvas(PAGE_W, PAGE_H, seed=40 + k)
    draw_heading(c, "三字经 · " + PAGES[k]["heading"], 36, 25, rule=60)
    draw_text(c, passage.paragraphs, (30, 58, PAGE_W - 30, PAGE_H - 22), range(64, 30, -1),
              squares_from=30, wrap=None, centre=True)
    save_page(c, os.path.join(OUT, "page%d.jpg" % (FIRST_PICTURE + k)))


def main():
    check_fonts()
    if not os.path.exists(PINYIN_FONT[0]):
        raise SystemExit("missing %s (Debian package fonts-noto-core)" % PINYIN_FONT[0])
    ensure_dir(OUT)
    write_index(OUT, ["%d,%d" % (FIRST_PICTURE + k, FIRST_AUDIO + k) for k in range(PAGE_COUNT)])
    for k in sorted(PAGES):
        passage = Passage(PAGES[k]["text"], PAGES[k]["pinyin"])
        make_page(k, passage)
        samples = recite(passage, "三字经 page %d" % (k + 1), para_pause=0.75)
        write_wma(samples, os.path.join(OUT, "audio%d.wma" % (FIRST_AUDIO + k)), (6, 20))


if __name__ == "__main__":
    main()
