#!/usr/bin/env python3
"""Checks the layering of the sources.

Each library layer includes only from itself and the layers below it, and
every method of a class is defined in the folder that declares the class.
Usage: layers.py SRC_DIR
"""
import os
import re
import sys

# Bottom up: a folder of a layer may include from its own layer and any
# layer before it. The windows layer is everything not named here.
LAYERS = [
    ("platform", ["platform"]),
    ("settings", ["settings"]),
    ("model", ["model"]),
    ("mapcode", ["mapcode"]),
]
WINDOWS = ["app", "document", "files", "inspector", "preferences", "info"]


def folder_of(rel):
    d = os.path.dirname(rel)
    return d


def layer_index(folder):
    for i, (_, dirs) in enumerate(LAYERS):
        if folder in dirs:
            return i
    if folder.split("/")[0] in WINDOWS:
        return len(LAYERS)
    return None


def main():
    src = sys.argv[1]
    problems = []
    declared = {}   # class name -> folder of its header
    sources = []
    for root, _, files in os.walk(src):
        for f in files:
            if not f.endswith((".h", ".cpp")):
                continue
            path = os.path.join(root, f)
            rel = os.path.relpath(path, src)
            text = open(path, encoding="utf-8").read()
            sources.append((rel, text))
            if f.endswith(".h"):
                for m in re.finditer(r"^(?:class|struct)\s+(\w+)\s*(?:final\s*)?[:{]", text, re.M):
                    declared.setdefault(m.group(1), folder_of(rel))

    for rel, text in sources:
        folder = folder_of(rel)
        own = layer_index(folder)
        if own is None:
            continue  # main.cpp and the like
        for m in re.finditer(r'^#include "([^"]+)"', text, re.M):
            inc = m.group(1)
            if "/" not in inc:
                continue
            target = layer_index(os.path.dirname(inc))
            if target is not None and target > own:
                problems.append(f"{rel}: includes {inc} from a higher layer")
        if rel.endswith(".cpp"):
            for m in re.finditer(r"^(?:[\w:<>&*]+[ &*]+)*(\w+)::~?\w+\(", text, re.M):
                cls = m.group(1)
                home = declared.get(cls)
                if home is not None and home != folder:
                    line = text.count("\n", 0, m.start()) + 1
                    problems.append(f"{rel}:{line}: defines a method of {cls}, which lives in {home}")

    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
