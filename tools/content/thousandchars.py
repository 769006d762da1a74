"""Content of the classic 千字文: index.txt, page pictures, recitations and the translation page."""
import os
import sys

from list_common import (Metrics, clauses, layout_metrics, make_audio, make_page, make_translation, prepare,
                         sentences, write_index)
from thousandchars_text import ENTRIES, ENTRY_COUNT, EXPLAIN

NAME = "thousandchars"
PAGE = (650, 500)
FIRST_PICTURE, FIRST_AUDIO = 101, 113


def main():
    out = prepare(NAME)
    write_index(os.path.join(out, "index.txt"),
                ["%d,%d" % (FIRST_PICTURE + k, FIRST_AUDIO + k) for k in range(ENTRY_COUNT)])
    metrics = layout_metrics([e["rows"] for e in ENTRIES.values()], Metrics(31, 3, 13, 4, 10), PAGE, 14)
    for k, entry in sorted(ENTRIES.items()):
        make_page(os.path.join(out, "page%d.jpg" % (FIRST_PICTURE + k)), PAGE, "千字文 · " + entry["heading"],
                  entry["rows"], metrics, seed=60 + k)
        make_audio(os.path.join(out, "audio%d.wma" % (FIRST_AUDIO + k)), clauses(entry["rows"]), (15, 60))
    make_translation(os.path.join(out, "yw%d.htm" % FIRST_PICTURE), EXPLAIN["title"],
                     [line for k in sorted(ENTRIES) for line in sentences(ENTRIES[k]["rows"])],
                     EXPLAIN["sections"])


if __name__ == "__main__":
    sys.exit(main())
