"""What assistive technology learns of the program's windows through AT-SPI.

    accessibility.py NAME

NAME is the name the plate shows. Exits 0 when every check holds, else prints the
failures and the tree it saw and exits 1.
"""
import sys
import time

import pyatspi

name = sys.argv[1]


def find_app():
    deadline = time.time() + 20
    while time.time() < deadline:
        for app in pyatspi.Registry.getDesktop(0):
            if app is not None and app.name == "plaqo":
                return app
        time.sleep(0.1)
    return None


def walk(acc):
    yield acc
    for child in acc:
        if child is not None:
            yield from walk(child)


def labelled_by(acc):
    names = []
    for rel in acc.getRelationSet():
        if rel.getRelationType() == pyatspi.RELATION_LABELLED_BY:
            names += [rel.getTarget(i).name for i in range(rel.getNTargets())]
    return names


app = find_app()
if app is None:
    sys.exit("the program is not on the accessibility bus")

windows = {w.name: w for w in app if w is not None}
failures = []


def within(window_name, role, wanted):
    """The accessible of that role and name in the window, or a failure noted."""
    window = windows.get(window_name)
    if window is None:
        failures.append(f"no window {window_name!r}")
        return None
    for acc in walk(window):
        if acc.getRole() == role and acc.name == wanted:
            return acc
    failures.append(f"no {role} {wanted!r} in {window_name!r}")
    return None


plate = windows.get("名乗板 Ver1.1")
about = windows.get("About")
if plate is None or plate.getRole() != pyatspi.ROLE_FRAME:
    failures.append("the plate is no frame named by its caption")
if about is None or about.getRole() != pyatspi.ROLE_DIALOG:
    failures.append("About is no dialog named by its caption")
within("名乗板 Ver1.1", pyatspi.ROLE_LABEL, name)
within("名乗板 Ver1.1", pyatspi.ROLE_LABEL, "このデスクトップを占有しているのは私です。")
within("名乗板 Ver1.1", pyatspi.ROLE_TEXT, "メモ")
box = None
if about is not None:
    box = next((a for a in walk(about) if a.getRole() == pyatspi.ROLE_COMBO_BOX), None)
if box is None or labelled_by(box) != ["所有者 :"]:
    failures.append("the owner box is not labelled by '所有者 :'")

if failures:
    print("\n".join(failures))
    for window in windows.values():
        for acc in walk(window):
            print(f"  {acc.getRoleName()} {acc.name!r}")
    sys.exit(1)
