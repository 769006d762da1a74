"""Content of the classic 大学: index.txt, page pictures, recitations and translation pages."""
import os
import sys

from greatlearn_text import ENTRIES, EXPLAIN, TITLES
from list_common import (Metrics, clauses, layout_metrics, make_audio, make_page, make_translation, prepare,
                         sentences, write_index)

NAME = "greatlearn"
PAGE = (700, 500)
FIRST_PICTURE, FIRST_AUDIO = 101, 112


def main():
    out = prepare(NAME)
    write_index(os.path.join(out, "index.txt"),
                ["%d,%d,%s" % (FIRST_PICTURE + k, FIRST_AUDIO + k, t) for k, t in enumerate(TITLES)])
    metrics = layout_metrics([e["rows"] for e in ENTRIES.values()], Metrics(34, 7, 17, 8, 8), PAGE, 14)
    for k, entry in sorted(ENTRIES.items()):
        make_page(os.path.join(out, "page%d.jpg" % (FIRST_PICTURE + k)), PAGE, "大学 · " + entry["heading"],
                  entry["rows"], metrics, seed=40 + k)
        make_audio(os.path.join(out, "audio%d.wma" % (FIRST_AUDIO + k)), clauses(entry["rows"]), (15, 60))
        make_translation(os.path.join(out, "yw%d.htm" % (FIRST_PICTURE + k)), EXPLAIN[k]["title"],
                         sentences(entry["rows"]), EXPLAIN[k]["sections"], prose=True)


if __name__ == "__main__":
    sys.exit(main())
