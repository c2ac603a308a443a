#!/usr/bin/python3
"""The window as a screen reader meets it: started on a real X server, its
AT-SPI tree is read and every control must carry its name; a value out of
its limits says so in its description.

Usage: dbus-run-session -- xvfb-run -a accessibility_test.py WINDOW LOG CSV
(CSV: what LOG decodes to, for the captions and the first record)."""

import os
import re
import subprocess
import sys
import tempfile
import time

import pyatspi

window, log, expected_csv = sys.argv[1:4]
captions = open(expected_csv, encoding="latin-1").readline().rstrip("\r\n").split(";")[1:-1]
home = tempfile.mkdtemp()
os.makedirs(os.path.join(home, ".config", "vormak-decoder"))
with open(os.path.join(home, ".config", "vormak-decoder", "limits.ini"), "w") as limits:
    limits.write("8 = critical 7.85..8.6\n")  # the first record's 7.81 V lies below
with open(os.path.join(home, ".config", "vormak-decoder", "derived.ini"), "w") as derived:
    derived.write("Battery Power (W) = battery_volt * battery_curr / 1000\n")
env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb",
           HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"))
program = subprocess.Popen([window, log], env=env, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)
problems = []


def nodes(node):
    yield node
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            yield from nodes(child)


def tree():
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.name == "vormak-decoder":
            return [(n.getRoleName(), n.name, n) for n in nodes(app)]
    return []


def text_of(node):
    text = node.queryText()
    return text.getText(0, text.characterCount)


try:
    found = []
    deadline = time.time() + 60
    while time.time() < deadline:
        found = tree()
        if any(name == "Trend chart of System Uptime" for _, name, _ in found):
            break
        time.sleep(0.2)
    names = {(role, name) for role, name, _ in found}
    if not any(name == "Trend chart of System Uptime" for _, name, _ in found):
        problems.append("no chart named 'Trend chart of System Uptime'")
    for caption in captions:
        if ("text", caption) not in names:
            problems.append(f"no value box named {caption!r}")
        if not any(role == "label" and name.startswith(caption + ", ") for role, name, _ in found):
            problems.append(f"no unit label named after {caption!r}")
    positions = [node for role, name, node in found if name == "Record position"]
    if not positions:
        problems.append("no 'Record position' box")
    elif text_of(positions[0]) != f"#1 / {len(open(expected_csv, encoding='latin-1').readlines()) - 1}":
        problems.append(f"the position box reads {text_of(positions[0])!r}")
    if not any(name == "Record selector" for _, name, _ in found):
        problems.append("no 'Record selector'")
    first = open(expected_csv, encoding="latin-1").readlines()[1].split(";")
    uptime = [node for role, name, node in found if role == "text" and name == "System Uptime"]
    if uptime and text_of(uptime[0]) != first[1 + captions.index("System Uptime")].split(".")[0]:
        problems.append(f"System Uptime reads {text_of(uptime[0])!r}")
    volts = [node for role, name, node in found if role == "text" and name == "Battery Volt"]
    # The box's own text, while the check is of the 7.81 the CSV writes.
    wanted = "Battery Volt 7.812 V, below critical low 7.85"
    if not volts or volts[0].description != wanted:
        problems.append(f"Battery Volt describes itself as {volts[0].description if volts else None!r}")
    # Where no limit is crossed the description is the tool tip, a value's name.
    others = [node.description for role, name, node in found
              if role == "text" and name in captions and name != "Battery Volt"]
    if any("limit" in d for d in others):
        problems.append(f"values in limits said to be out: {[d for d in others if 'limit' in d]}")
    # The derived channel: its group, option, value box and unit, as the grid's.
    if not any(name == "Derived" for _, name, _ in found):
        problems.append("no group named 'Derived'")
    if ("radio button", "Battery Power") not in names:
        problems.append("no option named 'Battery Power'")
    if ("label", "Battery Power, unit W") not in names:
        problems.append("no unit label 'Battery Power, unit W'")
    power = [node for role, name, node in found if role == "text" and name == "Battery Power"]
    if not power or not re.fullmatch(r"-?\d+\.\d\d", text_of(power[0])):
        problems.append(f"Battery Power reads {text_of(power[0]) if power else None!r}")
finally:
    program.terminate()
    program.wait(timeout=10)

for problem in problems:
    print(problem)
print(f"{len(captions)} channels checked; {len(problems)} problems")
sys.exit(1 if problems else 0)
