"""Content of the classic 百家姓: page pictures and recitations of its fixed entries."""
import os
import sys

from list_common import Metrics, clauses, layout_metrics, make_audio, make_page, prepare
from surnames_text import ENTRIES

NAME = "surnames"
PAGE = (650, 500)
FIRST_PICTURE, FIRST_AUDIO = 101, 108


def main():
    out = prepare(NAME)
    metrics = layout_metrics([e["rows"] for e in ENTRIES.values()], Metrics(31, 3, 13, 4, 10), PAGE, 14)
    for k, entry in sorted(ENTRIES.items()):
        make_page(os.path.join(out, "page%d.jpg" % (FIRST_PICTURE + k)), PAGE, "百家姓 · " + entry["heading"],
                  entry["rows"], metrics, seed=80 + k)
        make_audio(os.path.join(out, "audio%d.wma" % (FIRST_AUDIO + k)), clauses(entry["rows"]), (15, 60))


if __name__ == "__main__":
    sys.exit(main())
