#!/usr/bin/env bash
# build/apptool reminders: the seconds-since-2000 arithmetic of the reminders agrees with
# Python's datetime over 2000 to 2064 (random dates and times, snoozed times at any second,
# month ends, leap days and the range's ends), and the tool shows what an examination does:
# firing, moving a done daily reminder on, deleting an old one-time one and the wake alarm.
. "$(dirname "$0")/lib.bash"
APPTOOL="$(dirname "$TOLVERN")/apptool"
[ -x "$APPTOOL" ] || fail "no apptool beside $TOLVERN"

# ---- ss2k against datetime: files of 100 reminders with their times, each read at a time
python3 - "$APPTOOL" "$WORK" <<'PY' || fail "ss2k does not agree with Python's datetime"
import datetime, random, re, subprocess, sys
tool, work = sys.argv[1], sys.argv[2]
EPOCH = datetime.datetime(2000, 1, 1)
LAST = datetime.datetime(2064, 12, 31, 23, 59, 59)
rng = random.Random(2064)

def ss2k(d):
    return (d - EPOCH) // datetime.timedelta(seconds=1)

def shown(d):
    return d.strftime("%Y-%m-%d %H:%M:%S ") + ["Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"][d.weekday()]

def random_time():
    return EPOCH + datetime.timedelta(seconds=rng.randrange(ss2k(LAST) + 1))

# Minutes a reminder can hold (seconds 0), with the edges of months, leap days and the range.
edges = [datetime.datetime(2000, 1, 1), datetime.datetime(2000, 2, 29, 23, 59), datetime.datetime(2000, 3, 1),
         datetime.datetime(2000, 12, 31, 23, 59), datetime.datetime(2001, 1, 1), datetime.datetime(2004, 2, 29, 12),
         datetime.datetime(2038, 1, 19, 3, 14), datetime.datetime(2060, 2, 29, 1, 1),
         datetime.datetime(2064, 12, 31, 23, 59), datetime.datetime(2063, 12, 31, 0, 0)]
edges += [datetime.datetime(y, m, 1) - datetime.timedelta(minutes=1) for y in (2001, 2024, 2064) for m in range(2, 13)]
failures = []
checked = 0
for round_ in range(25):
    records = []   # (id, due datetime, snoozed)
    lines = []
    for i in range(100):
        rid = round_ * 100 + i
        if round_ == 0 and i < len(edges):
            when = edges[i]
        else:
            when = random_time().replace(second=0)
        snoozed = i % 5 == 4
        lines += ["[Reminder %d]" % (i + 1), "Id=%d" % rid, "Month=%d" % when.month, "Day=%d" % when.day,
                  "Year=%d" % when.year, "DayOfWeek=1", "Hour=%d" % when.hour, "Minute=%d" % when.minute,
                  "RepeatType=0", "RepeatInterval=1", "Sound=0"]
        if snoozed:
            due = random_time()
            lines += ["State=1", "NextAlarmTime=%d" % ss2k(due)]
        else:
            due = when
            lines += ["State=0", "NextAlarmTime=0"]
        lines.append("Text=r%d" % rid)
        records.append((rid, due))
    path = "%s/r%d.ini" % (work, round_)
    with open(path, "w", newline="") as f:
        f.write("\r\n".join(lines) + "\r\n")
    at = LAST if round_ == 1 else EPOCH if round_ == 2 else random_time()
    out = subprocess.run([tool, "reminders", path, "--at", at.strftime("%Y-%m-%d %H:%M:%S")],
                         capture_output=True, text=True, check=True).stdout.splitlines()
    want_at = "at %s ss2k %d" % (shown(at), ss2k(at))
    if out[0] != want_at:
        failures.append("%s, want %s" % (out[0], want_at))
    got = [l for l in out if l.startswith("reminder ")]
    if len(got) != len(records):
        failures.append("%s: %d reminders read, want %d" % (path, len(got), len(records)))
    for line, (rid, due) in zip(got, records):
        want = "reminder %d due %s ss2k %d " % (rid, shown(due), ss2k(due))
        if not line.startswith(want):
            failures.append("%s, want %s" % (line, want))
        checked += 1
    # What comes due at or before the time fires; the alarm is for the first after it.
    fired = sorted(int(l.split()[1]) for l in out if l.startswith("fire "))
    want_fired = sorted(rid for rid, due in records if ss2k(due) <= ss2k(at))
    if fired != want_fired:
        failures.append("%s at %s: fired %s, want %s" % (path, at, fired, want_fired))
    ahead = [ss2k(due) - ss2k(at) for rid, due in records if ss2k(due) > ss2k(at)]
    want_alarm = "alarm %d" % (max(min(ahead), 20) - 8) if ahead else "alarm off"
    if out[-1] != want_alarm:
        failures.append("%s at %s: %s, want %s" % (path, at, out[-1], want_alarm))
