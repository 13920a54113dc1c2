#!/usr/bin/env python3
"""Writes the terminal's built-in alert sound: a short two-tone beep.

The wave is our own, generated here: 22050 Hz, 16-bit mono PCM, two sine
tones of 0.12 s each with short fades so that they do not click.
Usage: scripts/make_alert_wave.py [output path]
"""
import math
import struct
import sys
import wave

RATE = 22050
TONES = [(880.0, 0.12), (0.0, 0.04), (1320.0, 0.12)]
FADE = 0.01
VOLUME = 0.45


def samples():
    for freq, seconds in TONES:
        n = int(RATE * seconds)
        fade = int(RATE * FADE)
        for i in range(n):
            gain = min(1.0, i / fade, (n - 1 - i) / fade) if fade else 1.0
            value = math.sin(2 * math.pi * freq * i / RATE) if freq else 0.0
            yield int(32767 * VOLUME * gain * value)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "terminal/resources/sounds/alert406.wav"
    with wave.open(out, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b"".join(struct.pack("<h", s) for s in samples()))


if __name__ == "__main__":
    main()
