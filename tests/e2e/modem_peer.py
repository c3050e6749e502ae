#!/usr/bin/env python3
"""A cellular modem on the device's modem card port, answering AT commands (3GPP TS 27.007 and
27.005 in PDU mode, and the device's own AT^TVCARD for bands and firmware).

    modem_peer.py ROOT LOG [options]

Maps COM2 to a pty in ROOT/host.ini, makes LOG.ready, and answers until the program closes the
port for good (or --seconds pass). Every command the modem receives is written to LOG, one a line
(a message PDU as "PDU HEX"); "DTMF D" and "FIRMWARE N bytes" mark what it did.

Options:
    --rssi N          the +CSQ answer's signal (default 14)
    --version TEXT    the +CGMR answer (default "3.3.0"); a firmware download's end sets
                      --new-version
    --new-version TEXT
    --sms HEX         a stored received message (SMS-DELIVER PDU, service centre first); repeat
    --ring NUMBER     an incoming call from NUMBER once the trace shows --ring-after
    --ring-after LINE
    --connect-after S an outgoing call is answered after S seconds (default 0.3)
    --cmti-after LINE a message (the last --sms) arrives with +CMTI once the trace shows LINE
    --trace FILE      the program's trace, for the --*-after lines
    --refuse-own      answer ERROR to AT^TVCARD, as a real modem does; the GSM band
                      selection AT+WMBS (Wavecom's, in Sierra Wireless modules) is answered
                      either way: +WMBS: (0-6),(0-1) to the test, +WMBS: BAND,0 to the query
    --wmbs N          the band AT+WMBS? answers at first (default 5, Ext 900/1800)
    --version-error   answer ERROR to AT+CGMR: the card's version cannot be read
    --refuse-delete   answer +CMS ERROR: 500 to AT+CMGD: the card keeps the message
    --volume N        the speaker level +CLVL? answers at first (default 4)
    --volume-range TEXT
                      the +CLVL=? answer's list (default "(0-9)"); "none" answers ERROR
    --hangup-after LINE
                      once the trace shows LINE the modem is pulled: its COM2 line leaves
                      host.ini, the pty closes (the program's end of it hangs up) and the
                      peer ends, with "hung up" in LOG
"""
import argparse
import os
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from serial_lines_peer import PtyPeer, wait_trace  # noqa: E402


