#!/usr/bin/env python3
"""An IrDA device for the device's IrDA sockets (the line framing of src/platform/irda.h).

    irda_peer.py ROOT OUT [options]

Makes a pseudo-terminal, maps it in ROOT/host.ini as COM7 and names it the IrDA port, makes
OUT.ready and answers the device until it closes the port's last socket after sending (or
--limit seconds pass). The bytes sent to it are written to OUT; OUT.log gets one line per event:

    DISCOVER                 the device enumerated
    CONNECT SERVICE OPTION   a connect, then OK or REFUSED
    SEND N                   N bytes arrived
    BAD LINE                 a line that is not the framing

Options:
    --name NAME        a device in range (repeatable; default "Nokia 6310i")
    --refuse OPTION    refuse connects with this option ("9WIRE=1", "9WIRE=0", "IRLPT", "-")
    --expect N         end once N bytes arrived
    --limit S          (default 60)
"""
import argparse
import os
import select
import sys
import time
import tty


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("root")
    ap.add_argument("out")
    ap.add_argument("--name", action="append")
    ap.add_argument("--refuse", action="append", default=[])
    ap.add_argument("--expect", type=int, default=0)
    ap.add_argument("--limit", type=float, default=60)
    a = ap.parse_args()
    names = a.name or ["Nokia 6310i"]

    master, slave = os.openpty()
    tty.setraw(master)
    tty.setraw(slave)
    path = os.ttyname(slave)
    with open(os.path.join(a.root, "host.ini"), "a") as f:
        f.write("COM7=%s\nIrDA=COM7\n" % path)
    log = open(a.out + ".log", "w")
    got = bytearray()
    open(a.out + ".ready", "w").close()

    def say(line):
        os.write(master, (line + "\n").encode("latin-1"))

    pending = b""
    end = time.time() + a.limit
    while time.time() < end:
        r, _, _ = select.select([master], [], [], 0.1)
        if not r:
            continue
        try:
            chunk = os.read(master, 4096)
        except OSError:
            continue
        pending += chunk
        while b"\n" in pending:
            raw, pending = pending.split(b"\n", 1)
            line = raw.decode("latin-1").rstrip("\r")
            f = line.split(" ")
            if line == "DISCOVER":
                log.write("DISCOVER\n")
                for i, n in enumerate(names):
                    say("DEVICE %08X %s" % (0x10203040 + i, n))
                say("END")
            elif f[0] == "CONNECT" and len(f) == 5:
                ok = f[4] not in a.refuse
                log.write("CONNECT %s %s %s\n" % (f[3], f[4], "OK" if ok else "REFUSED"))
                say(("OK " if ok else "REFUSED ") + f[1])
            elif f[0] == "SEND" and len(f) == 3:
                data = bytes.fromhex(f[2])
                got += data
                log.write("SEND %d\n" % len(data))
            elif f[0] == "CLOSE":
                log.write("CLOSE\n")
            else:
                log.write("BAD %r\n" % line)
            log.flush()
        if a.expect and len(got) >= a.expect:
            break
    with open(a.out, "wb") as f:
        f.write(got)
    log.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
