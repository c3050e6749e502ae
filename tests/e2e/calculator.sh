#!/usr/bin/env bash
# The calculator (CALCU-LATOR) on the default image. From a page key in the 5 x 9 layout,
# 2 + 3 x 4 = shows 20 and OK puts "20 " into the message window; with SelTech 1 the
# scientific calculator has 36 keys (the second OK at the top left), the switch key brings the
# basic one with a cleared display, and a 7 x 12 page puts "=" and Cancel on one key place
# without confusion. build/apptool calc gives the documented results, and a table of random
# operations agrees with bc -l to the last digit shown.
. "$(dirname "$0")/lib.bash"
APPTOOL="$(dirname "$TOLVERN")/apptool"
[ -x "$APPTOOL" ] || fail "no apptool beside $TOLVERN"

# ---- the screen
root=$(page4_root) || exit 1
"$VOCDB" --root "$root" put page x:040000 --hex A497 --label Calc > /dev/null || fail "vocdb: the calculator key"
key() { echo $(( 5 + 88 * $2 + 43 )) $(( 146 + 91 * $1 + 44 )); }
cat > "$WORK/basic.txt" <<EOS
idle
tap 48 190
idle
tap $(key 2 2)
tap $(key 3 4)
tap $(key 2 3)
tap $(key 1 4)
tap $(key 1 1)
tap $(key 3 5)
idle
tap $(key 4 8)
idle
quit
EOS
"$TOLVERN" --root "$root" --script "$WORK/basic.txt" --trace "$WORK/basic.trace" 2>/dev/null || fail "basic: exit status $?"
grep -q '^menu drawall 1078 items 27 ' "$WORK/basic.trace" || fail "basic: $(grep '^menu drawall' "$WORK/basic.trace")"
shown=$(grep '^calc show' "$WORK/basic.trace" | tail -1)
[ "$shown" = 'calc show "20"' ] || fail "basic: the display: $shown"
last=$(grep '^editor workspace' "$WORK/basic.trace" | tail -1)
echo "$last" | grep -q ' text "20 "$' || fail "basic: the message window: $last"

# SelTech 1: the scientific calculator with 36 keys; 9, the square root, then the switch key:
# the basic calculator (27 keys would be 28 with the top-left OK) shows 0.
settings="$root/Storage Card/VOC/SETTINGS.1"
sed -i -e 's/^SelTech=[0-9]*\r$/SelTech=1\r/' -e 's/^ScientificCalc=[0-9]*\r$/ScientificCalc=1\r/' "$settings"
cat > "$WORK/sci.txt" <<EOS
idle
tap 48 190
idle
tap $(key 0 3)
tap $(key 0 8)
idle
tap 356 554
idle
quit
EOS
"$TOLVERN" --root "$root" --script "$WORK/sci.txt" --trace "$WORK/sci.trace" 2>/dev/null || fail "sci: exit status $?"
grep -q '^menu drawall 1078 items 36 ' "$WORK/sci.trace" || fail "sci: $(grep '^menu drawall' "$WORK/sci.trace")"
grep -q '^menu draw 35 0x00 ' "$WORK/sci.trace" || fail "sci: no OK key at the top left"
shows=$(grep '^calc show' "$WORK/sci.trace" | tr '\n' '|')
[ "$shows" = 'calc show "0"|calc show "9"|calc show "3"|calc show "0"|' ] || fail "sci: $shows"
grep -q '^menu drawall 1078 items 28 ' "$WORK/sci.trace" || fail "sci: the switch: $(grep '^menu drawall' "$WORK/sci.trace")"

# ---- apptool: the documented results
check() {
  local keys="$1" want="$2" got
  got=$("$APPTOOL" calc "$keys" | sed -n 's/^show "\(.*\)"$/\1/p' | tr '\n' ' ' | sed 's/ $//')
  [ "$got" = "$want" ] || fail "apptool calc '$keys': $got (want $want)"
}
check "2+3*4=" "2 2 3 5 4 20"
check "2+3==" "2 2 3 5 8"
check "200+10%=" "2 20 200 200 1 10 20 220"
check "1/3=" "1 1 3 0.333333333333"
check "2S" "2 1.414213562373"
# The last text shown only: 99.99999999999999, 123456789012345.6, 0.0000999999999999.
last_shown() { "$APPTOOL" calc "$1" | tail -1; }
[ "$(last_shown "1/100000000000000~+100=")" = 'show "100."' ] || fail "100.: $(last_shown "1/100000000000000~+100=")"
[ "$(last_shown "123456789012345+.6=")" = 'show "123456789012350."' ] || fail "123456789012350.: $(last_shown "123456789012345+.6=")"
[ "$(last_shown "1/3*.0003=")" = 'show "1.e-04"' ] || fail "1.e-04: $(last_shown "1/3*.0003=")"
check "1/0=" "1 1 0 -ERROR-"
check "1/0=+5=" "1 1 0 -ERROR- 0 5 5"
check "2~^.5=" "2 -2 -2 0. 0.5 -ERROR-"
check "1234567890123456789" "1 12 123 1234 12345 123456 1234567 12345678 123456789 1234567890 12345678901 123456789012 1234567890123 12345678901234 123456789012345"
"$APPTOOL" calc "2+?" > /dev/null 2>&1 && fail "apptool took the key '?'"

