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
    phone     a mobile phone's audio gateway (hands-free link, "CALL ... HFP"): indicators,
              "+CNMI" reports, message storages ("+CPMS") and a PDU message store; it answers
              the AT commands of a hands-free unit and logs "phone AT ..." and the PDUs sent

As a program: bt_module_sim.py ROOT PORT DUMP OUT [ACTIONS]
    DUMP     the module's first configuration, one "SET ..." line each
    OUT      what the simulator saw (commands, reports), one line each; OUT.ready at start
    ACTIONS  lines "after TRACE-LINE do ACTION": when the program's trace ($OUT.trace) shows
             the line, the action runs: "switch HEX" (a report 0xFF + text), "xoff", "xon",
             "ring" (an incoming call on the phone), "answer" (the dialled call is taken),
             "sms PDU" (a DELIVER PDU arrives in the phone's store).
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
    ("00:07:80:00:00:04", 0x5A020C, "Test Phone", "phone"),
    ("00:07:80:00:00:05", 0x5A020C, "Other Phone", "phone"),
]

INDICATORS = ["service", "call", "callsetup", "callheld", "signal", "roam", "battchg"]
RANGES = ["(0,1)", "(0,1)", "(0-3)", "(0-2)", "(0-5)", "(0,1)", "(0-5)"]
STORAGES = ("ME", "SM")


