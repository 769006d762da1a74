"""The movies of verse package 1: verse/versepack01/content/movie101.swf (白雪歌送武判官归京)
and movie102.swf (别董大).

Each movie is a compressed SWF (version 5, 352 x 288, 12 frames a second, white background):
a picture of the poem's scene with a little animation, the poem's lines on a paper panel with the
line being recited marked, and the recitation as a streaming MP3 sound (44.1 kHz, 16-bit
stereo), one sound block in every frame. The recitation reads the title and the poet, the poem
once through, then line by line with a pause after each line for the child to read after it
(and for the short poem once more through), over soft plucked music.

Every syllable the synthesiser reads is checked against the poem's pinyin before anything is
written; a mismatch stops the run.
"""
import math
import os
import random
import re
import subprocess
import tempfile
import wave

import numpy as np
from PIL import Image

import swfwrite as sw
from qvcommon import ROOT, UKAI, Canvas, bezier, check_fonts, ensure_dir, font, vertical_gradient
from shell_anim import cute_face
from speech import RATE as VOICE_RATE
from speech import VOICE, say
from verse_text import POEMS, spoken

OUT = os.path.join(ROOT, "verse", "versepack01", "content")
W, H = 352, 288
FPS = 12
RATE = 44100
SPF = RATE // FPS                  # 3675 samples to a frame
FRAMES = {101: 2224, 102: 797}
TW = sw.TWIPS
HALF = TW // 2                     # bitmaps are drawn at twice the movie's size
SPEED = {101: 118, 102: 112}       # synthesiser words a minute: an unhurried reading
INK = (70, 42, 24)
RED = (196, 36, 30)
PAPER = (255, 248, 228)

# The text panel and its rows, in movie pixels.
PANEL = (10, 144, 234, 282)
ROW_X, ROW_Y, ROW_H, ROWS = 26, 151, 32, 4
GLYPH = 24
TITLE_XY = (8, 8)


# ------------------------------------------------------------------------------------ readings
def phonemes(text):
    out = subprocess.run(["espeak-ng", "-v", VOICE, "-q", "-x", text], check=True,
                         stdout=subprocess.PIPE, text=True).stdout
    return [t.replace("'", "").replace(",", "") for t in re.split(r"_\||\s+", out) if t.strip()]


def check_reading(entry):
    """The synthesiser must read `entry` syllable by syllable as its pinyin says."""
    chars, pinyin, _ = entry
    hanzi = [c for c in chars if c != "·"]
    syllables = pinyin.split()
    if len(syllables) != len(hanzi) or not all(re.fullmatch(r"[a-zü]+[1-5]", s) for s in syllables):
        raise SystemExit("verse_movies: pinyin %r does not fit %s" % (pinyin, chars))
    got, want = phonemes(spoken(entry)), phonemes(pinyin)
    if got != want:
        lines = ["verse_movies: %s is read wrongly:" % chars]
        for i, c in enumerate(hanzi):
            g = got[i] if i < len(got) else "-"
            w = want[i] if i < len(want) else "-"
            lines.append("  %s %-8s reads %-12s want %s%s" % (c, syllables[i], g, w, "" if g == w else "   <--"))
        if len(got) != len(want):
            lines.append("  %d syllables read, %d wanted" % (len(got), len(want)))
        raise SystemExit("\n".join(lines))


# ------------------------------------------------------------------------------------ sound
def upsample2(x):
    """The synthesiser's 22050 Hz to 44100 Hz: zeros between the samples, then a windowed-sinc
    low-pass."""
    if VOICE_RATE * 2 != RATE:
        raise SystemExit("verse_movies: the speech is not at half the movie's sample rate")
    y = np.zeros(len(x) * 2, dtype=np.float64)
    y[::2] = x
    n = np.arange(-32, 33)
    h = np.sinc(n / 2.0) * np.hamming(len(n))
    return np.convolve(y, h)[32:32 + len(y)].astype(np.float32)


def pluck(freq, dur, rate=RATE):
    """A soft plucked string: a few decaying harmonics."""
    t = np.arange(int(dur * rate)) / rate
    x = np.zeros_like(t)
    for k, a in ((1, 1.0), (2, 0.45), (3, 0.22), (4, 0.1)):
        x += a * np.sin(2 * np.pi * freq * k * t) * np.exp(-t * (2.2 + 1.6 * k))
    attack = np.minimum(1.0, t / 0.006)
    return (x * attack).astype(np.float32)


