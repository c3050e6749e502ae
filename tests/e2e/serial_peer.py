#!/usr/bin/env python3
"""The computer at the other end of the device's serial port "COM3:".

Makes OUT.ready, then waits for ROOT/COM3.pty, opens the pseudo-terminal it names as a raw terminal and writes every
byte the device sends to OUT, until the device closes its side (or LIMIT seconds pass).
--xoff-after N sends XOFF once N bytes have arrived; --xon-quiet S then sends XON after S
seconds in which nothing more arrived, and notes how many bytes had arrived then in OUT.xoff.
"""
import argparse
import os
import select
import sys
import termios
import time
import tty

XON, XOFF = b"\x11", b"\x13"

ap = argparse.ArgumentParser()
ap.add_argument("root")
ap.add_argument("out")
ap.add_argument("--xoff-after", type=int, default=0)
ap.add_argument("--xon-quiet", type=float, default=1.0)
ap.add_argument("--limit", type=float, default=90.0)
a = ap.parse_args()

start = time.monotonic()
open(a.out + ".ready", "w").close()   # the device may start now
pty_file = os.path.join(a.root, "COM3.pty")
while not os.path.exists(pty_file):
    if time.monotonic() - start > a.limit:
        sys.exit("peer: no COM3.pty")
    time.sleep(0.01)
path = open(pty_file).read().strip()
fd = os.open(path, os.O_RDWR | os.O_NOCTTY)
tty.setraw(fd)
attrs = termios.tcgetattr(fd)
attrs[0] &= ~(termios.IXON | termios.IXOFF)   # XON and XOFF are data for the device here
termios.tcsetattr(fd, termios.TCSANOW, attrs)

got = bytearray()
xoff_sent = xon_sent = False
last = time.monotonic()
while time.monotonic() - start < a.limit:
    r, _, _ = select.select([fd], [], [], 0.05)
    now = time.monotonic()
    if r:
        try:
            data = os.read(fd, 4096)
        except OSError:
            break   # the device closed its side
        if not data:
            break
        got += data
        last = now
        if a.xoff_after and not xoff_sent and len(got) >= a.xoff_after:
            os.write(fd, XOFF)
            xoff_sent = True
    elif xoff_sent and not xon_sent and now - last >= a.xon_quiet:
        with open(a.out + ".xoff", "w") as f:
            f.write("%d\n" % len(got))
        os.write(fd, XON)
        xon_sent = True
    elif not os.path.exists(pty_file) and now - last > 0.5:
        break
with open(a.out, "wb") as f:
    f.write(got)
