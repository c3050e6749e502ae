#!/usr/bin/env python3
"""The diagnostics' digitized speech test message of the device image: a spoken recording that the
program's own recorded-speech player plays from the card to its end.

    check_speech_test.py RSPTOOL IMAGE_DIR
"""
import math
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import wave


def samples(path):
    with wave.open(path) as w:
        if (w.getnchannels(), w.getsampwidth(), w.getframerate()) != (1, 2, 11025):
            raise SystemExit(f"{path}: not 16-bit mono at 11025 Hz")
        n = w.getnframes()
        return struct.unpack("<%dh" % n, w.readframes(n))


def main():
    rsptool, image = sys.argv[1], sys.argv[2]
    recording = os.path.join(image, "Storage Card", "RSP", "T54.WAV")
    spoken = samples(recording)
    seconds = len(spoken) / 11025
    if not 2 <= seconds <= 15:
        print(f"T54.WAV lasts {seconds:.1f} s, not a spoken sentence", file=sys.stderr)
        return 1
    rms = math.sqrt(sum(s * s for s in spoken) / len(spoken))
    if rms < 500:
        print(f"T54.WAV is nearly silent (RMS {rms:.0f})", file=sys.stderr)
        return 1
    # The player reads the card of a root of its own, so that nothing is written into the image.
    root = tempfile.mkdtemp(prefix="speech_test_")
    os.makedirs(os.path.join(root, "Storage Card", "RSP"))
    shutil.copy(recording, os.path.join(root, "Storage Card", "RSP"))
    out = os.path.join(root, "played.wav")
    r = subprocess.run([rsptool, "play", "--root", root, "\\Storage Card\\RSP\\T54.WAV", "--wav", out],
                       capture_output=True, text=True)
    if r.returncode != 0:
        print(f"rsptool play failed: {r.stderr}", file=sys.stderr)
        return 1
    played = samples(out)
    if len(played) != len(spoken):
        print(f"the player played {len(played)} of {len(spoken)} samples", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
