#!/usr/bin/env python3
"""A Bluetooth radio module caught in a boot loop on a serial port of the device: it prints its
banner and "READY." again and again and answers no command.

    bt_boot_loop.py ROOT PORT OUT [PERIOD_MS]

Maps PORT to a pty in ROOT/host.ini, makes OUT.ready, and repeats the banner every PERIOD_MS
(default 50) until the program closes the port's control-line socket for good, or for at most
two minutes. Each command the program sends is written to OUT ("cmd TEXT"), and "banners N"
at the end.
"""
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from serial_lines_peer import PtyPeer  # noqa: E402

BANNER = b"WRAP THOR AI (3.1.0 build 170)\r\nCopyright test module\r\nREADY.\r\n"


def main(root, port, out_path, period_ms="50"):
    peer = PtyPeer(root, port)
    os.set_blocking(peer.master, False)
    out = open(out_path, "w", buffering=1)
    open(out_path + ".ready", "w").close()
    peer.connect_lines(60)
    peer.set_line("cd", True)
    period = int(period_ms) / 1000.0
    buf = b""
    banners = 0
    next_banner = time.monotonic()
    end = next_banner + 120
    while time.monotonic() < end:
        if peer.program_lines(0) is None:
            break   # the program ended
        now = time.monotonic()
        if now >= next_banner:
            try:
                peer.write(BANNER)
            except OSError:
                pass   # nobody reads and the pty is full: the module goes on regardless
            banners += 1
            next_banner = now + period
        chunk = peer.read(max(0.0, min(0.01, next_banner - time.monotonic())))
        if chunk:
            buf += chunk
            while b"\r" in buf:
                line, _, buf = buf.partition(b"\r")
                out.write("cmd %s\n" % line.decode("latin-1").strip("\n"))
    out.write("banners %d\n" % banners)


if __name__ == "__main__":
    main(*sys.argv[1:5])
