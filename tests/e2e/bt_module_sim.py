#!/usr/bin/env python3
"""A Bluetooth radio module on a serial port of the device, played on a pseudo-terminal.

The module keeps its configuration (the "SET ..." lines) and its pairings across resets, as
the device's module keeps them in its flash. It answers the command protocol the program
uses: "SET" dumps the configuration, ending with "SET"; "SET GROUP NAME VALUES" stores a
value (the same command without values only reads it); "PAIR", "INQUIRY", "NAME", "CALL",
"SELECT", "CLOSE"; a reset (the board's reset line going 0 then 1) prints the banner and
"READY.". Its carrier line (cd) is on in command mode and off in data mode on a link; a DTR
pulse returns it to command mode. The devices it can reach:

    computer  a computer-access peer: logs the key (0xF2) and mouse (0xF3) reports it gets
    switch    a switch: sends switch reports when asked
    headset   a headset: answers its call like the others

As a program: bt_module_sim.py ROOT PORT DUMP OUT [ACTIONS]
    DUMP     the module's first configuration, one "SET ..." line each
    OUT      what the simulator saw (commands, reports), one line each; OUT.ready at start
    ACTIONS  lines "after TRACE-LINE do ACTION": when the program's trace ($OUT.trace) shows
             the line, the action runs: "switch HEX" (a report 0xFF + text), "xoff", "xon".
"""
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from serial_lines_peer import PtyPeer  # noqa: E402

BANNER = b"WRAP THOR AI (3.1.0 build 170)\r\nCopyright test module\r\nREADY.\r\n"
DEVICES = [
    ("00:07:80:00:00:01", 0x21FBA, "Test Computer", "computer"),
    ("00:07:80:00:00:02", 0x21FB5, "Test Switch", "switch"),
    ("00:07:80:00:00:03", 0x200404, "Test Headset", "headset"),
]