# ---- a table of random operations against bc -l
command -v bc > /dev/null || { echo "skipped: bc is not installed"; exit 0; }
python3 - "$APPTOOL" <<'PY' || exit 1
import decimal, random, subprocess, sys
tool = sys.argv[1]
rng = random.Random(48)
D = decimal.Decimal
decimal.getcontext().prec = 60

def number():
    # A typed number of at most 15 characters: whole, with a fraction, or small.
    kind = rng.randrange(3)
    if kind == 0:
        return str(rng.randrange(1, 10 ** rng.randrange(1, 12)))
    if kind == 1:
        whole = str(rng.randrange(0, 10 ** rng.randrange(1, 7)))
        frac = str(rng.randrange(0, 10 ** 6)).zfill(rng.randrange(1, 7))[:6]
        return whole + "." + frac
    return "0.000" + str(rng.randrange(1, 10 ** 5))

def bc(expr):
    out = subprocess.run(["bc", "-l"], input="scale=60\n" + expr + "\n", capture_output=True, text=True, check=True)
    return D(out.stdout.replace("\\\n", "").strip())

def last_digit_place(shown):
    # The value of one unit in the last digit the display keeps: the characters after the sign
    # slot up to position 14 (a digit cut away before the point shows as 0 and is no digit kept).
    text = shown if shown.startswith("-") else " " + shown
    mantissa, _, exponent = text.partition("e")
    scale = int(exponent) if exponent else 0
    point = mantissa.index(".") if "." in mantissa else len(mantissa)
    kept = min(len(mantissa) - 1, 14)
    if kept == point:
        kept -= 1
    places = kept - point if kept > point else kept - point + 1
    return D(1).scaleb(-places + scale)

cases, faults = 0, []
for _ in range(120):
    a, b = number(), number()
    # The double's own limit: a typed decimal is stored to about 1e-16 of its value, and e^x
    # multiplies that by x.
    relative = D("4e-16")
    op = rng.choice("+-*/^SlesX")
    if op in "+-*/":
        keys, expr = f"{a}{op}{b}=", f"{a}{op}{b}"
    elif op == "^":
        b = str(rng.randrange(0, 8))
        keys, expr = f"{a}^{b}=", f"{a}^{b}"
    elif op == "S":
        keys, expr = f"{a}S", f"sqrt({a})"
    elif op == "l":
        keys, expr = f"{a}l", f"l({a})"
    elif op == "e":
        a = str(rng.randrange(0, 60)) + "." + str(rng.randrange(0, 1000))
        keys, expr = f"{a}e", f"e({a})"
        relative *= max(1, D(a))
    elif op == "s":
        keys, expr = f"{a}s", f"s({a})"
    else:
        keys, expr = f"{a}X", f"1/({a})"
    lines = subprocess.run([tool, "calc", keys], capture_output=True, text=True, check=True).stdout.splitlines()
    shown = lines[-1][len('show "'):-1]
    want = bc(expr)
    cases += 1
    if shown == "-ERROR-":
        faults.append(f"{keys}: -ERROR- (bc {want})")
        continue
    got = D(shown.rstrip(".") if "e" not in shown else shown.replace(".e", "e"))
    # Rounded half up at the last digit shown: within half a unit of it.
    if abs(got - want) > last_digit_place(shown) * D("0.5") + abs(want) * relative:
        faults.append(f"{keys}: shown {shown}, bc {want}")
if faults:
    print("FAIL: %d of %d differ from bc -l:\n  %s" % (len(faults), cases, "\n  ".join(faults)), file=sys.stderr)
    sys.exit(1)
print(f"{cases} operations agree with bc -l")
PY
exit 0
