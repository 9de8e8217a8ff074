#!/usr/bin/env python3
"""Checks the Task Scheduler task of the Windows package.

Usage: check-task-xml.py TASK_XML

The template made into one station's task as README.md's "Scheduling on
Windows" makes it (every @STATION_FOLDER@ and @TEVO_FOLDER@ replaced) must
be well-formed XML of the task schema that runs tevo.exe of that folder
with -c naming the station's tevo.ini and --strict, in the station's
folder, every five minutes, never two at once. Exit 0 when it does, 1 with
the reasons on standard error.
"""
import re
import sys
import xml.etree.ElementTree as ET

NS = {"t": "http://schemas.microsoft.com/windows/2004/02/mit/task"}
STATION = r"C:\metar\LEBL"
TEVO = r"C:\Program Files\tevo"


def text(root, path):
    node = root.find(path, NS)
    return None if node is None else (node.text or "")


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        template = f.read()
    problems = []
    for token in ("@STATION_FOLDER@", "@TEVO_FOLDER@"):
        if token not in template:
            problems.append(f"the template has no {token}")
    task = template.replace("@STATION_FOLDER@", STATION).replace(
        "@TEVO_FOLDER@", TEVO)
    left = re.findall(r"@[A-Z_]+@", task)
    if left:
        problems.append("placeholders left: " + ", ".join(left))
    try:
        root = ET.fromstring(task.encode("utf-8"))
    except ET.ParseError as error:
        print(f"{sys.argv[1]}: not well-formed: {error}", file=sys.stderr)
        return 1
    expected = {
        "t:Triggers/t:TimeTrigger/t:Repetition/t:Interval": "PT5M",
        "t:Triggers/t:TimeTrigger/t:Enabled": "true",
        "t:Actions/t:Exec/t:Command": TEVO + r"\tevo.exe",
        "t:Actions/t:Exec/t:Arguments":
            '-c "' + STATION + r'\tevo.ini" --strict',
        "t:Actions/t:Exec/t:WorkingDirectory": STATION,
        "t:Settings/t:MultipleInstancesPolicy": "IgnoreNew",
        "t:Settings/t:Enabled": "true",
    }
    if root.tag != "{%s}Task" % NS["t"]:
        problems.append(f"the root is {root.tag}, not the schema's Task")
    for path, value in expected.items():
        found = text(root, path)
        if found != value:
            problems.append(f"{path} is {found!r}, not {value!r}")
    for problem in problems:
        print(f"{sys.argv[1]}: {problem}", file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
