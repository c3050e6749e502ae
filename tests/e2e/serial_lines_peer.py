#!/usr/bin/env python3
"""A peer on a serial port of the device played on a pseudo-terminal, with its control lines.

As a module (the phone, modem and Bluetooth peers import it):
    peer = PtyPeer(root, "COM5")   # makes the pty and maps COM5 to it in ROOT/host.ini
    peer.connect_lines()           # ROOT/COM5.lines, once the program has made it
    peer.set_line("cts", True)     # the modem status lines: cts, dsr, cd, ri
    peer.program_lines()           # what the program wrote: ["dtr 1", "baud 115200", ...]
    peer.read(timeout) / peer.write(data)   # the bytes on the pty
    wait_trace(trace, "script line 4")      # a line of the program's trace file

As a program, the scenario of tests/e2e/serial_lines.sh (MODE realtime or stepped):
    serial_lines_peer.py MODE ROOT OUT TRACE
Maps COM3, makes OUT.ready, and writes what the program sent on the socket to OUT, one line
each, with "connected" and "reconnected" marking the connections.
"""
import os
import select
import socket
import sys
import time
import tty


class PtyPeer:
    def __init__(self, root, port="COM3"):
        self.root = root
        self.port = port
        self.master, self.slave = os.openpty()
        tty.setraw(self.master)
        with open(os.path.join(root, "host.ini"), "a") as f:
            f.write("%s=%s\n" % (port, os.ttyname(self.slave)))
        self.lines_path = os.path.join(root, port + ".lines")
        self.sock = None
        self.pending = b""

    def connect_lines(self, timeout=30.0):
        """Connects to the port's control-line socket, waiting for the program to make it."""
        self.close_lines()
        end = time.monotonic() + timeout
        while True:
            s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            try:
                s.connect(self.lines_path)
                self.sock = s
                self.pending = b""
                return
            except OSError:
                s.close()
                if time.monotonic() >= end:
                    raise RuntimeError("no control-line socket " + self.lines_path)
                time.sleep(0.02)

    def close_lines(self):
        if self.sock is not None:
            self.sock.close()
            self.sock = None

    def set_line(self, name, on):
        self.send_raw(("%s %d\n" % (name, 1 if on else 0)).encode())

    def send_raw(self, data):
        self.sock.sendall(data)

    def program_lines(self, timeout=0.0):
        """The whole lines the program has written so far (waiting up to timeout for one);
        None once the program closed the socket."""
        r, _, _ = select.select([self.sock], [], [], timeout)
        if r:
            chunk = self.sock.recv(4096)
            if not chunk:
                return None
            self.pending += chunk
        *lines, self.pending = self.pending.split(b"\n")
        return [l.decode("latin-1") for l in lines]

    def read(self, timeout):
        r, _, _ = select.select([self.master], [], [], timeout)
        if not r:
            return b""
        try:
            return os.read(self.master, 4096)
        except OSError:
            return None

    def write(self, data):
        os.write(self.master, data)


def wait_trace(trace, line, timeout=30.0):
    """Waits until the trace file holds the line."""
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        try:
            with open(trace, encoding="latin-1") as f:
                if line + "\n" in f.read():
                    return True
        except FileNotFoundError:
            pass
        time.sleep(0.01)
    raise RuntimeError("the trace never showed " + line)


def scenario(mode, root, out_path, trace):
    peer = PtyPeer(root, "COM3")
    out = open(out_path, "w", buffering=1)
    open(out_path + ".ready", "w").close()
    peer.connect_lines()
    out.write("connected\n")

    def take(timeout=0.0):
        got = peer.program_lines(timeout)
        if got is None:
            return False
        for l in got:
            out.write(l + "\n")
        return True

    if mode == "realtime":
        # During the 1 s wait of script line 2: CTS and DSR down and up again, RI up, junk between.
        wait_trace(trace, "script line 2")
        take()
        peer.set_line("cts", False)
        peer.set_line("dsr", False)
        peer.send_raw(b"hello\ncts 5\n" + b"x" * 5000 + b"\n")
        peer.set_line("cts", True)
        peer.set_line("dsr", True)
        peer.set_line("ri", True)
        # Script line 3: gone and back; the new connection is told the lines and is heard.
        wait_trace(trace, "script line 3")
        take()
        peer.connect_lines()
        out.write("reconnected\n")
        peer.set_line("ri", False)
    # An answer 300 ms into the program's 1 s wait.
    wait_trace(trace, "script line 2" if mode == "stepped" else "script line 4")
    time.sleep(0.3)
    peer.set_line("cd", True)
    end = time.monotonic() + 60
    while time.monotonic() < end and take(0.2):
        pass
    out.write("closed\n")


if __name__ == "__main__":
    scenario(*sys.argv[1:5])
