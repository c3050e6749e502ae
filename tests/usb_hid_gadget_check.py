#!/usr/bin/env python3
"""scripts/usb-hid-gadget.sh without root (--dry-run): the gadget it would make, and its two
report descriptors read by a small HID 1.11 item parser. The reports they describe are then
used to read the bytes build/hidtool says the device writes: a shifted "A" must come out as
Left Shift with the usage of "a", a click and a move as the buttons and signed X and Y.

Usage: usb_hid_gadget_check.py SOURCE_DIR BUILD_DIR
"""
import os
import subprocess
import sys
import tempfile


def parse(desc):
    """Main items of a report descriptor: (kind, fields) where fields are dicts with the
    report's bit offset, size, count, flags, usage page, usages or usage range, logical range;
    plus the top-level (usage page, usage) and whether the collections close."""
    fields = {"input": [], "output": []}
    offset = {"input": 0, "output": 0}
    glob = {"page": 0, "lmin": 0, "lmax": 0, "size": 0, "count": 0}
    local = {"usages": [], "umin": None, "umax": None}
    depth = 0
    top = None
    i = 0
    while i < len(desc):
        prefix = desc[i]
        size = [0, 1, 2, 4][prefix & 3]
        data = desc[i + 1:i + 1 + size]
        if len(data) != size:
            raise ValueError("cut item at byte %d" % i)
        i += 1 + size
        uval = int.from_bytes(data, "little") if data else 0
        sval = int.from_bytes(data, "little", signed=True) if data else 0
        kind, tag = (prefix >> 2) & 3, prefix >> 4
        if kind == 1:   # global
            key = {0: "page", 1: "lmin", 2: "lmax", 7: "size", 9: "count"}.get(tag)
            if key is None:
                raise ValueError("unexpected global item 0x%02x" % prefix)
            glob[key] = sval if key in ("lmin", "lmax") else uval
        elif kind == 2:   # local
            if tag == 0:
                local["usages"].append(uval)
                if depth == 0 and top is None:
                    top = (glob["page"], uval)
            elif tag == 1:
                local["umin"] = uval
            elif tag == 2:
                local["umax"] = uval
        elif kind == 0:   # main
            if tag in (8, 9):   # input, output
                name = "input" if tag == 8 else "output"
                fields[name].append({
                    "offset": offset[name], "size": glob["size"], "count": glob["count"], "flags": uval,
                    "page": glob["page"], "usages": list(local["usages"]), "umin": local["umin"],
                    "umax": local["umax"], "lmin": glob["lmin"], "lmax": glob["lmax"]})
                offset[name] += glob["size"] * glob["count"]
            elif tag == 10:
                depth += 1
            elif tag == 12:
                depth -= 1
            local = {"usages": [], "umin": None, "umax": None}
        else:
            raise ValueError("reserved item 0x%02x" % prefix)
    return top, fields, offset, depth


def bits(report, offset, size, signed):
    value = int.from_bytes(report, "little") >> offset & ((1 << size) - 1)
    if signed and value >> (size - 1):
        value -= 1 << size
    return value


def read(fields, report):
    """{(page, usage): value} of the variable fields and [(page, usage)] of the array fields."""
    values, pressed = {}, []
    for f in fields:
        if f["flags"] & 1:   # constant
            continue
        for n in range(f["count"]):
            v = bits(report, f["offset"] + n * f["size"], f["size"], f["lmin"] < 0)
            if f["flags"] & 2:   # variable
                usage = f["usages"][n] if f["usages"] else f["umin"] + n
                values[(f["page"], usage)] = v
            elif v:
                pressed.append((f["page"], v))
    return values, pressed


def main():
    src, build = sys.argv[1], sys.argv[2]
    faults = []
    with tempfile.TemporaryDirectory() as root:
        ini = os.path.join(root, "host.ini")
        with open(ini, "w") as f:
            f.write("COM1=/dev/ttyUSB0\n")
        out = subprocess.run(["bash", os.path.join(src, "scripts", "usb-hid-gadget.sh"), "--root", root, "--dry-run"],
                             check=True, capture_output=True, text=True).stdout
        if open(ini).read() != "COM1=/dev/ttyUSB0\n":
            faults.append("--dry-run changed host.ini")
    writes, descs = {}, {}
    for line in out.splitlines():
        parts = line.split(" ", 2)
        if parts[0] == "write" and len(parts) == 3:
            path, value = parts[1], parts[2]
            if value.startswith("bytes "):
                descs[path.split("/")[-2]] = bytes(int(b, 16) for b in value.split()[1:])
            else:
                writes[path.split("usb_gadget/tolvern/", 1)[-1]] = value
    for name, want in [("functions/hid.keyboard/protocol", "1"), ("functions/hid.keyboard/subclass", "1"),
                       ("functions/hid.keyboard/report_length", "8"), ("functions/hid.mouse/protocol", "2"),
                       ("functions/hid.mouse/subclass", "1"), ("functions/hid.mouse/report_length", "3")]:
        if writes.get(name) != want:
            faults.append("%s: %r, not %s" % (name, writes.get(name), want))
    if "host.ini %s HIDKBD=/dev/hidg0" % ini not in out or "host.ini %s HIDMOUSE=/dev/hidg1" % ini not in out:
        faults.append("host.ini lines missing: " + out[-200:])

    ktop, kf, kbits, kdepth = parse(descs["hid.keyboard"])
    mtop, mf, mbits, mdepth = parse(descs["hid.mouse"])
    if ktop != (1, 6) or mtop != (1, 2):
        faults.append("top-level usages %s %s, not keyboard (1, 6) and mouse (1, 2)" % (ktop, mtop))
    if kdepth or mdepth:
        faults.append("collections left open")
    if kbits["input"] != 64 or kbits["output"] != 8 or mbits["input"] != 24:
        faults.append("report sizes: keyboard %d in %d out, mouse %d in (bits)" % (kbits["input"], kbits["output"], mbits["input"]))
    array = [f for f in kf["input"] if not f["flags"] & 3]
    if not array or array[0]["count"] != 6 or array[0]["lmax"] < 0x65:
        faults.append("the keyboard's key array is not six usages up to 0x65")
    xy = [f for f in mf["input"] if f["page"] == 1]
    if not xy or xy[0]["lmin"] != -127 or xy[0]["lmax"] != 127 or not xy[0]["flags"] & 4:
        faults.append("mouse X and Y are not relative -127 to 127")

    # The device's reports read through the descriptors.
    hidtool = os.path.join(build, "hidtool")

    def reports(text, kind):
        lines = subprocess.run([hidtool, "send", "--boot", text], check=True, capture_output=True, text=True).stdout
        return [bytes(int(b, 16) for b in l.split()[1:]) for l in lines.splitlines() if l.startswith(kind + " ")]

    shifted = [read(kf["input"], r) for r in reports("A", "kbd")]
    if not any(v.get((7, 0xE1)) == 1 and (7, 0x04) in p for v, p in shifted):
        faults.append("no report of Left Shift with the a key: %s" % shifted)
    moved = [read(mf["input"], r)[0] for r in reports("\\e,moulock,right.\\e,move,-5,7.", "mouse")]
    want = {(9, 1): 0, (9, 2): 1, (9, 3): 0, (1, 0x30): -5, (1, 0x31): 7}
    if moved[-1:] != [want]:
        faults.append("the move read as %s, not %s" % (moved[-1:], want))

    for f in faults:
        print(f)
    if faults:
        return 1
    print("gadget: boot keyboard and mouse descriptors describe the device's reports")
    return 0


if __name__ == "__main__":
    sys.exit(main())
