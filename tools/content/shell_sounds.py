"""Focus sounds of the menu buttons (focus107.wav .. focus117.wav): a chime, then the name spoken."""
import os

import numpy as np

from qvcommon import MENU_ITEMS, SHELL_OUT, ensure_dir
from speech import RATE, fade, normalise, say, silence, write_wav


def chime():
    """A short bell-like rising arpeggio."""
    dur = 0.6
    t = np.arange(int(dur * RATE), dtype=np.float32) / RATE
    out = np.zeros_like(t)
    for k, f in enumerate((1046.5, 1318.5, 1568.0)):   # C6 E6 G6
        start = 0.075 * k
        tt = np.clip(t - start, 0, None)
        on = (t >= start).astype(np.float32)
        env = on * np.exp(-tt / 0.16) * np.minimum(1.0, tt / 0.003)
        tone = np.sin(2 * np.pi * f * tt) + 0.35 * np.sin(2 * np.pi * 2.0 * f * tt) * np.exp(-tt / 0.05) \
            + 0.12 * np.sin(2 * np.pi * 3.01 * f * tt) * np.exp(-tt / 0.03)
        out += env * tone * (0.8 + 0.1 * k)
    return normalise(out, 0.5)


def focus_sound(name):
    bell = chime()
    voice = normalise(say(name, speed=130), 0.89)
    lead = silence(0.03)
    start = len(lead) + int(0.42 * RATE)          # the voice starts while the chime fades
    total = max(start + len(voice), len(lead) + len(bell)) + int(0.2 * RATE)
    mix = np.zeros(total, dtype=np.float32)
    mix[len(lead):len(lead) + len(bell)] += bell
    mix[start:start + len(voice)] += voice
    return fade(normalise(mix, 0.89))


def main():
    ensure_dir(SHELL_OUT)
    for caption, _b, _g, _box, _card, fid in MENU_ITEMS:
        x = focus_sound(caption.replace(" ", ""))
        secs = len(x) / RATE
        if not 1.3 <= secs <= 4.3:
            raise SystemExit("focus%d.wav lasts %.2f s, outside 1.3..4.3 s" % (fid, secs))
        write_wav(os.path.join(SHELL_OUT, "focus%d.wav" % fid), x)


if __name__ == "__main__":
    main()
