"""The include lines go down the layers and close no circle.

Layers, lowest first: orvith/support, orvith/plain, orvith/engine,
orvith/power, the public API (orvith/*), cli/ (what both programs share),
then the programs (orvith_data/, orvith_power/) and the bindings (python/,
r/). A file includes files of its own layer or lower ones, never another
program's or binding's; the public header orvith/orvith.h, which includes
nothing, is the vocabulary of every layer. Prints each wrong include and
each circle, and exits 1 if there is one.
  include_layers.py SOURCE_DIR
"""
import os
import re
import sys

ROOT = sys.argv[1]
LAYERS = ["orvith/support", "orvith/plain", "orvith/engine", "orvith/power", "orvith", "cli"]
TOPS = ["orvith_data", "orvith_power", "python/src", "r/orvith/src"]
PUBLIC = "orvith/orvith.h"
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.MULTILINE)


def layer_of(path):
    folder = os.path.dirname(path)
    if folder in LAYERS:
        return LAYERS.index(folder), folder
    for top in TOPS:
        if folder == top:
            return len(LAYERS), top
    return None


def sources():
    for folder in LAYERS + TOPS:
        for name in sorted(os.listdir(os.path.join(ROOT, folder))):
            if name.endswith((".h", ".cpp")):
                yield folder + "/" + name


faults = []
graph = {}
for path in sources():
    with open(os.path.join(ROOT, path), encoding="utf-8") as f:
        included = [i for i in INCLUDE.findall(f.read()) if os.path.isfile(os.path.join(ROOT, i))]
    graph[path] = included
    rank, folder = layer_of(path)
    for inc in included:
        if inc == PUBLIC:
            continue
        target = layer_of(inc)
        if target is None:
            faults.append("%s includes %s, outside every layer" % (path, inc))
        elif target[0] > rank or (target[0] == rank and target[1] != folder):
            faults.append("%s includes %s, of a layer above it or beside it" % (path, inc))

# Circles: a depth-first walk that meets a file still on its path.
state = {}


def walk(path, trail):
    state[path] = "open"
    for inc in graph.get(path, []):
        if state.get(inc) == "open":
            faults.append("circle: " + " -> ".join(trail[trail.index(inc):] + [inc]))
        elif inc not in state:
            walk(inc, trail + [inc])
    state[path] = "done"


for path in graph:
    if path not in state:
        walk(path, [path])

for fault in faults:
    print(fault)
print("%d files, %d include lines, %d wrong" % (len(graph), sum(map(len, graph.values())), len(faults)))
sys.exit(1 if faults else 0)
