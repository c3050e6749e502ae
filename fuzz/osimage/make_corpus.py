#!/usr/bin/env python3
"""Writes the seed corpus of the OS image fuzzer (fuzz/osimage/corpus): small gzip images in
the B000FF record format, good ones and damaged ones (signature, checksum, ranges, cut short),
and the bitstream fuzzer's seeds (fuzz/bitstream/corpus). Run from anywhere."""
import gzip
import os
import struct

here = os.path.dirname(os.path.abspath(__file__))


def image(start, length, records, end=True, sig=b"B000FF\n"):
    out = sig + struct.pack("<II", start, length)
    for addr, data, delta in records:
        out += struct.pack("<III", addr, len(data), (sum(data) + delta) & 0xFFFFFFFF) + data
    if end:
        out += struct.pack("<III", 0, 0x80001000, 0)
    return out


def put(folder, name, data):
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def z(raw):
    return gzip.compress(raw, mtime=0)


corpus = os.path.join(here, "corpus")
a = bytes(range(64))
b = bytes((i * 7) & 0xFF for i in range(300))
put(corpus, "good.gz", z(image(0x90040000, 0x400, [(0x90040000, a, 0), (0x90040100, b, 0)])))
put(corpus, "two_blocks.gz", z(image(0x90040000, 0x40100, [(0x90080000, a, 0)])))
put(corpus, "bad_signature.gz", z(image(0x90040000, 0x400, [(0x90040000, a, 0)], sig=b"B000FE\n")))
put(corpus, "bad_checksum.gz", z(image(0x90040000, 0x400, [(0x90040000, a, 1)])))
put(corpus, "record_past_length.gz", z(image(0x90040000, 0x40, [(0x90040010, a, 0)])))
put(corpus, "record_below_start.gz", z(image(0x90041000, 0x400, [(0x90040000, a, 0)])))
put(corpus, "past_flash.gz", z(image(0x91FF0000, 0x20000, [])))
put(corpus, "no_end.gz", z(image(0x90040000, 0x400, [(0x90040000, a, 0)], end=False)))
put(corpus, "cut.gz", z(image(0x90040000, 0x400, [(0x90040000, b, 0)]))[:-30])
put(corpus, "two_members.gz", z(image(0x90040000, 0x400, [(0x90040000, a, 0)])[:20]) +
    z(image(0x90040000, 0x400, [(0x90040000, a, 0)])[20:]))
put(corpus, "not_gzip.bin", image(0x90040000, 0x400, [(0x90040000, a, 0)]))

bits = os.path.join(here, "..", "bitstream", "corpus")
header = bytes([0, 9, 0x0F, 0xF0, 0x0F, 0xF0, 0x0F, 0xF0, 0x0F, 0xF0, 0, 0, 1])
header += b"a\x00\x10tolvern_sb2.ncd\x00b\x00\x0cxc2s50tq144\x00c\x00\x0b2011/12/27\x00"
put(bits, "good.bit", header + bytes([0xFF, 0xFF, 0xFF, 0xFF, 0xAA, 0x99, 0x55, 0x66]) + bytes(range(200)))
put(bits, "no_ff.bit", header)
put(bits, "ff_first.bit", bytes([0xFF, 1, 2, 3]))
put(bits, "short_header.bit", bytes([1, 2, 3, 0xFF]))
