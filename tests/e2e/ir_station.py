#!/usr/bin/env python3
"""An infrared receiver station at the other end of the device's "COM3:" (its pseudo-terminal).

    ir_station.py ROOT OUT [options]

Makes OUT.ready, waits for ROOT/COM3.pty and reads what the device sends until the device
closes its side (or --limit seconds pass). The data it takes is written to OUT; OUT.log gets one
line per event:

    FRAME SEQ LEN        a data frame taken (its check bytes verified)
    REPEAT SEQ           a data frame sent again: acknowledged, its data not taken twice
    BADCHECK HEX         a frame whose check bytes do not verify
    BUSY / RESUME        the station sent 249 / 250
    ACK TYPE SEQ         the device acknowledged our control frame
    SILENT / AWAKE       the station stopped / started answering
    PLAIN N              --plain: N bytes arrived unframed

Frames: 00 DEST SRC FF SEQ N DATA C1 C2 (data) and 00 B1 B2 TYPE SEQ C1 C2 (control); every
data frame is acknowledged with 00 SRC DEST FE SEQ C1 C2 (the station's own sequence number,
advanced after every frame it sends).

Options:
    --busy-at N        answer the Nth data frame with busy (249) instead of taking it, and send
                       resume (250) --resume-after seconds later
    --resume-after S   (default 1.0)
    --silent-at N      from the Nth data frame on, answer nothing for --silent-for seconds
    --silent-for S     (default 4.0)
    --plain            no frames: take the bytes as they come
    --limit S          (default 90)
"""
import argparse
import os
import select
import sys
import termios
import time
import tty


def checks(body):
    s1 = s2 = 0
    for b in body:
        s1 = (s1 + b) % 255
        s2 = (s2 + s1) % 255
    c1 = 255 - (s1 + s2) % 255
    c2 = 255 - (s1 + c1) % 255
    return bytes([c1, c2])


def sums_zero(frame):
    s1 = s2 = 0
    for b in frame:
        s1 = (s1 + b) % 255
        s2 = (s2 + s1) % 255
    return s1 == 0 and s2 == 0


class Station:
    def __init__(self, a, fd):
        self.a = a
        self.fd = fd
        self.log = open(a.out + ".log", "w", buffering=1)
        self.data = bytearray()
        self.buf = bytearray()
        self.seq = 0
        self.last_seq = None
        self.frames = 0
        self.silent_until = None
        self.resume_at = None
        self.peer = (0x80, 0x10)

    def send_control(self, b1, b2, kind):
        body = bytes([0, b1, b2, kind, self.seq])
        time.sleep(0.03)   # the device turns its line around first
        os.write(self.fd, body + checks(body))
        self.seq = (self.seq + 1) % 256

    def feed(self, data):
        if self.a.plain:
            self.data += data
            self.log.write("PLAIN %d\n" % len(data))
            return
        self.buf += data
        while self.buf:
            if self.buf[0] != 0:
                del self.buf[0]   # noise between frames
                continue
            if len(self.buf) < 5:
                return
            kind = self.buf[3]
            if kind == 0xFF:
                if len(self.buf) < 6:
                    return
                n = self.buf[5]
                if n < 1 or n > 32:
                    self.log.write("BADLENGTH %d\n" % n)
                    del self.buf[0]
                    continue
                size = n + 8
            else:
                size = 7
            if len(self.buf) < size:
                return
            frame = bytes(self.buf[:size])
            del self.buf[:size]
            self.handle(frame)

    def handle(self, frame):
        if not sums_zero(frame):
            self.log.write("BADCHECK %s\n" % frame.hex().upper())
            return
        now = time.monotonic()
        if self.silent_until and now < self.silent_until:
            return
        kind, seq = frame[3], frame[4]
        if kind != 0xFF:
            self.log.write("ACK %d %d\n" % (kind, seq) if kind == 0xFE else "CONTROL %d %d\n" % (kind, seq))
            return
        self.frames += 1
        if self.a.silent_at and self.frames == self.a.silent_at and self.silent_until is None:
            self.silent_until = now + self.a.silent_for
            self.log.write("SILENT\n")
            return
        if self.a.busy_at and self.frames == self.a.busy_at and self.resume_at is None:
            self.log.write("BUSY\n")
            self.peer = (frame[2], frame[1])
            self.send_control(frame[2], frame[1], 249)
            self.resume_at = now + self.a.resume_after
            return
        if seq == self.last_seq:
            self.log.write("REPEAT %d\n" % seq)
        else:
            n = frame[5]
            self.data += frame[6:6 + n]
            self.last_seq = seq
            self.log.write("FRAME %d %d\n" % (seq, n))
        self.send_control(frame[2], frame[1], 0xFE)

    def tick(self):
        now = time.monotonic()
        if self.resume_at is not None and now >= self.resume_at:
            self.resume_at = float("inf")
            self.log.write("RESUME\n")
            self.send_control(self.peer[0], self.peer[1], 250)
        if self.silent_until and now >= self.silent_until:
            self.silent_until = 0.0   # over: answering again
            self.log.write("AWAKE\n")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("root")
    ap.add_argument("out")
    ap.add_argument("--busy-at", type=int, default=0)
    ap.add_argument("--resume-after", type=float, default=1.0)
    ap.add_argument("--silent-at", type=int, default=0)
    ap.add_argument("--silent-for", type=float, default=4.0)
    ap.add_argument("--plain", action="store_true")
    ap.add_argument("--limit", type=float, default=90.0)
    a = ap.parse_args()

    start = time.monotonic()
    open(a.out + ".ready", "w").close()
    pty_file = os.path.join(a.root, "COM3.pty")
    while not os.path.exists(pty_file):
        if time.monotonic() - start > a.limit:
            sys.exit("station: no COM3.pty")
        time.sleep(0.01)
    path = open(pty_file).read().strip()
    fd = os.open(path, os.O_RDWR | os.O_NOCTTY)
    tty.setraw(fd)
    attrs = termios.tcgetattr(fd)
    attrs[0] &= ~(termios.IXON | termios.IXOFF)
    termios.tcsetattr(fd, termios.TCSANOW, attrs)

    st = Station(a, fd)
    last = time.monotonic()
    while time.monotonic() - start < a.limit:
        r, _, _ = select.select([fd], [], [], 0.02)
        now = time.monotonic()
        if r:
            try:
                data = os.read(fd, 4096)
            except OSError:
                break
            if not data:
                break
            st.feed(data)
            last = now
        st.tick()
        if not os.path.exists(pty_file) and now - last > 0.5:
            break
    with open(a.out, "wb") as f:
        f.write(st.data)


if __name__ == "__main__":
    main()
