"""Compares the pinyin of 三字经, 笠翁对韵, 孝经 and 中庸 with two other readings of the same
characters: the npm dictionary `pinyin-pro` (when node finds it; PINYIN_PRO_DIR names a folder
where it is installed, default /tmp/pinyin-check) and espeak-ng's own reading of the characters.
Every difference must be one that was decided by hand (DECIDED below); the run fails otherwise.

  /usr/bin/python3 pinyin_check.py [-v]     (-v lists the differences decided by hand)
"""
import json
import os
import shutil
import subprocess
import sys

import filialcanon_text
import meanpath_text
import rhymepairs_text
import three_text
from classic_kit import Passage, numbered, phonemes

# (character, our reading): why it is right in these texts, where pinyin-pro or espeak-ng's
# reading of the character differs.
DECIDED = {
    ("参", "shēn"): "参商 are two stars; 参 as the name of 曾参 (曾子) is read shēn",
    ("曾", "zēng"): "曾子, the surname 曾",
    ("斗", "dǒu"): "斗 is the Big Dipper (北斗)",
    ("塞", "sài"): "塞边, 塞雁, 塞草: the frontier",
    ("华", "huà"): "华 is Mount Hua (华山)",
    ("中", "zhōng"): "天中: the middle of the sky",
    ("中", "zhòng"): "发而皆中节: to hit the measure",
    ("上", "shàng"): "路上 in a recited verse keeps its full tone",
    ("荷", "hè"): "荷锄: to carry a hoe on the shoulder",
    ("冠", "guān"): "凤冠: the phoenix crown, a noun",
    ("调", "tiáo"): "调国脉: to put the state in good order",
    ("薄", "bó"): "薄对浓: the literary reading of 薄",
    ("朝", "zhāo"): "朝饔: the morning meal",
    ("重", "chóng"): "叠对重: repeated, layered",
    ("茸", "róng"): "蒙茸, 茸茸: soft and thick; the dictionary reading",
    ("大", "dà"): "五大夫松: the rank 大夫 of old, read dà fū",
    ("夫", "fū"): "五大夫松: 夫 keeps its full tone",
    ("夫", "fú"): "夫孝: the opening particle 夫",
    ("行", "xíng"): "立身行道: to walk the way",
    ("语", "yù"): "吾语汝: to tell",
    ("发", "fà"): "身体发肤: the hair",
    ("恶", "wù"): "不敢恶于人: to hate",
    ("见", "xiàn"): "莫见乎隐: to show itself",
    ("率", "shuài"): "率性: to follow one's nature",
    # the synthesiser's dictionary gives these a light (neutral) tone at the end of its words;
    # recited classics keep the full tone
    ("子", "zǐ"): "曾子, 君子, 天子, 梅子, 仙子: full tone when recited",
    ("地", "dì"): "天对地, 满地, 天地: the earth, not the particle de",
    ("篷", "péng"): "渔篷: full tone",
    ("拾", "shí"): "拾翠: full tone",
    ("仙", "xiān"): "仙子, 仙鹤, 仙李, 仙翁: full tone",
    ("晨", "chén"): "晨对午, 晨钟: full tone",
    ("乎", "hū"): "the classical particle 乎 keeps its first tone when recited",
    ("甫", "fǔ"): "《甫刑》: full tone",
}


def passages():
    out = []
    for k, p in sorted(three_text.PAGES.items()):
        out.append(("三字经 %d" % (k + 1), Passage(p["text"], p["pinyin"])))
    out.append(("笠翁对韵 title", Passage(rhymepairs_text.TITLE, rhymepairs_text.TITLE_PINYIN)))
    for mod, name in ((rhymepairs_text, "笠翁对韵"), (filialcanon_text, "孝经"), (meanpath_text, "中庸")):
        for k, e in sorted(mod.ENTRIES.items()):
            label = "%s %s" % (name, e.get("section") or e.get("heading"))
            out.append((label, Passage(e["text"], e["pinyin"])))
            if "section" in e:
                out.append((label + " heading", Passage(e["section"], e["section_pinyin"])))
    return out


def pinyin_pro(texts):
    """pinyin-pro's readings (dictionary tones, no tone changes) of each text, or None."""
    node = shutil.which("node")
    folder = os.environ.get("PINYIN_PRO_DIR", "/tmp/pinyin-check")
    if not node or not os.path.isdir(os.path.join(folder, "node_modules", "pinyin-pro")):
        return None
    script = ("const {pinyin}=require('pinyin-pro');"
              "const t=JSON.parse(require('fs').readFileSync(0,'utf8'));"
              "console.log(JSON.stringify(t.map(s=>pinyin(s,{toneSandhi:false,type:'array',nonZh:'removed'}))));")
    res = subprocess.run([node, "-e", script], cwd=folder, input=json.dumps(texts), check=True,
                         stdout=subprocess.PIPE, text=True).stdout
    return json.loads(res)


def main():
    problems, notes = [], []
    items = passages()

    def compare(source, label, ch, ours, theirs):
        if ours == theirs:
            return
        if (ch, ours) in DECIDED:
            notes.append("%s: %s %s (%s %s) - %s" % (label, ch, ours, source, theirs, DECIDED[ch, ours]))
        else:
            problems.append("%s: %s is %s here, %s says %s" % (label, ch, ours, source, theirs))

    other = pinyin_pro([p.characters() for _, p in items])
    if other is None:
        print("pinyin-pro not found (npm install pinyin-pro in %s): dictionary comparison skipped"
              % os.environ.get("PINYIN_PRO_DIR", "/tmp/pinyin-check"))
    else:
        for (label, p), theirs in zip(items, other):
            ours = [(ch, s) for ch, s in p.tokens() if s]
            if len(theirs) != len(ours):
                problems.append("%s: pinyin-pro gave %d syllables for %d" % (label, len(theirs), len(ours)))
                continue
            for (ch, s), t in zip(ours, theirs):
                compare("pinyin-pro", label, ch, s, t)

    # espeak-ng reading the characters, against our dictionary tones (both get its own
    # third-tone changes); a difference is accepted where our reading was decided above
    for label, p in items:
        chars = [ch for ch, s in p.tokens() if s]
        ours = [s for _, s in p.tokens() if s]
        by_chars = phonemes(p.plain())
        by_pinyin = phonemes(" ".join(numbered(s) if s else ch for ch, s in p.tokens()))
        if len(by_chars) != len(by_pinyin):
            problems.append("%s: espeak-ng reads the characters as %d syllables, not %d"
                            % (label, len(by_chars), len(by_pinyin)))
            continue
        for ch, s, a, b in zip(chars, ours, by_chars, by_pinyin):
            if a == b:
                continue
            if (ch, s) in DECIDED:
                notes.append("%s: %s %s (espeak-ng reads the character as [%s])" % (label, ch, s, a))
            else:
                problems.append("%s: %s is %s [%s] here, espeak-ng reads the character as [%s]"
                                % (label, ch, s, b, a))
    if "-v" in sys.argv[1:]:
        for n in notes:
            print("decided:", n)
    for m in problems:
        print("CHECK:", m)
    print("pinyin_check: %d differences decided by hand, %d open" % (len(notes), len(problems)))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
