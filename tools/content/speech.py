"""Mandarin speech with espeak-ng, as float arrays at 22050 Hz, plus small audio helpers."""
import io
import subprocess
import wave

import numpy as np

RATE = 22050
# espeak-ng's Mandarin voice that reads Chinese characters with pinyin phonemes; the plain
# "cmn" voice of Debian 12 spells many characters out as English-read pinyin.
VOICE = "cmn-latn-pinyin"


def say(text, speed=130, pitch=55):
    """Synthesise `text`; returns mono float32 samples in -1..1 at RATE, silence trimmed."""
    wav = subprocess.run(["espeak-ng", "-v", VOICE, "-s", str(speed), "-p", str(pitch), "--stdout", text],
                         check=True, stdout=subprocess.PIPE).stdout
    with wave.open(io.BytesIO(wav)) as w:
        if w.getframerate() != RATE or w.getnchannels() != 1 or w.getsampwidth() != 2:
            raise SystemExit("unexpected espeak-ng output format")
        frames = w.readframes(w.getnframes())
    x = np.frombuffer(frames, dtype="<i2").astype(np.float32) / 32768.0
    return trim(x)


def trim(x, thr=0.01, pad=0.02):
    idx = np.nonzero(np.abs(x) > thr)[0]
    if len(idx) == 0:
        return x[:0]
    p = int(pad * RATE)
    return x[max(0, idx[0] - p):idx[-1] + p + 1]


def silence(sec):
    return np.zeros(int(round(sec * RATE)), dtype=np.float32)


def normalise(x, peak=0.89):
    m = float(np.max(np.abs(x))) if len(x) else 0.0
    return x * (peak / m) if m > 0 else x


def fade(x, fade_in=0.005, fade_out=0.03):
    x = x.copy()
    a, b = int(fade_in * RATE), int(fade_out * RATE)
    if a:
        x[:a] *= np.linspace(0, 1, a, dtype=np.float32)
    if b:
        x[-b:] *= np.linspace(1, 0, b, dtype=np.float32)
    return x


def write_wav(path, x):
    """16-bit PCM mono RIFF WAVE."""
    pcm = np.clip(np.round(x * 32767.0), -32768, 32767).astype("<i2")
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(pcm.tobytes())
