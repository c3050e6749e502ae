#!/usr/bin/env python3
"""A pointer device on the device's pointer port "COM1:", played on a pseudo-terminal.

Makes the pseudo-terminal, maps COM1 to it in ROOT/host.ini and makes OUT.ready; then
  headpointer: waits for the device's "L", "LA" (field-of-view letter, then the start command),
               writes each arrival to OUT ("L" and "LA" on lines of their own) and sends
               COUNT packets, one every 20 ms: PACKET (hex), or the packets of a list
               "HEX,HEX,..." in turn;
  mouse:       waits until the trace file shows the mouse port open and sends the packets
               (hex, all at once after a short pause for the reader to start).
Ends LIMIT seconds after it started, or when the device closes the port.
"""
import argparse
import os
import select
import sys
import time
import tty

ap = argparse.ArgumentParser()
ap.add_argument("kind", choices=["headpointer", "mouse"])
ap.add_argument("root")
ap.add_argument("out")
ap.add_argument("--packet", default="")
ap.add_argument("--count", type=int, default=1)
ap.add_argument("--trace", default="")
ap.add_argument("--limit", type=float, default=60.0)
a = ap.parse_args()

master, slave = os.openpty()
tty.setraw(master)
with open(os.path.join(a.root, "host.ini"), "a") as f:
    f.write("COM1=%s\n" % os.ttyname(slave))
start = time.monotonic()
open(a.out + ".ready", "w").close()
packets = [bytes.fromhex(p) for p in a.packet.split(",")]
data = b"".join(packets)


def read_some(timeout):
    r, _, _ = select.select([master], [], [], timeout)
    if not r:
        return b""
    try:
        return os.read(master, 256)
    except OSError:
        return None


if a.kind == "headpointer":
    # Each arrival is written to OUT at once, so that a run that ends early leaves what came.
    got = b""
    out = open(a.out, "w")
    while not got.endswith(b"LA") and time.monotonic() - start < a.limit:
        chunk = read_some(0.05)
        if chunk is None:
            sys.exit("peer: the port closed before the start command")
        if chunk:
            got += chunk
            out.write(chunk.decode("latin-1") + "\n")
            out.flush()
    out.close()
    for i in range(a.count):
        os.write(master, packets[i % len(packets)])
        time.sleep(0.02)
else:
    while time.monotonic() - start < a.limit:
        if a.trace and os.path.exists(a.trace) and "pointer open mouse COM1\n" in open(a.trace, errors="replace").read():
            break
        time.sleep(0.02)
    time.sleep(0.3)   # the reader purges the port as it starts
    os.write(master, data)
    open(a.out, "w").close()
# Keep the line open while the device runs.
while time.monotonic() - start < a.limit:
    if read_some(0.1) is None:
        break
