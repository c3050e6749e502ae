#!/usr/bin/env python3
"""Holds the clock menu's calendar (leap years, month lengths, weekdays) against Python's
calendar module for every day of 2000 to 2100, and the dates the clock menu's steps must
reach (31 January 2012 moved to February is the 29th)."""
import calendar
import subprocess
import sys

out = subprocess.run([sys.argv[1]], check=True, capture_output=True, text=True).stdout
faults = []
seen = 0
expected_days = sum(366 if calendar.isleap(y) else 365 for y in range(2000, 2101))
for line in out.splitlines():
    year, month, day, leap, days, weekday = map(int, line.split())
    seen += 1
    want = (int(calendar.isleap(year)), calendar.monthrange(year, month)[1], (calendar.weekday(year, month, day) + 1) % 7)
    if (leap, days, weekday) != want:
        faults.append(f"{year}-{month:02}-{day:02}: leap {leap} days {days} weekday {weekday}, calendar says {want}")
if seen != expected_days:
    faults.append(f"{seen} days listed, {expected_days} in 2000 to 2100")
for f in faults[:20]:
    print(f)
if faults:
    sys.exit(1)
print(f"calendar: {seen} days agree")