class Module:
    def __init__(self, root, port, dump, out):
        self.peer = PtyPeer(root, port)
        self.config = [l.rstrip("\r\n") for l in open(dump) if l.startswith("SET ")]
        self.out = open(out, "w", buffering=1)
        self.powered = True
        self.in_reset = False
        self.data_link = None   # the link whose data mode is on
        self.links = {}         # id -> device kind
        self.buf = b""
        self.dtr = False

    def log(self, text):
        self.out.write(text + "\n")

    def send(self, text):
        self.peer.write(text if isinstance(text, bytes) else text.encode("latin-1"))

    def command_mode(self):
        self.data_link = None
        self.peer.set_line("cd", True)

    def data_mode(self, link):
        self.data_link = link
        self.peer.set_line("cd", False)

    def key_of(self, line):
        words = line.split()
        return " ".join(words[:3]) if len(words) >= 3 else None

    def set_value(self, line):
        words = line.split()
        if len(words) <= 3 and not (len(words) == 3 and words[1] == "PROFILE"):
            return   # a reading command changes nothing
        if words[1] == "BT" and words[2] == "PAIR":
            self.config = [l for l in self.config if not l.startswith("SET BT PAIR " + words[3])]
            if len(words) > 4:
                self.config.append(line)
            return
        if words[1] == "PROFILE":
            key = "SET PROFILE " + words[2]
            self.config = [l for l in self.config if not (l.startswith(key + " ") or l == key)]
            if len(words) > 3:
                self.config.append(line)
            return
        key = self.key_of(line)
        self.config = [l for l in self.config if self.key_of(l) != key]
        self.config.append(line)

    def device(self, address):
        for d in DEVICES:
            if d[0].lower() == address.lower():
                return d
        return None

    def command(self, line):
        self.log("cmd " + line)
        words = line.split()
        if not words:
            return
        w0 = words[0].upper()
        if line == "SET":
            for l in self.config:
                self.send(l + "\r\n")
            self.send("SET\r\n")
        elif w0 == "SET":
            self.set_value(line)
        elif w0 == "INQUIRY":
            self.send("INQUIRY_PARTIAL %s %06x\r\n" % (DEVICES[0][0], DEVICES[0][1]))
            self.send("INQUIRY %d\r\n" % len(DEVICES))
            for d in DEVICES:
                self.send("INQUIRY %s %06x\r\n" % (d[0], d[1]))
        elif w0 == "NAME" and len(words) > 1:
            d = self.device(words[1])
            self.send('NAME %s "%s"\r\n' % (words[1], d[2]) if d else "NAME ERROR 0x1 %s\r\n" % words[1])
        elif w0 == "PAIR" and len(words) > 1:
            ok = self.device(words[1]) is not None
            if ok:
                self.set_value("SET BT PAIR %s 0123456789abcdef0123456789abcdef" % words[1])
            self.send("PAIR %s %s\r\n" % (words[1], "OK" if ok else "FAIL"))
        elif w0 == "CALL" and len(words) > 1:
            d = self.device(words[1])
            link = 0
            while link in self.links:
                link += 1
            self.send("CALL %d\r\n" % link)
            if d is None:
                self.send("NO CARRIER %d ERROR 0 \r\n" % link)
                return
            self.links[link] = d[3]
            self.send("CONNECT %d RFCOMM 1\r\n" % link)
            self.data_mode(link)
        elif w0 == "SELECT" and len(words) > 1 and int(words[1]) in self.links:
            self.data_mode(int(words[1]))
        elif w0 == "CLOSE" and len(words) > 1:
            link = int(words[1])
            self.links.pop(link, None)
            self.send("NO CARRIER %d ERROR 0 \r\n" % link)

    def program_line(self, l):
        name, _, value = l.partition(" ")
        if name == "reset":
            if value == "0":
                self.in_reset = True
            elif self.in_reset:
                self.in_reset = False
                self.links = {}
                self.buf = b""
                self.command_mode()
                self.log("reset")
                self.send(BANNER)
        elif name == "dtr":
            if value == "1":
                self.dtr = True
            elif self.dtr:
                self.dtr = False
                if self.data_link is not None:
                    self.command_mode()
                    self.send("READY.\r\n")

    def data(self, chunk):
        if self.in_reset:
            return
        if self.data_link is not None:
            kind = self.links.get(self.data_link)
            self.buf += chunk
            while self.buf:
                b0 = self.buf[0]
                size = 3 if b0 == 0xF2 else 4 if b0 == 0xF3 else 1
                if len(self.buf) < size:
                    break
                self.log("%s data %s" % (kind, self.buf[:size].hex()))
                self.buf = self.buf[size:]
            return
        self.buf += chunk
        while b"\r" in self.buf:
            line, _, self.buf = self.buf.partition(b"\r")
            self.command(line.decode("latin-1").strip("\n"))

    def action(self, act):
        self.log("action " + act)
        words = act.split()
        if words[0] == "switch":
            self.send(b"\xff" + words[1].encode() + b"\r\n")
        elif words[0] == "xoff":
            self.send(b"\x13")
        elif words[0] == "xon":
            self.send(b"\x11")


def main(root, port, dump, out, actions_path=None):
    m = Module(root, port, dump, out)
    actions = []
    if actions_path:
        for l in open(actions_path):
            if l.startswith("after ") and " do " in l:
                cond, _, act = l[6:].rstrip("\n").partition(" do ")
                actions.append((cond, act))
    trace = out + ".trace"
    open(out + ".ready", "w").close()
    m.peer.connect_lines()
    m.peer.set_line("cd", True)
    end = time.monotonic() + 110
    while time.monotonic() < end:
        got = m.peer.program_lines(0.005)
        if got is None:
            break
        for l in got:
            m.program_line(l)
        chunk = m.peer.read(0.005)
        if chunk:
            m.data(chunk)
        if actions:
            try:
                with open(trace, encoding="latin-1") as f:
                    text = f.read()
            except FileNotFoundError:
                text = ""
            while actions and actions[0][0] + "\n" in text:
                m.action(actions.pop(0)[1])
    m.log("closed")


if __name__ == "__main__":
    main(*sys.argv[1:6])
