#!/usr/bin/env python3
"""A USB mouse played through a FIFO of Linux input event records (struct input_event).

Makes the FIFO ROOT/usbmouse.fifo, names it in ROOT/host.ini (USBMOUSE=) and makes OUT.ready;
opens it once the program does, waits until the trace file shows WAIT (a line start), then
writes the records: each argument is "x:DX", "y:DY", "left:0|1", "right:0|1" or "syn". Keeps
the FIFO open LIMIT seconds after it started (the device stays plugged in), then closes it.
"""
import argparse
import os
import struct
import sys
import time

EV_SYN, EV_KEY, EV_REL = 0, 1, 2
CODES = {"x": (EV_REL, 0), "y": (EV_REL, 1), "left": (EV_KEY, 0x110), "right": (EV_KEY, 0x111)}

ap = argparse.ArgumentParser()
ap.add_argument("root")
ap.add_argument("out")
ap.add_argument("--trace", required=True)
ap.add_argument("--wait", required=True)
ap.add_argument("--limit", type=float, default=30.0)
ap.add_argument("records", nargs="*")
a = ap.parse_intermixed_args()

fifo = os.path.join(a.root, "usbmouse.fifo")
os.mkfifo(fifo)
with open(os.path.join(a.root, "host.ini"), "a") as f:
    f.write("USBMOUSE=%s\n" % fifo)
start = time.monotonic()
open(a.out + ".ready", "w").close()


def record(kind, code, value):
    # struct input_event on a 64-bit host: struct timeval (two longs), type, code, value.
    return struct.pack("=qqHHi", 0, 0, kind, code, value)


def wait_for(text):
    while time.monotonic() - start < a.limit:
        if os.path.exists(a.trace) and any(line.startswith(text) for line in open(a.trace, errors="replace")):
            return
        time.sleep(0.02)


data = b""
for r in a.records:
    if r == "syn":
        data += record(EV_SYN, 0, 0)
    else:
        name, value = r.split(":")
        data += record(*CODES[name], int(value))
# The program opens the FIFO at its start; until then opening it for writing fails (ENXIO).
fd = None
while fd is None and time.monotonic() - start < a.limit:
    try:
        fd = os.open(fifo, os.O_WRONLY | os.O_NONBLOCK)
    except OSError:
        time.sleep(0.02)
if fd is None:
    sys.exit("peer: the program did not open the mouse")
os.set_blocking(fd, True)
wait_for(a.wait)
os.write(fd, data)
while time.monotonic() - start < a.limit:
    time.sleep(0.1)
os.close(fd)
