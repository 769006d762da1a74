"""The verse reader's title list: verse/poem/content/titles.txt.

100 lines in GBK, each an ideographic space, the title and three blanks (one on the last line),
CR LF between lines and none after the last.
"""
import os

from qvcommon import ROOT, ensure_dir
from verse_text import TITLES

POEM_OUT = os.path.join(ROOT, "verse", "poem", "content")
SIZE = 1581


def title_list():
    lines = ["\u3000%s%s" % (t, "   " if k < len(TITLES) - 1 else " ") for k, t in enumerate(TITLES)]
    return "\r\n".join(lines).encode("gbk")


def main():
    if len(TITLES) != 100:
        raise SystemExit("verse_titles: %d titles, want 100" % len(TITLES))
    data = title_list()
    if len(data) != SIZE:
        raise SystemExit("verse_titles: the list takes %d bytes, want %d" % (len(data), SIZE))
    ensure_dir(POEM_OUT)
    with open(os.path.join(POEM_OUT, "titles.txt"), "wb") as f:
        f.write(data)


def verify(check):
    """verify.py's checks of the title list."""
    with open(os.path.join(POEM_OUT, "titles.txt"), "rb") as f:
        data = f.read()
    check(len(data) == SIZE, "titles.txt: %d bytes, want %d" % (len(data), SIZE))
    check(data == title_list(), "titles.txt: not the title list")


if __name__ == "__main__":
    main()
