#!/usr/bin/env bash
# The screens of scenes, scene pictures, files and notebooks, each reached from the start screen
# of a fresh device of the default image the way a person reaches it: the Tools button (F9 twice)
# for the toolbox, taps on its keys and on the items of each menu (found by their captions in
# the "menu draw" trace), a key's context menu, names typed into text entries. Each path ends on
# its menu table (the "menu run FILE NAME" trace line) and a screenshot of it, whose texts must
# all be readable (readable.py). A path marked "usb" runs with pictures and a file on a USB disk.
#
# Steps of a path, separated by " / ":
#   F9                   the Tools button
#   toolbox FUNCTION [F] the toolbox key of FUNCTION (of toolbox file F, toolbox.tsv's letters)
#   item TEXT            the item of the running menu whose caption starts with TEXT
#   key ROW COLUMN       the key place ROW COLUMN of the 5 x 9 grid (a page key, a list's cell)
#   setup ROW COLUMN     the key context menu of the key at ROW COLUMN, its Setup
#   type TEXT            TEXT typed into the text entry, then Return ("type" alone: Return)
# REACH_KEEP=DIR keeps each path's trace and screenshot in DIR/NAME.
. "$(dirname "$0")/lib.bash"
here="$(cd "$(dirname "$0")" && pwd)"

# "NAME|usb or -|FILE TABLE|path".
cases=(
  "scene-settings|-|pagescene.cpp kSceneSettingsMenu|F9 / F9 / toolbox MODIFY-PAGE / item Core / key 1 1 / item Change Scene"
  "scene-pictures|-|pagescene.cpp kScenePictureMenu|F9 / F9 / toolbox MODIFY-PAGE / item Core / key 1 1 / item Change Scene / item Choose Scene"
  "scene-import|usb|vscene_import.cpp kSceneOptionsMenu|F9 / F9 / toolbox MODIFY-PAGE / item Core / key 1 1 / item Change Scene / item Import Scenes / item Select All / item OK"
  "simple-scene|-|pagescene.cpp kScenePictureForm|F9 / F9 / toolbox SIMPLE-TOOLBOX / toolbox PAGE-MENU S / item Core / setup 1 1 / item OK / item FOOD / key 0 0 / type / item Change Scene"
  "simple-size|-|pagescene.cpp kSceneSizeForm|F9 / F9 / toolbox SIMPLE-TOOLBOX / toolbox PAGE-MENU S / item Core / setup 1 1 / item OK / item FOOD / key 0 0 / type / item Change Scene / item Choose Scene / key 0 0 / item OK / item OK"
  "file-options|usb|filebrws.cpp kAdvancedMenu|F9 / F9 / toolbox FILE-ORGANIZER / item Copy File / item Advanced"
  "notebook-chooser|-|notebook_menu.cpp kNotebookChooserMenu|F9 / F9 / toolbox NOTEBOOK-MENU / item New Notebook / type Shopping / toolbox NOTEBOOK-MENU / item Open Notebook"
)

export TOLVERN_TRACE_TEXT=1
for c in "${cases[@]}"; do
  IFS='|' read -r name media table path <<< "$c"
  root=$(new_root "$name")
  if [ "$media" = usb ]; then
    mkdir -p "$root/USB Storage"
    convert -size 120x90 gradient:green-yellow "BMP3:$root/USB Storage/lawn.bmp" || fail "$name: making the picture"
  fi
  out="${REACH_KEEP:-$WORK}/$name"
  mkdir -p "$out"
  python3 - "$TOLVERN" "$root" "$out" "$here" "$table" "$path" <<'PY' || fail "$name: $(cat "$out/why" 2>/dev/null)"
import os, re, sys
exe, root, work, here, table, path = sys.argv[1:]
sys.path.insert(0, here)
sys.path.insert(0, os.path.join(here, "..", "monkey"))
import menu_audit, monkey, readable

MENU_DRAW = re.compile(r'^menu draw -?\d+ 0x[0-9A-F]+ (-?\d+) (-?\d+) (\d+)x(\d+) face .*? "((?:[^"\\]|\\.)*)" ')
TOOLBOX = os.path.join(here, "..", "..", "data", "vocab", "toolbox.tsv")


def why(text):
    open(os.path.join(work, "why"), "w").write(text + "\n")
    sys.exit(1)


def grid(row, col):
    return 5 + int(col) * 88 + 40, 146 + int(row) * 91 + 41


def toolbox_key(function, letter="T"):
    for ln in open(TOOLBOX, encoding="utf-8"):
        f = ln.rstrip("\n").split("\t")
        if not ln.startswith("#") and len(f) == 4 and f[2] == function and letter in f[3]:
            return grid(f[0], f[1])
    why("no toolbox key %s in file %s" % (function, letter))


prog = monkey.Program(exe, root, work, 0)
lines = []


def send(cmd):
    prog.send(cmd)
    lines.extend(prog.check_trace())


def step_lines(cmd):
    """Sends a command and an idle; the trace lines both wrote."""
    start = len(lines)
    send(cmd)
    send("idle")
    return lines[start:]


try:
    send("idle")
    since = 0          # the trace lines of the screen the next step acts on start here
    done = []
    for step in path.split(" / "):
        word, _, rest = step.partition(" ")
        if word == "F9":
            cmds = ["key F9"]
        elif word == "toolbox":
            cmds = ["tap %d %d" % toolbox_key(*rest.split())]
        elif word == "key":
            cmds = ["tap %d %d" % grid(*rest.split())]
        elif word == "setup":
            # The key context menu's Setup (0x8019), chosen as it opens.
            cmds = ["popup 0x8019", "rtap %d %d" % grid(*rest.split())]
        elif word == "type":
            cmds = (["type " + rest] if rest else []) + ["key Return"]
        elif word == "item":
            # The running menu's items: drawn since it was last drawn whole.
            first = max([i for i, ln in enumerate(lines) if ln.startswith(("menu drawall", "menu open"))] or [0])
            hit = None
            for ln in lines[first:]:
                m = MENU_DRAW.match(ln)
                if m and menu_audit.unescape(m.group(5)).replace("\n", " ").startswith(rest):
                    x, y, w, h = map(int, m.groups()[:4])
                    hit = (x + w // 2, y + h // 2)
            if not hit:
                drawn = [ln for ln in lines[first:] if ln.startswith("menu draw")]
                why("after %s: no item \"%s\" drawn: %s" % (" / ".join(done), rest, "\n".join(drawn[-20:])))
            cmds = ["tap %d %d" % hit]
        else:
            why("a step of an unknown kind: " + step)
        since = len(lines)
        for cmd in cmds:
            send(cmd)
        send("idle")
        done.append(step)
    want = "menu run " + table
    if want not in lines[since:]:
        runs = [ln for ln in lines if ln.startswith("menu run") or ln.startswith("menu open")]
        why("the last step ran no %s: %s" % (table, "\n".join(runs[-8:])))
    shot = os.path.join(work, "screen.png")
    send("screenshot " + shot)
    faults = readable.check(shot, list(lines))
    if faults:
        why("texts that cannot be read: " + "; ".join(str(f) for f in faults))
    prog.quit()
except monkey.Failure as e:
    prog.kill()
    why(str(e))
PY
done
echo "ok"