class Phone:
    """The phone behind a hands-free link: answers one AT command line with reply lines."""

    def __init__(self, log):
        self.log = log
        self.values = {"service": 1, "call": 0, "callsetup": 0, "callheld": 0, "signal": 4, "roam": 0,
                       "battchg": 3}
        self.cnmi = [0, 0, 0, 0, 0]
        self.reports = True
        self.store = {"ME": {}, "SM": {}}   # storage -> index -> [status, pdu]
        self.read = "ME"
        self.body = None                    # the command waiting for its body after the prompt

    def ciev(self, name, value):
        self.values[name] = value
        return ["+CIEV: %d,%d" % (INDICATORS.index(name) + 1, value)] if self.reports else []

    def listing(self, index, status, pdu, form):
        length = len(pdu) // 2 - 1 - int(pdu[:2], 16)
        head = "+CMGL: %d,%d,,%d" % (index, status, length) if form else "+CMGR: %d,,%d" % (status, length)
        return [head, pdu]

    def deliver(self, pdu):
        box = self.store["ME"]
        index = 1
        while index in box:
            index += 1
        box[index] = [0, pdu]
        return ['+CMTI: "ME",%d' % index] if self.cnmi[1] else []

    def body_line(self, text):
        command, self.body = self.body, None
        pdu = text.rstrip("\x1a")
        self.log("phone %s %s" % (command, pdu))
        if command == "CMGW":
            box = self.store["ME"]
            index = max(box.keys(), default=0) + 1
            box[index] = [2, pdu]
            return ["+CMGW: %d" % index, "OK"]
        return ["+CMGS: 1", "OK"]

    def command(self, line):
        self.log("phone AT " + line)
        u = line.upper()
        if u.startswith("AT+CIND=?"):
            return ["+CIND: " + ",".join('("%s",%s)' % (n, r) for n, r in zip(INDICATORS, RANGES)), "OK"]
        if u.startswith("AT+CIND?"):
            return ["+CIND: " + ",".join(str(self.values[n]) for n in INDICATORS), "OK"]
        if u.startswith("AT+CMER="):
            self.reports = u.split(",")[3:4] == ["1"]
            return ["OK"]
        if u.startswith("AT+CNMI=?"):
            return ["+CNMI: (0-2),(0-3),(0,2),(0,1),(0,1)", "OK"]
        if u.startswith("AT+CNMI?"):
            return ["+CNMI: " + ",".join(str(v) for v in self.cnmi), "OK"]
        if u.startswith("AT+CNMI="):
            self.cnmi = [int(v) for v in u[8:].split(",")[:5]]
            return ["OK"]
        if u.startswith("AT+CSMS?"):
            return ["+CSMS: 0,1,1,1", "OK"]
        if u.startswith("AT+CPMS=?"):
            names = ",".join('"%s"' % s for s in STORAGES)
            return ["+CPMS: (%s),(%s),(%s)" % (names, names, names), "OK"]
        if u.startswith("AT+CPMS?"):
            used = len(self.store[self.read])
            return ['+CPMS: "%s",%d,100,"ME",%d,100,"ME",%d,100' % (self.read, used, used, used), "OK"]
        if u.startswith("AT+CPMS="):
            name = u[8:].split(",")[0].strip('"')
            if name not in self.store:
                return ["+CMS ERROR: 302"]
            self.read = name
            used = len(self.store[name])
            return ["+CPMS: %d,100,%d,100,%d,100" % (used, used, used), "OK"]
        if u.startswith("AT+CMGF=?"):
            return ["+CMGF: (0,1)", "OK"]
        if u.startswith("AT+CMGL"):
            out = []
            for index, (status, pdu) in sorted(self.store[self.read].items()):
                if status <= 1:
                    out += self.listing(index, status, pdu, True)
                    self.store[self.read][index][0] = 1
            return out + ["OK"]
        if u.startswith("AT+CMGR="):
            entry = self.store[self.read].get(int(u[8:] or 0))
            if not entry:
                return ["+CMS ERROR: 321"]
            out = self.listing(0, entry[0], entry[1], False)
            entry[0] = 1
            return out + ["OK"]
        if u.startswith("AT+CMGD="):
            return ["OK"] if self.store[self.read].pop(int(u[8:] or 0), None) else ["+CMS ERROR: 321"]
        if u.startswith("AT+CMGS=") or u.startswith("AT+CMGW="):
            self.body = u[3:7]
            return ["> "]
        if u.startswith("AT+CMSS="):
            return ["+CMSS: 2", "OK"]
        if u.startswith("ATD"):
            return ["OK"] + self.ciev("callsetup", 2) + self.ciev("callsetup", 3)
        if u.startswith("ATA"):
            return ["OK"] + self.ciev("call", 1) + self.ciev("callsetup", 0)
        if u.startswith("AT+CHUP"):
            out = ["OK"]
            if self.values["call"]:
                out += self.ciev("call", 0)
            if self.values["callsetup"]:
                out += self.ciev("callsetup", 0)
            return out
        if u.startswith("AT+CBC"):
            return ["+CBC: 0,%d" % (self.values["battchg"] * 20), "OK"]
        if u.startswith("AT+CSQ"):
            return ["+CSQ: 14,0", "OK"]
        if u.startswith("AT+COPS?"):
            return ['+COPS: 0,0,"Test Net"', "OK"]
        return ["OK"]

    def action(self, act):
        words = act.split()
        if words[0] == "ring":
            return ["RING"] + self.ciev("callsetup", 1)
        if words[0] == "answer":
            return self.ciev("call", 1) + self.ciev("callsetup", 0)
        if words[0] == "sms" and len(words) > 1:
            return self.deliver(words[1])
        return []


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
        self.phone = Phone(self.log)
        self.phone_link = None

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
            if d[3] == "phone":
                # The hands-free link: the module reports the gateway's indicators and the
                # service connection; the phone's lines then come as link data.
                self.phone_link = link
                self.send("CONNECT %d HFP 3\r\n" % link)
                self.data_mode(link)
                for n, r in zip(INDICATORS, RANGES):
                    self.send('HFP %d STATUS "%s" %s\r\n' % (link, n, r))
                self.send("HFP %d READY\r\n" % link)
                return
            self.send("CONNECT %d RFCOMM 1\r\n" % link)
            self.data_mode(link)
        elif w0 == "SELECT" and len(words) > 1 and int(words[1]) in self.links:
            self.data_mode(int(words[1]))
        elif w0 == "CLOSE" and len(words) > 1:
            link = int(words[1])
            self.links.pop(link, None)
            if link == self.phone_link:
                self.phone_link = None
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
        if self.data_link is not None and self.links.get(self.data_link) == "phone":
            self.buf += chunk
            while self.buf:
                if self.phone.body is not None:
                    if b"\x1a" not in self.buf:
                        break
                    body, _, self.buf = self.buf.partition(b"\x1a")
                    self.buf = self.buf.lstrip(b"\r")
                    self.phone_lines(self.phone.body_line(body.decode("latin-1").strip()))
                    continue
                if b"\r" not in self.buf:
                    break
                line, _, self.buf = self.buf.partition(b"\r")
                line = line.decode("latin-1").strip()
                if line:
                    self.phone_lines(self.phone.command(line))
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

    def phone_lines(self, lines):
        # Every reply line comes as CR LF, text, CR LF; the message prompt "> " has no line
        # end of its own, as a phone sends it.
        for l in lines:
            self.send("\r\n" + l + ("" if l == "> " else "\r\n"))

    def action(self, act):
        self.log("action " + act)
        words = act.split()
        if words[0] in ("ring", "answer", "sms"):
            if self.phone_link is not None:
                self.phone_lines(self.phone.action(act))
            return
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