def music(n, seed):
    """Plucked notes of the pentatonic scale, a gentle walk; stereo, about -20 dB."""
    rnd = random.Random(seed)
    scale = [196.0, 220.0, 261.63, 293.66, 329.63, 392.0, 440.0, 523.25]
    out = np.zeros((n, 2), dtype=np.float32)
    beat = int(0.8 * RATE)
    step = rnd.randrange(2, 6)
    for k, at in enumerate(range(int(0.2 * RATE), n, beat)):
        step = min(len(scale) - 1, max(0, step + rnd.choice((-2, -1, -1, 1, 1, 2))))
        notes = [scale[step]]
        if k % 4 == 0:
            notes.append(scale[max(0, step - 2)] / 2)  # a low note on the first of four
        elif rnd.random() < 0.35:
            continue                                    # a rest now and then
        for f in notes:
            x = pluck(f, 2.4)
            pan = rnd.uniform(0.3, 0.7)
            m = min(len(x), n - at)
            out[at:at + m, 0] += x[:m] * (1 - pan) * 0.12
            out[at:at + m, 1] += x[:m] * pan * 0.12
    return out


def chime(notes, gap=0.16):
    """A short rising or falling bell-like phrase, mono."""
    parts = []
    for i, f in enumerate(notes):
        x = pluck(f, 1.6) * 0.35
        parts.append((int(i * gap * RATE), x))
    n = max(at + len(x) for at, x in parts)
    out = np.zeros(n, dtype=np.float32)
    for at, x in parts:
        out[at:at + len(x)] += x
    return out


