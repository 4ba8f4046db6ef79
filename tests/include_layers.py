#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The layers of src/ as the includes draw them: app and ui above the
generator, the generator above the formats, the formats above crypto and
platform. Fails, naming the file, when a file includes one from a layer
above its own, when the generator or a window includes a header of one
format's room (format/<room>/: it asks the format, whichever it is), or
when headers include each other round in a circle.

Usage: include_layers.py SRC_DIR
"""
import os
import re
import sys

# Lower numbers lie below; a file may include its own layer and those below.
LAYERS = {"crypto": 0, "platform": 0, "format": 1, "generator": 2, "ui": 3, "app": 4}
# The layers that name no format: only the formats' table and app do.
FORMAT_BLIND = {"generator", "ui"}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def main(src):
    files = {}
    for folder, _, names in os.walk(src):
        for name in names:
            if name.endswith((".h", ".cpp")):
                path = os.path.join(folder, name)
                files[path] = os.path.relpath(path, src).split(os.sep)[0]
    by_name = {}
    for path in files:
        by_name.setdefault(os.path.basename(path), []).append(path)

    problems = []
    edges = {}
    for path, layer in sorted(files.items()):
        text = open(path, encoding="utf-8").read()
        for included in INCLUDE.findall(text):
            targets = by_name.get(os.path.basename(included), [])
            if not targets:
                continue  # generated at build time (version resources)
            # A name in the including file's own folder first, as the
            # compiler looks.
            own = [t for t in targets if os.path.dirname(t) == os.path.dirname(path)]
            target = (own or targets)[0]
            if LAYERS[files[target]] > LAYERS[layer]:
                problems.append(f"{os.path.relpath(path, src)} includes {os.path.relpath(target, src)}, "
                                f"a layer above {layer}")
            parts = os.path.relpath(target, src).split(os.sep)
            if layer in FORMAT_BLIND and parts[0] == "format" and len(parts) > 2:
                problems.append(f"{os.path.relpath(path, src)} includes {os.path.relpath(target, src)}, "
                                f"a format's own header")
            edges.setdefault(path, set()).add(target)

    # Circles among headers: a depth-first walk that meets a header on its
    # own path.
    state = {}
    def visit(node, trail):
        state[node] = "open"
        for nxt in sorted(edges.get(node, ())):
            if state.get(nxt) == "open":
                circle = trail[trail.index(nxt):] + [nxt]
                problems.append("a circle: " + " -> ".join(os.path.relpath(p, src) for p in circle))
            elif nxt not in state:
                visit(nxt, trail + [nxt])
        state[node] = "done"
    for node in sorted(edges):
        if node not in state:
            visit(node, [node])

    for problem in problems:
        print("FAIL " + problem)
    print(f"{len(files)} files, {sum(len(e) for e in edges.values())} includes: "
          + ("layers hold" if not problems else f"{len(problems)} problems"))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
