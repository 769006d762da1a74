"""Compares the pinyin of 大学, 千字文 and 百家姓 with the dictionary of the npm package pinyin-pro.

Not part of make-all.sh: the generators do not need it. Install the checker outside the tree,
e.g. `npm install --prefix /tmp/pinyin-check2 pinyin-pro`, and run
`PINYIN_PRO=/tmp/pinyin-check2/node_modules /usr/bin/python3 list_pinyin_check.py`.

Every character's reading must be one of the dictionary's readings of that character, and a reading
that differs from the dictionary's choice in context must be listed in DECIDED with the reason.
"""
import json
import os
import shutil
import subprocess
import sys

import greatlearn_text
import surnames_text
import thousandchars_text
from list_common import parse_row

# (classic, phrase, character, our reading, dictionary's reading): why ours is right.
DECIDED = {
    ("千字文", "辰宿列张", "宿", "xiù", "sù"):
        "星宿 (constellations) is read xiù",
    ("千字文", "乃服衣裳", "裳", "cháng", "shang"):
        "衣 and 裳 are the upper and the lower garment: 裳 cháng",
    ("千字文", "白驹食场", "场", "cháng", "chǎng"):
        "场 is the 场圃 (threshing floor, garden) of 皎皎白驹，食我场苗: cháng",
    ("千字文", "露结为霜", "为", "wéi", "wèi"):
        "为 'becomes' (dew turns to frost): wéi",
    ("千字文", "金生丽水", "丽", "lì", "lí"):
        "丽水, the gold river of the text, is read lì in the usual editions",
    ("千字文", "剑号巨阙", "阙", "què", "quē"):
        "巨阙, the sword's name, is què (as in 宫阙); quē is 'to lack'",
    ("千字文", "率宾归王", "率", "shuài", "lǜ"):
        "率 'all, the whole' (率土之滨) is shuài; lǜ is 'rate'",
}

NODE_SCRIPT = r"""
const {pinyin, polyphonic} = require("pinyin-pro");
const rows = JSON.parse(require("fs").readFileSync(0, "utf8"));
const out = rows.map(([text, surname]) => ({
  context: pinyin(text, {type: "array", surname: surname ? "all" : "off"}),
  all: polyphonic(text, {type: "array"}),
}));
process.stdout.write(JSON.stringify(out));
"""

CLASSICS = [("大学", greatlearn_text.ENTRIES, False), ("千字文", thousandchars_text.ENTRIES, False),
            ("百家姓", surnames_text.ENTRIES, True)]


def phrase_of(text, i):
    """The clause of `text` (between punctuation marks) that holds position i."""
    start = max(text.rfind(p, 0, i) for p in "，。；：！？、") + 1
    ends = [text.find(p, i) for p in "，。；：！？、" if text.find(p, i) >= 0]
    return text[start:min(ends) if ends else len(text)]


def main():
    modules = os.environ.get("PINYIN_PRO", "/tmp/pinyin-check2/node_modules")
    if not shutil.which("node") or not os.path.isdir(os.path.join(modules, "pinyin-pro")):
        print("list_pinyin_check: pinyin-pro not found (set PINYIN_PRO to its node_modules); nothing checked")
        return 0
    rows = [(name, surname, text, py) for name, entries, surname in CLASSICS
            for k in sorted(entries) for text, py in entries[k]["rows"]]
    env = dict(os.environ, NODE_PATH=modules)
    res = subprocess.run(["node", "-e", NODE_SCRIPT], input=json.dumps([[r[2], r[1]] for r in rows]),
                         stdout=subprocess.PIPE, text=True, check=True, env=env)
    answers = json.loads(res.stdout)
    problems, seen, count = [], set(), 0
    for (name, _surname, text, py), ans in zip(rows, answers):
        ours = [t[2] for t in parse_row(text, py) if t[0] == "c"]
        positions = [i for i, ch in enumerate(text) if "\u4e00" <= ch <= "\u9fff"]
        for syl, i in zip(ours, positions):
            count += 1
            ch, dict_syl, readings = text[i], ans["context"][i], ans["all"][i]
            if syl not in readings and syl != dict_syl:
                problems.append("%s %s: %s read %s, not a reading of the character (%s)" %
                                (name, phrase_of(text, i), ch, syl, " ".join(readings)))
            elif syl != dict_syl:
                key = (name, phrase_of(text, i), ch, syl, dict_syl)
                if key in DECIDED:
                    seen.add(key)
                    print("decided: %s %s: %s %s (dictionary %s): %s" % (key[0], key[1], ch, syl, dict_syl,
                                                                         DECIDED[key]))
                else:
                    problems.append("%s %s: %s read %s, dictionary %s" % (name, key[1], ch, syl, dict_syl))
    for key in sorted(set(DECIDED) - seen):
        problems.append("decision no longer needed: %s" % (key,))
    for p in problems:
        print("list_pinyin_check:", p)
    print("list_pinyin_check: %d characters, %d decided by hand, %s" %
          (count, len(seen), "ok" if not problems else "%d problems" % len(problems)))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
