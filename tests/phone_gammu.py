#!/usr/bin/env python3
"""The phone's PDUs held to python3-gammu's decoder: SUBMIT PDUs from build/phonetool decode to
the same number and text, and DELIVER PDUs built here from 3GPP TS 23.040 (plain, concatenated,
UCS2) give gammu's text, UCS2 refused.

    phone_gammu.py BUILD_DIR

Exits 77 (skipped) when python3-gammu is not installed."""
import os
import subprocess
import sys

try:
    import gammu
except ImportError:
    # Debian installs the module for the system's python3; another python3 may come first.
    if os.path.exists("/usr/bin/python3") and sys.executable != "/usr/bin/python3" and not os.environ.get("PHONE_GAMMU_REEXEC"):
        os.environ["PHONE_GAMMU_REEXEC"] = "1"
        os.execv("/usr/bin/python3", ["/usr/bin/python3"] + sys.argv)
    print("skipped: python3-gammu is not installed (scripts/setup.sh installs it)")
    sys.exit(77)

TOOL = os.path.join(sys.argv[1], "phonetool")
failures = []


def tool(*args):
    r = subprocess.run([TOOL, *args], capture_output=True, text=True)
    return r.returncode, r.stdout.splitlines()


def check(what, got, want):
    if got != want:
        failures.append(f"{what}: got {got!r}, want {want!r}")


def gammu_text(d):
    # gammu's Text holds as many characters as the message has septets; an escape pair's
    # second septet leaves NULs (and what follows them) at the end.
    return d["Text"].split("\x00")[0]


def pack(septets, fill=0):
    bits = fill + 7 * len(septets)
    out = bytearray((bits + 7) // 8)
    for i, s in enumerate(septets):
        b = fill + 7 * i
        v = s << (b % 8)
        out[b // 8] |= v & 0xFF
        if v > 0xFF:
            out[b // 8 + 1] |= v >> 8
    return bytes(out)


# SUBMIT: number, text, the address the PDU must carry, the text gammu must read.
long_text = "".join(chr(ord("a") + i % 26) for i in range(160))
for number, text, address, want in [
    ("12345", "Hello", "05812143F5", "Hello"),
    ("12345", "Hello [x] {ok} \\ ~ | ^ \u00e4\u00f6\u00fc \u00a3 @ end", "05812143F5",
     "Hello [x] {ok} \\ ~ | ^ \u00e4\u00f6\u00fc \u00a3 @ end"),
    ("5551234", long_text, "0781551532F4", long_text[:150]),
    ("+4915112345678", "Hi there", "0D91945111325476F8", "Hi there"),
]:
    rc, out = tool("pdu", "submit", number, text)
    check(f"submit {number} {text[:20]!r} exit", rc, 0)
    if rc != 0:
        continue
    pdu = out[0]
    check(f"submit {number} address", pdu[6:6 + len(address)], address)
    d = gammu.DecodePDU(bytes.fromhex(pdu), True)
    check(f"submit {number} gammu number", d["Number"], number)
    check(f"submit {number} gammu text", gammu_text(d), want)
    check(f"submit {number} length", out[1], f"length {len(pdu) // 2 - 1}")

SMSC = "07911326040000F0"
SENDER = "0B911346610089F6"
STAMP = "20806291731408"


def deliver(first, dcs, ud):
    return SMSC + first + SENDER + "00" + dcs + STAMP + ud


hello = "How are you? [ok] \u00e4"
rc, out = tool("gsm", "encode", hello)
septets = [int(x, 16) for x in out[0].split()]
plain = deliver("04", "00", "%02X" % len(septets) + pack(septets).hex().upper())
udh = bytes([5, 0, 3, 0x2A, 2, 1])
part = [ord(c) for c in "Part one of two"]
concatenated = deliver("44", "00", "%02X" % (7 + len(part)) + (udh + pack(part, 1)).hex().upper())
ucs2_body = "Gr\u00fc\u00dfe".encode("utf-16-be")
ucs2 = deliver("04", "08", "%02X" % len(ucs2_body) + ucs2_body.hex().upper())
ucs2_group4 = deliver("04", "48", "%02X" % len(ucs2_body) + ucs2_body.hex().upper())

for name, pdu in [("plain", plain), ("concatenated", concatenated)]:
    d = gammu.DecodePDU(bytes.fromhex(pdu))
    rc, out = tool("pdu", "deliver", pdu)
    check(f"deliver {name} exit", rc, 0)
    check(f"deliver {name} number", out[0] if out else "", "number " + d["Number"])
    want = gammu_text(d).replace("\\", "\\\\").replace('"', '\\"')
    check(f"deliver {name} text", out[2] if len(out) > 2 else "", f'text "{want}"')
    check(f"deliver {name} stamp", out[1] if len(out) > 1 else "", "stamp 02082619374180")

for name, pdu in [("UCS2", ucs2), ("UCS2 in group 4", ucs2_group4)]:
    d = gammu.DecodePDU(bytes.fromhex(pdu))
    check(f"gammu reads the {name} message", gammu_text(d), "Gr\u00fc\u00dfe")
    rc, out = tool("pdu", "deliver", pdu)
    check(f"deliver {name} refused", (rc, out), (1, ["refused: not 7-bit text: UCS2 text"]))

for f in failures:
    print(f)
print(f"{len(failures)} faults")
sys.exit(1 if failures else 0)
