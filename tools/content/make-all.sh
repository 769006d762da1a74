#!/usr/bin/env bash
# Regenerates all content of the program from scratch:
#   shell/content, reader/content, classics/pupilcode/content, classics/greatlearn/content,
#   classics/thousandchars/content, classics/surnames/content, classics/three/content,
#   classics/rhymepairs/content, classics/filialcanon/content, classics/meanpath/content,
#   verse/versepack01/content, verse/poem/content/titles.txt.
# Needs the Debian packages listed in tools/content/README.md.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
PY=/usr/bin/python3

missing=()
for pkg in python3-pil python3-numpy espeak-ng ffmpeg fonts-noto-cjk fonts-noto-core fonts-arphic-ukai fonts-comic-neue; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "make-all: missing Debian packages: ${missing[*]}" >&2
  echo "make-all: install them with: apt-get install ${missing[*]}" >&2
  exit 1
fi

for dir in shell/content reader/content classics/pupilcode/content classics/greatlearn/content \
           classics/thousandchars/content classics/surnames/content classics/three/content \
           classics/rhymepairs/content classics/filialcanon/content classics/meanpath/content \
           verse/versepack01/content; do
  rm -rf "${root:?}/$dir"
  mkdir -p "$root/$dir"
done

cd "$here"
export PYTHONDONTWRITEBYTECODE=1
$PY shell_art.py       # menu.jpg, title.gif, icons
$PY shell_anim.py      # anigif*.gif
$PY shell_sounds.py    # focus*.wav
$PY skin.py            # skin.skn from style.qss
$PY cursors.py         # cursor101.ani .. cursor125.ani
$PY reader_art.py      # panel, photo, hand cursor, switch icon
$PY pupilcode.py       # index, pages, recitations, translation pages
$PY greatlearn.py      # 大学: index, pages, recitations, translation pages
$PY thousandchars.py   # 千字文: index, pages, recitations, translation page
$PY surnames.py        # 百家姓: pages, recitations
$PY three.py           # 三字经: index, pages, recitations
$PY rhymepairs.py      # 笠翁对韵: index, pages, recitations, pinyin texts, translation pages
$PY filialcanon.py     # 孝经: index, pages, recitations, translation pages
$PY meanpath.py        # 中庸: index, pages, recitations, translation pages
mkdir -p "$root/verse/poem/content"
$PY verse_titles.py    # verse/poem/content/titles.txt: the verse reader's title list
$PY verse_movies.py    # verse/versepack01/content/movie101.swf, movie102.swf
$PY pinyin_check.py    # their pinyin against espeak-ng (and pinyin-pro when installed)
$PY verify.py
