#!/usr/bin/env python3
"""The QML side of the layout: the C++ includes are held by the build, the
QML imports by this check. A feature's QML imports Dorvanex.Ui and its own
module only; Dorvanex.Ui imports no module of ours but itself. Prints every
import that breaks the rule and fails when there is one."""
import pathlib
import re
import sys

lib = pathlib.Path(sys.argv[1])
module_of = {}
for cmake in lib.rglob("CMakeLists.txt"):
    m = re.search(r"URI\s+(Dorvanex\.\w+)", cmake.read_text())
    if m:
        module_of[cmake.parent] = m.group(1)

faults = []
for folder, module in module_of.items():
    rel = folder.relative_to(lib)
    if rel.parts[0] == "features":
        allowed = {"Dorvanex.Ui", module}
    elif rel.parts[0] == "ui":
        allowed = {module}
    else:
        continue  # the app composes every module
    for qml in sorted(folder.glob("*.qml")):
        for n, line in enumerate(qml.read_text().splitlines(), 1):
            m = re.match(r"\s*import\s+(Dorvanex\.\w+)", line)
            if m and m.group(1) not in allowed:
                faults.append(f"{qml.relative_to(lib)}:{n}: {module} imports {m.group(1)}")

print("\n".join(faults) if faults else f"{len(module_of)} QML modules keep to their layers")
sys.exit(1 if faults else 0)