class Modem:
    def __init__(self, args):
        self.a = args
        self.peer = PtyPeer(args.root, "COM2")
        self.log = open(args.log, "w", buffering=1)
        self.version = args.version
        self.store = {i + 1: (1, pdu) for i, pdu in enumerate(args.sms or [])}   # index: (stat, pdu)
        self.calls = {}          # id: [dir, stat, number]
        self.lock = threading.Lock()
        self.firmware = 0
        self.band = 65535
        self.wmbs = args.wmbs
        self.volume = args.volume
        self.cfun = 1
        self.buf = b""
        self.pdu_len = None

    def send(self, text):
        self.peer.write(("\r\n" + text + "\r\n").encode("latin-1"))

    def ok(self, *lines):
        for l in lines:
            self.send(l)
        self.send("OK")

    def command(self, cmd):
        self.log.write(cmd + "\n")
        u = cmd.upper()
        if u in ("AT", "ATE0", "AT+CMEE=1", "AT+CMGF=0", "AT+CLIP=1", "AT+CNMI=2,1,0,0,0"):
            return self.ok()
        if u == "AT+CGMR":
            if self.a.version_error:
                return self.send("ERROR")
            return self.ok(self.version)
        if u == "AT+CSQ":
            return self.ok("+CSQ: %d,0" % self.a.rssi)
        if u == "AT+CREG?":
            return self.ok("+CREG: 0,1")
        if u.startswith("ATD"):
            with self.lock:
                self.calls[1] = [0, 2, u[3:].rstrip(";")]
            threading.Timer(self.a.connect_after, self.connect, (1,)).start()
            return self.ok()
        if u == "ATA":
            with self.lock:
                for c in self.calls.values():
                    if c[1] == 4:
                        c[1] = 0
            return self.ok()
        if u == "AT+CHUP":
            with self.lock:
                self.calls.clear()
            return self.ok()
        if u.startswith("AT+VTS="):
            self.log.write("DTMF %s\n" % u[7:])
            return self.ok()
        if u == "AT+CLCC":
            with self.lock:
                lines = ["+CLCC: %d,%d,%d,0,0,\"%s\",129" % (i, c[0], c[1], c[2]) for i, c in self.calls.items()]
            return self.ok(*lines)
        if u == "AT+CLVL=?":
            if self.a.volume_range == "none":
                return self.send("ERROR")
            return self.ok("+CLVL: %s" % self.a.volume_range)
        if u.startswith("AT+CMUT=") or u.startswith("AT+CLVL=") or u.startswith("AT+CFUN="):
            if u.startswith("AT+CLVL="):
                self.volume = int(u[8:])
            if u.startswith("AT+CFUN="):
                self.cfun = int(u[8:])
            return self.ok()
        if u == "AT+CLVL?":
            return self.ok("+CLVL: %d" % self.volume)
        if u == "AT+CFUN?":
            return self.ok("+CFUN: %d" % self.cfun)
        if u == "AT+CPMS?":
            n = len(self.store)
            return self.ok('+CPMS: "SM",%d,30,"SM",%d,30,"SM",%d,30' % (n, n, n))
        if u in ("AT+CMGL=0", "AT+CMGL=4"):
            lines = []
            for i, (stat, pdu) in sorted(self.store.items()):
                if u.endswith("=0") and stat != 0:
                    continue
                sca = int(pdu[:2], 16)
                lines += ["+CMGL: %d,%d,,%d" % (i, stat, len(pdu) // 2 - sca - 1), pdu]
            for i in list(self.store):
                self.store[i] = (1, self.store[i][1])
            return self.ok(*lines)
        if u.startswith("AT+CMGD="):
            if self.a.refuse_delete:
                return self.send("+CMS ERROR: 500")
            i = int(u[8:])
            if i in self.store:
                del self.store[i]
                return self.ok()
            return self.send("+CMS ERROR: 321")
        if u == "AT+CSCA?":
            return self.ok('+CSCA: "+491710760000",145')
        if u.startswith("AT+CMGS="):
            self.pdu_len = int(u[8:])
            self.peer.write(b"\r\n> ")
            return None
        if u == "AT+WMBS=?":
            return self.ok("+WMBS: (0-6),(0-1)")
        if u == "AT+WMBS?":
            return self.ok("+WMBS: %d,0" % self.wmbs)
        if u.startswith("AT+WMBS="):
            self.wmbs = int(u[8:].split(",")[0])
            return self.ok()
        if u.startswith("AT^TVCARD="):
            if self.a.refuse_own:
                return self.send("ERROR")
            arg = cmd[len("AT^TVCARD="):]
            if arg == '"BAND"':
                return self.ok('^TVCARD: "BAND",%d,65535,1,3,4' % self.band)
            if arg.startswith('"BAND",'):
                self.band = int(arg[7:])
                return self.ok()
            if arg.startswith('"FW","END",'):
                self.log.write("FIRMWARE %d bytes\n" % self.firmware)
                self.version = self.a.new_version
                return self.ok()
            if arg.startswith('"FW",'):
                self.firmware += len(arg.split(",")[2].strip('"')) // 2
                return self.ok()
        return self.send("ERROR")

    def connect(self, cid):
        with self.lock:
            if cid in self.calls and self.calls[cid][1] == 2:
                self.calls[cid][1] = 0

    def ring(self, number):
        with self.lock:
            self.calls[1] = [1, 4, number]
        for _ in range(2):
            self.send("RING")
            self.send('+CLIP: "%s",129' % number)
            time.sleep(0.5)

    def new_message(self):
        i = max(self.store or [0]) + 1
        self.store[i] = (0, self.a.sms[-1])
        self.send('+CMTI: "SM",%d' % i)

    def feed(self, data):
        self.buf += data
        while True:
            if self.pdu_len is not None:
                if b"\x1a" not in self.buf:
                    return
                pdu, self.buf = self.buf.split(b"\x1a", 1)
                self.log.write("PDU %s\n" % pdu.decode("latin-1").strip())
                self.pdu_len = None
                self.ok("+CMGS: 1")
                continue
            if b"\r" not in self.buf:
                return
            line, self.buf = self.buf.split(b"\r", 1)
            line = line.strip(b"\n").decode("latin-1").strip()
            if line:
                self.command(line)

    def hang_up(self):
        """The modem is pulled: its device is gone from host.ini, as /dev/ttyUSB0 goes when a
        USB modem is, and both ends of the pty close, which hangs up the program's end."""
        path = os.path.join(self.a.root, "host.ini")
        mine = "COM2=" + os.ttyname(self.peer.slave)
        with open(path) as f:
            kept = [l for l in f if l.strip() != mine]
        with open(path + ".tmp", "w") as f:
            f.writelines(kept)
        os.replace(path + ".tmp", path)
        os.close(self.peer.master)
        os.close(self.peer.slave)
        self.log.write("hung up\n")

    def run(self):
        open(self.a.log + ".ready", "w").close()
        pulled = threading.Event()
        if self.a.hangup_after:
            threading.Thread(target=lambda: (wait_trace(self.a.trace, self.a.hangup_after, 120), pulled.set()),
                             daemon=True).start()
        if self.a.ring:
            threading.Thread(target=lambda: (wait_trace(self.a.trace, self.a.ring_after, 120),
                                             self.ring(self.a.ring)), daemon=True).start()
        if self.a.cmti_after:
            threading.Thread(target=lambda: (wait_trace(self.a.trace, self.a.cmti_after, 120),
                                             self.new_message()), daemon=True).start()
        end = time.monotonic() + self.a.seconds
        while time.monotonic() < end:
            if pulled.is_set():
                return self.hang_up()
            data = self.peer.read(0.2)
            if data is None:
                break
            if data:
                self.feed(data)
            if self.a.trace and os.path.exists(self.a.trace + ".done"):
                break
        self.log.write("closed\n")


def main():
    p = argparse.ArgumentParser()
    p.add_argument("root")
    p.add_argument("log")
    p.add_argument("--rssi", type=int, default=14)
    p.add_argument("--version", default="3.3.0")
    p.add_argument("--new-version", default="3.3.0")
    p.add_argument("--sms", action="append")
    p.add_argument("--ring")
    p.add_argument("--ring-after")
    p.add_argument("--cmti-after")
    p.add_argument("--connect-after", type=float, default=0.3)
    p.add_argument("--trace")
    p.add_argument("--seconds", type=float, default=120)
    p.add_argument("--refuse-own", action="store_true")
    p.add_argument("--hangup-after")
    p.add_argument("--wmbs", type=int, default=5)
    p.add_argument("--version-error", action="store_true")
    p.add_argument("--refuse-delete", action="store_true")
    p.add_argument("--volume", type=int, default=4)
    p.add_argument("--volume-range", default="(0-9)")
    Modem(p.parse_args()).run()


if __name__ == "__main__":
    main()
