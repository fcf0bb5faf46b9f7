#!/usr/bin/env python3
"""Checks every table and picture shipped in docs/ and examples/.

    shipped_files.py BIN_DIR REPO_DIR

A table is made by a command the documentation shows as
`orvith_... > docs/NAME.tsv`; it is run again (BIN_DIR first on PATH) and
its output must equal the file byte for byte. A picture docs/NAME.png is
drawn by scripts/plot_power.py from docs/NAME.tsv; it must have the size
the script draws (at least 1200 pixels wide), and the script must plot that
table's numbers, error bars with caps, and the combined power's interval.
"""
import glob
import os
import re
import struct
import subprocess
import sys

bin_dir, repo = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
DOCS = ["README.md", "examples/README.md", "docs/method.md"]
FOLDERS = ["docs", "examples"]
MAKES = re.compile(r"^(orvith_\w+[^`>]*?)\s*>\s*((?:docs|examples)/[\w.-]+\.tsv)$")
failures = []


def commands():
    """{table path: command} from the inline code of the documentation."""
    found = {}
    for doc in DOCS:
        path = os.path.join(repo, doc)
        if os.path.exists(path):
            prose = [ln for ln in open(path).read().split("```")[::2]]  # outside fences
            text = " ".join(prose).replace("\n", " ")
            for span in re.findall(r"`([^`]+)`", text):
                m = MAKES.match(span.strip())
                if m:
                    found[m.group(2)] = re.sub(r"\s+", " ", m.group(1))
    return found


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n":
        return None
    return struct.unpack(">II", head[16:24])


made = commands()
tables = sorted(os.path.relpath(p, repo) for d in FOLDERS
                for p in glob.glob(os.path.join(repo, d, "*.tsv")))
env = dict(os.environ, PATH=bin_dir + os.pathsep + os.environ.get("PATH", ""))
for table in tables:
    if table not in made:
        failures.append("%s: no command in the documentation makes it" % table)
        continue
    r = subprocess.run(["bash", "-c", made[table]], cwd=repo, env=env, capture_output=True)
    if r.returncode != 0:
        failures.append("%s: $ %s failed: %s" % (table, made[table], r.stderr.decode()[-300:]))
    elif r.stdout != open(os.path.join(repo, table), "rb").read():
        failures.append("%s: differs from what $ %s writes now" % (table, made[table]))

try:
    sys.path.insert(0, os.path.join(repo, "scripts"))
    import plot_power
except ModuleNotFoundError as e:
    print("pictures not checked: %s" % e)
    sys.exit(77)


def close(a, b):
    return len(a) == len(b) and all(abs(x - y) < 1e-9 for x, y in zip(a, b))


def check_picture(png, table):
    rows, level = plot_power.read(os.path.join(repo, table))
    fig = plot_power.draw(rows, level)
    want = tuple(int(v) for v in fig.get_size_inches() * plot_power.DPI)
    got = png_size(os.path.join(repo, png))
    if got != want or got[0] < 1200:
        failures.append("%s: %s pixels, the script draws %s from %s (at least 1200 wide)"
                        % (png, got, want, table))
    by_title = {ax.get_title(): ax for ax in fig.axes if ax.get_title()}
    # Power against length when every process was run at several lengths.
    by_length = all(len({r["N"] for r in rows if r["model"] == m}) > 1 for m in {r["model"] for r in rows})
    for m in sorted({r["model"] for r in rows}):
        mine = [r for r in rows if r["model"] == m]
        name = plot_power.NAMES[int(m)]
        ax = next((a for t, a in by_title.items() if t.startswith(name)), None)
        if ax is None:
            failures.append("%s: no panel for model %s" % (png, m))
            continue
        if by_length:
            pts = list({r["N"]: r for r in reversed(mine)}.values())[::-1]
            x, y, lo, hi = ([float(r[c]) for r in pts] for c in ("N", "power", "power_lo", "power_hi"))
        else:
            pts = mine
            x, y, lo, hi = ([float(r[c]) for r in pts]
                            for c in ("bandwidth", "power_h", "power_h_lo", "power_h_hi"))
        bars = [c for c in ax.containers if hasattr(c, "has_yerr") and c.has_yerr]
        if len(bars) != 1:
            failures.append("%s: model %s has %d sets of error bars" % (png, m, len(bars)))
            continue
        line, caps, (segments,) = bars[0]
        ends = [seg[:, 1] for seg in segments.get_segments()]
        if not (close(list(line.get_xdata()), x) and close(list(line.get_ydata()), y)):
            failures.append("%s: model %s does not plot the table's powers" % (png, m))
        if not (close([min(e) for e in ends], lo) and close([max(e) for e in ends], hi)):
            failures.append("%s: model %s's error bars are not its intervals" % (png, m))
        if len(caps) != 2:
            failures.append("%s: model %s's error bars have no caps" % (png, m))
        if not by_length:
            spans = [p.get_path().get_extents(p.get_patch_transform()) for p in ax.patches]
            band = [float(mine[0]["power_lo"]), float(mine[0]["power_hi"])]
            if not any(close([s.y0, s.y1], band) for s in spans):
                failures.append("%s: model %s lacks the combined power's interval" % (png, m))


for d in FOLDERS:
    for png in sorted(glob.glob(os.path.join(repo, d, "*.png"))):
        png = os.path.relpath(png, repo)
        table = png[:-4] + ".tsv"
        if table not in tables:
            failures.append("%s: no table %s to draw it from" % (png, table))
        else:
            check_picture(png, table)

print("\n".join(failures))
print("%d tables, %d failures" % (len(tables), len(failures)))
sys.exit(1 if failures or not tables else 0)