def recitation(poem, plan, frames, seed, speed):
    """The recitation: its samples (stereo, 44.1 kHz, exactly frames x 3675) and its marks,
    as (first sample, what is marked, whether the child reads after the voice)."""
    total = frames * SPF
    clips = []
    for item in plan:
        if item[0] == "say":
            v = upsample2(say(spoken(item[1]), speed=speed))
            clips.append(v / max(1e-6, float(np.max(np.abs(v)))) * 0.85)
    spoken_len = sum(len(c) for c in clips)
    rests = [item for item in plan if item[0] == "rest"]
    rest_len = sum(item[1] for item in rests) * RATE
    factor = (total - spoken_len - int(2.0 * RATE)) / rest_len
    print("verse_movies: %d frames, %.1f s spoken, pauses x %.2f" % (frames, spoken_len / RATE, factor))
    if not 0.6 <= factor <= 1.6:
        raise SystemExit("verse_movies: the recitation does not fit %d frames (pauses x %.2f)" % (frames, factor))
    voice = np.zeros(total, dtype=np.float32)
    marks = []
    at = 0
    ci = 0
    for item in plan:
        if item[0] == "say":
            marks.append((at, item[2], item[3]))
            voice[at:at + len(clips[ci])] = clips[ci]
            at += len(clips[ci])
            ci += 1
        else:
            if item[2] != "keep":
                marks.append((at, item[2], item[3]))
            at += int(item[1] * factor * RATE)
    if at > total - int(1.0 * RATE):
        raise SystemExit("verse_movies: the recitation runs to the end")
    # Music under the voice, a little softer while it speaks; chimes at the start and end.
    back = music(total, seed)
    k = int(0.25 * RATE)
    loud = np.concatenate([[0.0], np.cumsum(np.abs(voice) > 0.02, dtype=np.float64)])
    active = np.empty(total, dtype=np.float32)
    lo = np.clip(np.arange(total) - k // 2, 0, total)
    hi = np.clip(np.arange(total) + k // 2, 0, total)
    active[:] = (loud[hi] - loud[lo]) / k
    duck = 1.0 - 0.45 * np.clip(active * 4, 0, 1)
    back *= duck[:, None]
    tail = int(1.5 * RATE)
    back[-tail:] *= np.linspace(1, 0, tail, dtype=np.float32)[:, None]
    mix = back + voice[:, None]
    start = chime([523.25, 659.25, 783.99])
    mix[:len(start)] += start[:, None]
    end = chime([783.99, 659.25, 523.25, 392.0], gap=0.22)
    e0 = at + int(0.3 * RATE)
    m = min(len(end), total - e0)
    mix[e0:e0 + m] += end[:m, None]
    mix = np.clip(mix / max(1.0, float(np.max(np.abs(mix))) / 0.95), -1, 1)
    return mix, marks


def write_wav(path, stereo):
    pcm = np.round(stereo * 32767).astype("<i2")
    with wave.open(path, "wb") as w:
        w.setnchannels(2)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(pcm.tobytes())


def encode_mp3(stereo):
    """MP3 frames of the sound (64 kb/s) and the decoder's delay in samples."""
    with tempfile.TemporaryDirectory() as tmp:
        src, mp3 = os.path.join(tmp, "in.wav"), os.path.join(tmp, "out.mp3")
        write_wav(src, stereo)
        subprocess.run(["ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-i", src,
                        "-c:a", "libmp3lame", "-b:a", "64k", "-ar", str(RATE), "-ac", "2",
                        "-write_xing", "0", "-id3v2_version", "0", "-map_metadata", "-1",
                        "-fflags", "+bitexact", "-flags:a", "+bitexact", "-f", "mp3", mp3], check=True)
        with open(mp3, "rb") as f:
            data = f.read()
        raw = subprocess.run(["ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-i", mp3,
                              "-f", "s16le", "-ac", "2", "-ar", str(RATE), "-"],
                             check=True, stdout=subprocess.PIPE).stdout
    decoded = np.frombuffer(raw, dtype="<i2").reshape(-1, 2)[:, 0].astype(np.float64) / 32768
    # The delay: where the opening chime lines up best with what went in.
    ref = stereo[:RATE, 0].astype(np.float64)
    best = max(range(0, 3000), key=lambda d: float(np.dot(decoded[d:d + len(ref)], ref)))
    if not 500 < best < 2500:
        raise SystemExit("verse_movies: unexpected MP3 delay %d" % best)
    return sw.mp3_frames(data), best, len(decoded)


# ------------------------------------------------------------------------------------ pictures
def canvas():
    """A scene canvas in movie pixels, drawn four times finer."""
    return Canvas(W, H, 4)


def at2(c):
    """The canvas at twice the movie's size."""
    return c.img.resize((c.w * 2, c.h * 2), Image.LANCZOS)


def snow_tree(c, x, base, h, rnd):
    """A tree whose branches carry snow like pear blossom."""
    trunk = (112, 82, 60, 255)
    c.polygon([(x - 3, base), (x - 1.5, base - h * 0.55), (x + 1.5, base - h * 0.55), (x + 3, base)], fill=trunk)
    for a in (-40, -15, 20, 45):
        r = math.radians(a - 90)
        c.line([(x, base - h * 0.45), (x + math.cos(r) * h * 0.3, base - h * 0.45 + math.sin(r) * h * 0.3)],
               fill=trunk, width=1.6)
    for _ in range(16):
        px = x + rnd.uniform(-h * 0.32, h * 0.32)
        py = base - h * 0.62 + rnd.uniform(-h * 0.26, h * 0.2)
        r = rnd.uniform(h * 0.09, h * 0.15)
        c.circle(px + 1, py + 1.5, r, fill=(196, 208, 228, 255))
        c.circle(px, py, r, fill=(255, 255, 255, 255))
    for _ in range(30):
        px = x + rnd.uniform(-h * 0.3, h * 0.3)
        py = base - h * 0.62 + rnd.uniform(-h * 0.26, h * 0.2)
        c.circle(px, py, 0.7, fill=(250, 214, 222, 255))


def road(c, pts, near, far, fill):
    """A road along `pts` (from near to far), `near` wide at its start and `far` at its end."""
    left, right = [], []
    for i, (x, y) in enumerate(pts):
        a, b = pts[max(0, i - 1)], pts[min(len(pts) - 1, i + 1)]
        dx, dy = b[0] - a[0], b[1] - a[1]
        n = math.hypot(dx, dy) or 1.0
        w = (near + (far - near) * i / (len(pts) - 1)) / 2
        left.append((x - dy / n * w, y + dx / n * w))
        right.append((x + dy / n * w, y - dx / n * w))
    c.polygon(left + right[::-1], fill=fill)


def yurt(c, cx, base, w, body=(246, 238, 222, 255), trim=(150, 70, 50, 255)):
    h = w * 0.42
    c.rect(cx - w / 2, base - h, cx + w / 2, base, fill=body, radius=2)
    c.polygon([(cx - w / 2 - 2, base - h), (cx, base - h - w * 0.35), (cx + w / 2 + 2, base - h)], fill=(255, 255, 255, 255))
    c.line([(cx - w / 2 - 2, base - h), (cx, base - h - w * 0.35), (cx + w / 2 + 2, base - h)], fill=trim, width=1.2)
    c.rect(cx - w / 2, base - h * 0.55, cx + w / 2, base - h * 0.45, fill=trim)
    c.rect(cx - w * 0.1, base - h * 0.7, cx + w * 0.1, base, fill=(120, 60, 42, 255), radius=1.5)


def scene101():
    """Snow on the frontier: white mountains, snow-laden trees, the camp with its stiff red
    flag, and a rider far off where the road bends round the hill."""
    c = canvas()
    c.img.paste(vertical_gradient(W * 4, H * 4, [(0.0, (168, 196, 228)), (0.5, (222, 234, 246)),
                                                (1.0, (236, 242, 250))]))
    rnd = random.Random(101)
    c.circle(292, 46, 22, fill=(255, 255, 255, 90))
    c.circle(292, 46, 14, fill=(255, 252, 240, 255))
    # far mountains
    peaks = [(0, 128), (30, 100), (58, 118), (96, 78), (134, 114), (170, 92), (206, 120), (246, 84),
             (286, 116), (318, 96), (352, 122)]
    c.polygon([(0, 160)] + peaks + [(352, 160)], fill=(206, 220, 240, 255))
    for (x0, y0), (x1, y1), (x2, y2) in zip(peaks, peaks[1:], peaks[2:]):
        if y1 < y0 and y1 < y2:
            c.polygon([(x1, y1), (x2, y2), (x2, 160), (x1 + (x2 - x1) * 0.25, 160)], fill=(188, 205, 232, 255))
            c.polygon([(x1, y1), (x1 - (x1 - x0) * 0.35, y1 + (y0 - y1) * 0.35), (x1 + (x2 - x1) * 0.3, y1 + (y2 - y1) * 0.3)],
                      fill=(255, 255, 255, 255))
    # the snow field, in soft waves
    c.polygon([(0, 150)] + [(x, 146 + 5 * math.sin(x / 30.0)) for x in range(0, 353, 8)] + [(352, 288), (0, 288)],
              fill=(244, 248, 253, 255))
    c.polygon([(0, 190)] + [(x, 186 + 6 * math.sin(x / 45.0 + 1)) for x in range(0, 353, 8)] + [(352, 288), (0, 288)],
              fill=(250, 252, 255, 255))
    # the road winding to the hill, hoof prints, and the rider far off
    way = bezier((120, 290), (150, 220), (250, 190), (214, 140), 30)
    road(c, way, 40, 3, (226, 232, 242, 255))
    for i, (x, y) in enumerate(way[8:26:2]):
        c.ellipse(x + (2 if i % 2 else -2), y, 1.2, 0.7, fill=(170, 178, 196, 255))
    c.polygon([(196, 146), (214, 128), (236, 146)], fill=(240, 244, 250, 255))
    c.ellipse(216, 138, 5, 2.5, fill=(120, 84, 60, 255))           # the horse
    c.line([(213, 139), (213, 143)], fill=(120, 84, 60, 255), width=0.9)
    c.line([(219, 139), (219, 143)], fill=(120, 84, 60, 255), width=0.9)
    c.line([(221, 137), (223, 133)], fill=(120, 84, 60, 255), width=1.2)
    c.ellipse(216, 133, 1.6, 2.6, fill=(60, 90, 150, 255))          # the rider
    c.circle(216, 130, 1.2, fill=(240, 200, 170, 255))
    # snow-laden trees, left and right of the middle
    for x, base, h in ((18, 178, 74), (52, 168, 58), (84, 176, 44), (150, 160, 30), (246, 156, 30)):
        snow_tree(c, x, base, h, rnd)
    # the camp: tents and a tall pole with a frozen red flag
    yurt(c, 282, 186, 40)
    yurt(c, 326, 180, 30)
    yurt(c, 246, 176, 22)
    c.line([(308, 186), (308, 92)], fill=(110, 80, 58, 255), width=2)
    c.polygon([(309, 94), (340, 98), (334, 106), (341, 114), (309, 112)], fill=(214, 40, 34, 255))
    for x in (314, 322, 330):
        c.polygon([(x - 1.2, 112), (x + 1.2, 112), (x, 118)], fill=(226, 240, 255, 255))   # icicles
    c.circle(308, 91, 2.2, fill=(230, 190, 70, 255))
    # broken white grass
    for x in (8, 20, 34, 300, 318, 336):
        for k in (-1, 0, 1):
            c.line([(x + k * 3, 210), (x + k * 5, 198), (x + k * 8 + 4, 200)], fill=(210, 214, 200, 255), width=1)
    return at2(c)


def person(c, x, feet, robe, face_right, wave=False, qin=False, hat=(70, 60, 60, 255)):
    """A little figure in a long robe; a qin on the back of the traveller."""
    skin = (250, 214, 180, 255)
    if qin:
        d = -1 if face_right else 1
        c.polygon([(x + d * 6, feet - 44), (x + d * 12, feet - 46), (x + d * 16, feet - 14), (x + d * 10, feet - 12)],
                  fill=(130, 80, 50, 255))
        c.line([(x + d * 9, feet - 44), (x + d * 13, feet - 14)], fill=(230, 210, 160, 255), width=0.7)
    c.polygon([(x - 11, feet), (x - 7, feet - 30), (x + 7, feet - 30), (x + 11, feet)], fill=robe)
    c.rect(x - 9, feet - 2, x + 9, feet, fill=(60, 50, 50, 255), radius=1)
    c.line([(x - 7, feet - 20), (x + 7, feet - 20)], fill=(250, 230, 190, 255), width=1.4)
    arm = (x + (9 if face_right else -9), feet - 26)
    if wave:
        hand = (arm[0] + (8 if face_right else -8), feet - 44)
        c.line([arm, hand], fill=robe, width=4)
        c.circle(hand[0], hand[1], 2.6, fill=skin)
    else:
        c.line([arm, (arm[0] + (4 if face_right else -4), feet - 16)], fill=robe, width=4)
    head = (x, feet - 38)
    c.circle(head[0], head[1], 9, fill=skin)
    c.chord(head[0] - 9, head[1] - 9, head[0] + 9, head[1] + 9, 180, 360, fill=hat)
    c.rect(head[0] - 3, head[1] - 14, head[0] + 3, head[1] - 7, fill=hat, radius=2)
    cute_face(c, head[0] + (1.5 if face_right else -1.5), head[1] + 2, 7, eyes="dots", mouth="smile")


def scene102():
    """A farewell under yellow clouds: a pale sun, far hills, the road away, and the two
    friends, the traveller with his qin on his back."""
    c = canvas()
    c.img.paste(vertical_gradient(W * 4, H * 4, [(0.0, (226, 182, 108)), (0.35, (246, 214, 146)),
                                                (0.55, (250, 232, 184)), (1.0, (246, 240, 224))]))
    # the dim white sun behind thin cloud
    c.circle(248, 62, 26, fill=(255, 250, 230, 80))
    c.circle(248, 62, 16, fill=(255, 252, 236, 235))
    for y, x0, x1, a in ((58, 180, 330, 120), (74, 150, 300, 90), (40, 20, 160, 110), (100, 40, 240, 70)):
        c.rect(x0, y - 3, x1, y + 3, fill=(236, 196, 120, a), radius=3)
    # far hills and the plain
    c.polygon([(0, 150)] + [(x, 132 - 14 * math.sin(x / 40.0) - 6 * math.sin(x / 17.0)) for x in range(0, 353, 8)]
              + [(352, 150)], fill=(176, 156, 140, 255))
    c.polygon([(0, 160)] + [(x, 144 - 8 * math.sin(x / 55.0 + 2)) for x in range(0, 353, 8)] + [(352, 288), (0, 288)],
              fill=(214, 204, 186, 255))
    c.polygon([(0, 196)] + [(x, 184 - 6 * math.sin(x / 38.0)) for x in range(0, 353, 8)] + [(352, 288), (0, 288)],
              fill=(240, 238, 232, 255))
    # snow patches on the ground
    rnd = random.Random(102)
    for _ in range(40):
        c.ellipse(rnd.uniform(0, 352), rnd.uniform(160, 200), rnd.uniform(3, 9), rnd.uniform(0.8, 1.6),
                  fill=(250, 250, 252, 255))
    # the road into the distance
    road(c, bezier((250, 290), (230, 230), (90, 200), (40, 150), 30), 40, 2, (206, 188, 160, 255))
    # a bare tree on the right, snow on its branches
    trunk = (100, 76, 58, 255)
    tx = 326
    c.polygon([(tx - 6, 206), (tx - 2, 116), (tx + 2, 116), (tx + 6, 206)], fill=trunk)
    for (x0, y0, x1, y1) in ((0, 146, -26, 114), (0, 132, 22, 100), (0, 122, -12, 92), (0, 156, 24, 136),
                             (12, 112, 18, 92), (-18, 104, -26, 88)):
        c.line([(tx + x0, y0), (tx + x1, y1)], fill=trunk, width=2)
        c.line([(tx + x0, y0 - 1.5), (tx + x1, y1 - 1.5)], fill=(255, 255, 255, 255), width=1)
    # the two friends on the right, where the road starts
    c.ellipse(278, 212, 42, 6, fill=(220, 214, 204, 255))
    person(c, 262, 212, (70, 110, 180, 255), face_right=True, wave=True)
    person(c, 296, 212, (150, 100, 60, 255), face_right=False, qin=True, hat=(90, 70, 50, 255))
    return at2(c)


def text_image(text, size, colour, pad=4):
    """One line of Kai text at twice the size, on a clear ground."""
    f = font(UKAI, size * 2)
    w = int(f.getlength(text)) + 2 * pad * 2
    h = int(size * 2 * 1.25) + 2 * pad
    c = Canvas(w, h, 2)
    c.text((w / 2, h / 2), text, UKAI, size * 2, colour + (255,), anchor="mm")
    return c.result()


def title_image(title, author, colour):
    """The title, and the poet below it to the right, at twice the size."""
    ft, fa = font(UKAI, 36), font(UKAI, 26)
    w = int(max(ft.getlength(title), fa.getlength(author) + 40)) + 16
    h = 36 + 26 + 20
    c = Canvas(w, h, 2)
    c.text((8, 4), title, UKAI, 36, colour + (255,), anchor="la")
    c.text((w - 8, h - 4), author, UKAI, 26, colour + (255,), anchor="rd")
    return c.result()


def badge_image(text):
    c = Canvas(2 * 78, 2 * 26, 2)
    c.rect(2, 2, 2 * 78 - 2, 2 * 26 - 2, fill=(244, 142, 48, 235), radius=24)
    c.circle(26, 26, 15, fill=(255, 255, 255, 255))
    cute_face(c, 26, 28, 12, eyes="dots", mouth="open")
    c.text((2 * 78 - 62, 26), text, UKAI, 30, (255, 255, 255, 255), anchor="mm")
    return c.result()


def cloud_image(seed):
    rnd = random.Random(seed)
    c = Canvas(2 * 90, 2 * 30, 2)
    for _ in range(9):
        x, y, r = rnd.uniform(40, 140), rnd.uniform(26, 36), rnd.uniform(10, 18)
        c.circle(x, y, r, fill=(240, 196, 110, 150))
    c.rect(20, 34, 160, 48, fill=(240, 196, 110, 150), radius=7)
    return c.result()


# ------------------------------------------------------------------------------------ shapes
def flake_shape(cid, r):
    s = sw.Shape()
    fill = s.solid((255, 255, 255, 235))
    edge = s.line(12, (176, 196, 224, 200))
    start, segs = sw.circle_segments(0, 0, r * TW)
    s.contour(start, segs, fill=fill, line=edge)
    return s.define(cid)


def panel_shape(cid):
    x0, y0, x1, y1 = PANEL
    s = sw.Shape()
    fill = s.solid(PAPER + (230,))
    edge = s.line(40, (176, 112, 70, 255))
    start, segs = sw.rounded_rect(x0 * TW, y0 * TW, x1 * TW, y1 * TW, 10 * TW)
    s.contour(start, segs, fill=fill, line=edge)
    return s.define(cid)


def highlight_shape(cid):
    """A soft yellow bar 100 x 30 pixels; placements stretch it to the line they mark."""
    s = sw.Shape()
    fill = s.solid((255, 214, 90, 150))
    start, segs = sw.rounded_rect(0, 0, 100 * TW, 30 * TW, 8 * TW)
    s.contour(start, segs, fill=fill)
    return s.define(cid)


def blossom_shape(cid):
    """A little red plum blossom that points at the line being read."""
    s = sw.Shape()
    petal = s.solid((226, 60, 70, 255))
    heart = s.solid((255, 214, 90, 255))
    for k in range(5):
        a = math.radians(k * 72 - 90)
        start, segs = sw.circle_segments(math.cos(a) * 4.2 * TW, math.sin(a) * 4.2 * TW, 3.6 * TW, 6)
        s.contour(start, segs, fill=petal)
    start, segs = sw.circle_segments(0, 0, 2.2 * TW, 6)
    s.contour(start, segs, fill=heart)
    return s.define(cid)


def goose_shape(cid, wings_up):
    """A wild goose seen from the side, flying left, its wings up or down."""
    s = sw.Shape()
    dark = s.solid((58, 52, 50, 255))
    body = s.solid((122, 106, 92, 255))
    wing = s.solid((96, 84, 74, 255))
    t = TW
    # body, tail and the long dark neck with its head and beak
    s.contour((-7 * t, 0), [(-4 * t, -3.5 * t, 2 * t, -3 * t), (8 * t, -1.5 * t), (11 * t, -2 * t), (10 * t, 0.5 * t),
                            (8 * t, 1.5 * t), (2 * t, 3.5 * t, -5 * t, 1.5 * t), (-7 * t, 0)], fill=body)
    s.contour((-5 * t, -1 * t), [(-14 * t, -3 * t), (-15 * t, -1.4 * t), (-6 * t, 1 * t), (-5 * t, -1 * t)], fill=dark)
    start, segs = sw.circle_segments(-15 * t, -2.6 * t, 2 * t, 6)
    s.contour(start, segs, fill=dark)
    s.contour((-16.5 * t, -3 * t), [(-20 * t, -2 * t), (-16.5 * t, -1.6 * t), (-16.5 * t, -3 * t)], fill=dark)
    if wings_up:
        s.contour((-3 * t, -2 * t), [(-1 * t, -10 * t, 7 * t, -16 * t), (6 * t, -8 * t, 5 * t, -2 * t), (-3 * t, -2 * t)],
                  fill=wing)
    else:
        s.contour((-3 * t, 1 * t), [(5 * t, 1 * t), (7 * t, 8 * t, 9 * t, 13 * t), (1 * t, 9 * t, -3 * t, 1 * t)],
                  fill=wing)
    return s.define(cid)


# ------------------------------------------------------------------------------------ the movie
class Ids:
    def __init__(self):
        self.n = 0

    def __call__(self):
        self.n += 1
        return self.n


def plan_for(poem, readings):
    """What the recitation says and when it pauses, with what is marked meanwhile."""
    halves = [h for line in poem["lines"] for h in line]
    plan = [("rest", 1.8, None, False),
            ("say", poem["title"], "title", False), ("rest", 0.8, "keep", False),
            ("say", poem["author"], "title", False), ("rest", 1.8, None, False)]
    for kind in readings:
        follow = kind == "follow"
        if follow:
            plan.append(("rest", 1.2, None, True))
        for i, h in enumerate(halves):
            plan.append(("say", h, i, follow))
            if follow:
                plan.append(("rest", 4.0, "keep", True))   # the child reads after the voice
            else:
                plan.append(("rest", 0.45 if i % 2 == 0 else 0.9, "keep", False))
        plan.append(("rest", 2.2, None, False))
    return plan


def make_movie(mid):
    poem = POEMS[mid]
    frames = FRAMES[mid]
    halves = [h for line in poem["lines"] for h in line]
    for entry in [poem["title"], poem["author"]] + halves:
        check_reading(entry)

    readings = ["plain", "follow"] if mid == 101 else ["plain", "follow", "plain"]
    sound, marks = recitation(poem, plan_for(poem, readings), frames, mid, SPEED[mid])
    mp3, delay, decoded = encode_mp3(sound)
    if decoded < delay + frames * SPF:
        raise SystemExit("verse_movies: the MP3 is shorter than the movie")

    ids = Ids()
    tags = [sw.set_background((255, 255, 255))]
    # pictures
    bg_bitmap, bg = ids(), ids()
    tags += [sw.bits_jpeg2(bg_bitmap, scene101() if mid == 101 else scene102(), quality=86),
             sw.bitmap_shape(bg, bg_bitmap, W * 2, H * 2, HALF)]
    panel, bar, blossom = ids(), ids(), ids()
    tags += [panel_shape(panel), highlight_shape(bar), blossom_shape(blossom)]

    def bitmap(img):
        b, s = ids(), ids()
        tags.extend([sw.bits_lossless2(b, img), sw.bitmap_shape(s, b, img.width, img.height, HALF)])
        return s, img.width / 2.0

    title_plain, title_w = bitmap(title_image(poem["title"][0], poem["author"][0], INK))
    title_marked, _ = bitmap(title_image(poem["title"][0], poem["author"][0], RED))
    title_h = title_image(poem["title"][0], poem["author"][0], INK).height / 2.0
    rows = []
    for i, h in enumerate(halves):
        text = h[0] + ("，" if i % 2 == 0 else "。")
        rows.append((bitmap(text_image(text, GLYPH, INK))[0], bitmap(text_image(text, GLYPH, RED))[0]))
    row_w = text_image(halves[0][0] + "，", GLYPH, INK).width / 2.0
    badge, _ = bitmap(badge_image("跟我读"))

    flakes = [ids() for _ in range(3)]
    for k, cid in enumerate(flakes):
        tags.append(flake_shape(cid, (1.6, 2.3, 3.1)[k]))
    geese = clouds = None
    if mid == 102:
        geese = (ids(), ids())
        tags += [goose_shape(geese[0], True), goose_shape(geese[1], False)]
        clouds = [bitmap(cloud_image(s))[0] for s in (1, 2, 3)]

    # depths
    D_BG, D_CLOUD, D_GOOSE, D_FLAKE = 1, 2, 6, 12
    D_PANEL, D_BAR, D_ROW, D_TITLE, D_BLOSSOM, D_BADGE = 40, 41, 42, 50, 51, 52

    rnd = random.Random(mid * 7)
    n_flakes = 22 if mid == 101 else 14
    flake_state = [[rnd.uniform(-20, W), rnd.uniform(-10, H), rnd.uniform(0.45, 1.0), rnd.uniform(0, 6.3),
                    rnd.randrange(3)] for _ in range(n_flakes)]
    wind = 0.25 if mid == 101 else 0.7

    mp3_sent = 0
    per_page = ROWS
    state = {}   # depth -> (character, x, y, sx) as last placed

    def put(depth, character, x, y, sx=1.0, sy=1.0, out=None):
        """Places or moves so that `depth` shows `character` at (x, y) pixels."""
        want = (character, int(round(x * TW)), int(round(y * TW)), sx, sy)
        have = state.get(depth)
        if have == want:
            return
        mat = sw.matrix(sx, sy, want[1], want[2])
        if have is None:
            out.append(sw.place(depth, character, mat))
        else:
            out.append(sw.place(depth, character if have[0] != character else None, mat, move=True))
        state[depth] = want

    def take(depth, out):
        if depth in state:
            out.append(sw.remove(depth))
            del state[depth]

    tags.append(sw.stream_head2(SPF, delay))
    mark_index = 0
    mark, follow = None, False
    page = 0
    for f in range(frames):
        out = []
        t0 = f * SPF
        while mark_index < len(marks) and marks[mark_index][0] <= t0:
            _, mark, follow = marks[mark_index]
            mark_index += 1
        if isinstance(mark, int):
            page = mark // per_page
        if f == 0:
            put(D_BG, bg, 0, 0, out=out)
            put(D_PANEL, panel, 0, 0, out=out)
        # the lines of the page, the marked one in red with the bar behind it and the blossom
        for r in range(ROWS):
            i = page * per_page + r
            if i < len(halves):
                put(D_ROW + r, rows[i][1 if mark == i else 0], ROW_X, ROW_Y + r * ROW_H, out=out)
            else:
                take(D_ROW + r, out)
        put(D_TITLE, title_marked if mark == "title" else title_plain, TITLE_XY[0], TITLE_XY[1], out=out)
        bob = 1.6 * math.sin(f * 0.5)
        if isinstance(mark, int):
            y = ROW_Y + (mark % per_page) * ROW_H
            put(D_BAR, bar, ROW_X - 6, y + 1, sx=(row_w + 12) / 100.0, out=out)
            put(D_BLOSSOM, blossom, ROW_X - 12 + bob, y + ROW_H / 2, out=out)
        elif mark == "title":
            put(D_BAR, bar, TITLE_XY[0] - 2, TITLE_XY[1], sx=(title_w + 4) / 100.0, sy=title_h / 30.0, out=out)
            put(D_BLOSSOM, blossom, TITLE_XY[0] + title_w + 8 + bob, TITLE_XY[1] + 12, out=out)
        else:
            take(D_BAR, out)
            take(D_BLOSSOM, out)
        if follow:
            put(D_BADGE, badge, W - 84, 8, out=out)
        else:
            take(D_BADGE, out)
        # snow in the wind
        for k, fl in enumerate(flake_state):
            fl[0] += wind + 0.35 * math.sin(fl[3] + f * 0.08)
            fl[1] += fl[2]
            if fl[1] > H + 6 or fl[0] > W + 6:
                fl[0], fl[1] = rnd.uniform(-40, W - 40), -6.0
            put(D_FLAKE + k, flakes[fl[4]], fl[0], fl[1], out=out)
        if mid == 102:
            for k, cl in enumerate(clouds):
                x = (k * 140 + f * 0.12) % (W + 180) - 180
                put(D_CLOUD + k, cl, x, 20 + 26 * k, out=out)
            cycle = f % 300
            for k in range(5):
                if cycle < 200:
                    row = abs(k - 2)
                    x = W + 30 - cycle * 2.4 + row * 26
                    y = 50 + row * 13 + 2 * math.sin((f + 7 * k) * 0.3)
                    put(D_GOOSE + k, geese[(f // 3 + k) % 2], x, y, out=out)
                else:
                    take(D_GOOSE + k, out)
        # the sound of this frame: the MPEG frames from where it starts
        first = mp3_sent
        upto = len(mp3) if f == frames - 1 else (delay + (f + 1) * SPF) // 1152
        mp3_sent = max(first, upto)
        seek = delay + f * SPF - first * 1152
        out.append(sw.stream_block((mp3_sent - first) * 1152, seek, b"".join(mp3[first:mp3_sent])))
        out.append(sw.show_frame())
        tags.extend(out)

    data = sw.compressed_movie(W, H, FPS, frames, tags, version=5)
    path = os.path.join(OUT, "movie%d.swf" % mid)
    with open(path, "wb") as fh:
        fh.write(data)
    return path


def verify(check):
    """verify.py's checks of the movies: the file, the header, and the tags of every frame."""
    import struct
    import zlib
    for mid, frames in sorted(FRAMES.items()):
        name = "movie%d.swf" % mid
        with open(os.path.join(OUT, name), "rb") as f:
            data = f.read()
        check(data[:4] == b"CWS\x05" and data[8:10] == b"\x78\x9c", "%s: not a version 5 CWS movie" % name)
        z = zlib.decompressobj()
        body = z.decompress(data[8:])
        check(z.eof and z.unused_data == b"\0\0\0", "%s: not three zero bytes after the stream" % name)
        check(len(data) % 4 == 0 and struct.unpack_from("<I", data, 4)[0] == 8 + len(body),
              "%s: size or length field" % name)
        nbits = body[0] >> 3
        pos = (5 + 4 * nbits + 7) // 8
        rate, count = struct.unpack_from("<HH", body, pos)
        check(nbits and sw.rect(0, W * TW, 0, H * TW) == body[:pos], "%s: frame is not %dx%d" % (name, W, H))
        check((rate, count) == (FPS * 256, frames), "%s: rate %d/256, %d frames" % (name, rate, count))
        pos += 4
        shown = blocks = actions = 0
        heads, per_frame = [], []
        in_frame = 0
        while pos + 2 <= len(body):
            head = struct.unpack_from("<H", body, pos)[0]
            code, n = head >> 6, head & 0x3F
            pos += 2
            if n == 0x3F:
                n = struct.unpack_from("<I", body, pos)[0]
                pos += 4
            if code == 0:
                break
            if code == 45:
                heads.append(body[pos:pos + 6])
            elif code == 19:
                in_frame += 1
                blocks += 1
            elif code in (12, 59):
                actions += 1
            elif code == 1:
                shown += 1
                per_frame.append(in_frame)
                in_frame = 0
            pos += n
        check(pos == len(body), "%s: the End tag does not close the body" % name)
        check(shown == frames and set(per_frame) == {1} and blocks == frames,
              "%s: %d frames, %d sound blocks" % (name, shown, blocks))
        check(len(heads) == 1 and heads[0][1] == 0x2F and struct.unpack_from("<H", heads[0], 2)[0] == SPF,
              "%s: not one MP3 stream head at 44.1 kHz, 16-bit stereo" % name)
        check(actions == 0, "%s: holds actions" % name)


def main():
    check_fonts()
    ensure_dir(OUT)
    for mid in sorted(FRAMES):
        make_movie(mid)


if __name__ == "__main__":
    main()