for f in failures[:20]:
    print(f, file=sys.stderr)
print("checked %d due times" % checked, file=sys.stderr)
sys.exit(1 if failures else 0)
PY

# ---- examinations: the tool's lines for the moments a device meets
reminder() {   # N ID Y M D H MI REPEAT STATE [NEXT]
  printf '[Reminder %s]\r\nId=%s\r\nYear=%s\r\nMonth=%s\r\nDay=%s\r\nHour=%s\r\nMinute=%s\r\n' "$1" "$2" "$3" "$4" "$5" "$6" "$7"
  printf 'RepeatType=%s\r\nRepeatInterval=1\r\nSound=1\r\nState=%s\r\nNextAlarmTime=%s\r\nText=R%s\r\n' "$8" "$9" "${10:-0}" "$2"
}
examine() {   # FILE TIME -> the lines after the reminders' own
  "$APPTOOL" reminders "$1" --at "$2" | grep -v '^at \|^reminder ' | tr '\n' ';'
}
reminder 1 11 2024 3 1 8 0 2 0 > "$WORK/daily.ini"
reminder 1 11 2024 3 1 8 0 2 2 > "$WORK/daily_done.ini"
reminder 1 12 2024 2 29 1 0 2 2 > "$WORK/night_done.ini"
{ reminder 1 21 2024 2 1 9 0 0 2; reminder 2 22 2024 2 2 9 0 0 2; reminder 3 23 2024 3 9 9 0 0 0; } > "$WORK/old.ini"
reminder 1 31 2024 3 1 10 0 0 1 763294230 > "$WORK/snoozed.ini"
cases=(
  "daily.ini|2024-03-01 07:59:00|alarm 52;"
  "daily.ini|2024-03-01 07:59:55|alarm 12;"
  "daily.ini|2024-03-01 08:00:00|fire 11;alarm off;"
  "daily_done.ini|2024-03-02 01:59:59|alarm 21593;"
  "daily_done.ini|2024-03-02 02:01:00|advance 11 to 2024-03-02 08:00:00 Sat state 0;alarm 21532;"
  "night_done.ini|2024-03-01 01:00:00|advance 12 to 2024-03-01 01:00:00 Fri state 2;alarm 86392;"
  "night_done.ini|2024-03-01 00:59:59|advance 12 to 2024-03-01 01:00:00 Fri state 0;alarm 12;"
  "old.ini|2024-03-09 09:00:01|delete 21;alarm off;"
  "old.ini|2024-03-09 08:59:00|delete 21;alarm 52;"
  "snoozed.ini|2024-03-09 10:10:29|alarm 12;"
  "snoozed.ini|2024-03-09 10:10:30|fire 31;alarm off;"
)
for c in "${cases[@]}"; do
  IFS='|' read -r file at want <<< "$c"
  got=$(examine "$WORK/$file" "$at")
  [ "$got" = "$want" ] || fail "$file at $at: $got (want $want)"
done

# ---- refusals: a clear message and status 2, nothing printed
for at in "2024-02-30 10:00:00" "1999-12-31 23:59:59" "2065-01-01 00:00:00" "2024-03-01 24:00:00" "2024-03-01" "2024-03-01 10:00:00x"; do
  "$APPTOOL" reminders "$WORK/daily.ini" --at "$at" > "$WORK/out" 2> "$WORK/err"
  [ $? -eq 2 ] || fail "--at \"$at\" was taken"
  [ -s "$WORK/out" ] && fail "--at \"$at\" printed $(cat "$WORK/out")"
  grep -q 'not a time' "$WORK/err" || fail "--at \"$at\": $(cat "$WORK/err")"
done
"$APPTOOL" reminders "$WORK/none.ini" --at "2024-03-01 10:00:00" > /dev/null 2>&1 && fail "a missing file was read"

# ---- apptool notebooks: the chooser's list, sorted without regard to case, 14 names a page
nb="$WORK/nbroot/Storage Card/Notebooks/2"
mkdir -p "$nb/Info"
for n in $(seq -w 1 15); do : > "$nb/note $n.txt"; done
: > "$nb/apple.txt"; : > "$nb/Zebra.txt"; : > "$nb/skip.tmp"; : > "$nb/$(printf 'x%.0s' $(seq 31)).txt"
got=$("$APPTOOL" notebooks "$WORK/nbroot" 2 | tr '\n' ';')
want="page 1;apple;$(for n in $(seq -w 1 13); do printf 'note %s;' "$n"; done)page 2;note 14;note 15;Zebra;"
[ "$got" = "$want" ] || fail "notebooks: $got (want $want)"
[ -z "$("$APPTOOL" notebooks "$WORK/nbroot" 3)" ] || fail "an area without notebooks listed some"
"$APPTOOL" notebooks "$WORK/nbroot" 7 > /dev/null 2>&1 && fail "area 7 was taken"
echo "reminder_times: ok"
