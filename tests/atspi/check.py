#!/usr/bin/env python3
"""Reads the window of the screen-reader test through the accessibility bus,
as a screen reader does: every control's role, name and value, the table
cells with their headings and check state, and the events of a focus move
and a value change. Exit 0 when all holds, 1 otherwise, 77 when the bus
cannot be used here."""
import os
import subprocess
import sys
import time

try:
    import pyatspi
    from gi.repository import GLib
except ImportError:
    print("skipped: python3-pyatspi is not installed")
    sys.exit(77)

failures = []


def check(what, ok, detail=""):
    print(("ok   " if ok else "FAIL ") + what + (f" ({detail})" if detail and not ok else ""))
    if not ok:
        failures.append(what)


def walk(acc, depth=0):
    yield acc
    if depth > 12:
        return
    for i in range(acc.childCount):
        child = acc.getChildAtIndex(i)
        if child is not None:
            yield from walk(child, depth + 1)


def value_of(acc):
    try:
        return acc.queryValue().currentValue
    except NotImplementedError:
        return None


def find_app(name, seconds=20):
    end = time.time() + seconds
    while time.time() < end:
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and app.name == name:
                return app
        time.sleep(0.3)
    return None


def main():
    program = sys.argv[1]
    env = dict(os.environ, QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", LC_ALL="C.UTF-8")
    proc = subprocess.Popen([program], stdin=subprocess.PIPE, stdout=subprocess.PIPE, env=env, text=True)
    try:
        if proc.stdout.readline().strip() != "ready":
            print("the window did not start")
            return 1
        app = find_app(os.path.basename(program))
        if app is None:
            print("skipped: the program never appeared on the accessibility bus")
            return 77
        nodes = list(walk(app))
        by_role = {}
        for n in nodes:
            by_role.setdefault(n.getRoleName(), []).append(n)

        def named(role, name):
            return [n for n in by_role.get(role, []) if n.name == name]

        rate = [n for n in nodes if n.name == "Rate" and n.getRoleName() != "label"]
        check("numeric input: a text field named by its Qt label, with its value",
              len(rate) == 1 and rate[0].getRoleName() in ("entry", "text") and value_of(rate[0]) == 2.5,
              f"{[(n.getRoleName(), value_of(n)) for n in rate]}")
        level = named("scroll bar", "Level")
        check("scroll bar: its name and value", len(level) == 1 and value_of(level[0]) == 10)
        check("button: its caption", len(named("push button", "OK")) == 1)
        images = by_role.get("image", [])
        structure = [n for n in images if n.name == "benzene"]
        check("structure display: an image with its structure's name", len(structure) == 1,
              f"{[(n.name, n.description) for n in images]}")
        check("map: an image with a description",
              any(n.description.startswith("No map") or "Map" in n.description for n in images),
              f"{[n.description for n in images]}")
        tables = by_role.get("table", [])
        check("table editor and report list are tables", len(tables) >= 2)
        heads = []
        for t in tables:
            table = t.queryTable()
            heads.append([table.getColumnDescription(c) for c in range(table.nColumns)])
        check("table headings", ["Mass", "Charge"] in heads and ["Use", "Sample"] in heads, f"{heads}")
        boxes = by_role.get("check box", [])
        checked = [b for b in boxes if b.getState().contains(pyatspi.STATE_CHECKED)]
        check("check-box cells tell their state", len(boxes) >= 2 and len(checked) == 1,
              f"{len(boxes)} boxes, {len(checked)} checked")

        tab_lists = by_role.get("page tab list", [])
        tabs = [(n.name, n.getState().contains(pyatspi.STATE_SELECTED)) for n in by_role.get("page tab", [])]
        check("page control: a tab list whose tabs are named, the page shown selected",
              len(tab_lists) == 1 and tabs == [("Data Input", True), ("Color Map", False)], f"{tabs}")

        # The events of a focus move into the table, a value change and a
        # change of page.
        heard = []

        def listener(event):
            try:
                heard.append((event.type, event.source.getRoleName(), event.source.name))
            except Exception:  # a source gone meanwhile
                heard.append((event.type, "", ""))

        kinds = ["object:state-changed:focused", "focus:", "object:property-change:accessible-value",
                 "object:value-changed", "object:state-changed:selected", "object:selection-changed"]
        pyatspi.Registry.registerEventListener(listener, *kinds)
        GLib.timeout_add(1500, lambda: (proc.stdin.write("go\n"), proc.stdin.flush(), False)[2])
        GLib.timeout_add(4500, lambda: (pyatspi.Registry.stop(), False)[1])
        pyatspi.Registry.start()
        pyatspi.Registry.deregisterEventListener(listener, *kinds)
        check("focus moving to a table cell is heard",
              any(t.startswith(("object:state-changed:focused", "focus")) and r == "table cell" for t, r, _ in heard),
              f"{heard}")
        check("the scroll bar's value change is heard",
              any(("value" in t) and r == "scroll bar" for t, r, _ in heard), f"{heard}")
        check("the tab chosen is heard as focused",
              any(t.startswith(("object:state-changed:focused", "focus")) and r == "page tab" and n == "Color Map"
                  for t, r, n in heard), f"{heard}")
        check("the tab chosen is heard as selected",
              any("select" in t and r in ("page tab", "page tab list") for t, r, _ in heard), f"{heard}")
        return 1 if failures else 0
    finally:
        try:
            proc.stdin.write("quit\n")
            proc.stdin.flush()
            proc.wait(timeout=10)
        except Exception:
            proc.kill()


if __name__ == "__main__":
    sys.exit(main())
