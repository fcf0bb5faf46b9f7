#!/usr/bin/env python3
"""Draws a power study, one panel per process.

    plot_power.py REPORT.tsv OUT.png

REPORT.tsv is the output of `orvith_power --format=tsv`. With one tested
length, each panel shows the power of every bandwidth alone against the
bandwidth (log axis), the power of the combined test (dashed, its interval
shaded), and the level (dotted), which model 0, independent noise, should
stay near. With several lengths, each panel shows the combined test's power
against the length. Where the table has them (the columns power_h_lo,
power_h_hi, power_lo, power_hi), the 95% Wilson intervals are drawn as
error bars with caps. With several levels, the first is drawn. Needs
matplotlib (Debian's python3-matplotlib); run by a Python without it, the
script starts again under Debian's /usr/bin/python3 when that one has it.
"""
import csv
import os
import subprocess
import sys

DEBIAN_PYTHON = "/usr/bin/python3"


def _matplotlib_elsewhere():
    """Re-runs the script under Debian's Python if that one has matplotlib; else exits."""
    here = os.path.realpath(sys.executable)
    if (not os.environ.get("ORVITH_PLOT_REEXEC") and os.access(DEBIAN_PYTHON, os.X_OK)
            and os.path.realpath(DEBIAN_PYTHON) != here
            and subprocess.run([DEBIAN_PYTHON, "-c", "import matplotlib"],
                               capture_output=True).returncode == 0):
        os.environ["ORVITH_PLOT_REEXEC"] = "1"
        os.execv(DEBIAN_PYTHON, [DEBIAN_PYTHON, os.path.abspath(__file__)] + sys.argv[1:])
    sys.exit("plot_power.py: %s has no matplotlib; install it (Debian: python3-matplotlib) "
             "or run the script with a Python that has it" % sys.executable)


try:
    import matplotlib
except ModuleNotFoundError:
    if __name__ != "__main__":
        raise
    _matplotlib_elsewhere()

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import matplotlib.ticker  # noqa: E402

# The processes, as the README's table names them.
NAMES = [
    "0 independent noise",
    "1 nonlinear MA(1)",
    "2 nonlinear MA(2)",
    "3 product MA(2)",
    "4 AR(1)",
    "5 nonlinear AR(1)",
    "6 sign autoregression",
    "7 bilinear",
    "8 ARCH(1)",
    "9 GARCH(1,1)",
    "10 threshold AR(1)",
    "11 logistic map",
    "12 Hénon map",
    "13 Hénon map + noise",
]
COLUMNS = ["model", "kernel", "transform", "N", "Nh", "hmin", "hmax", "Nsim", "B", "M", "L",
           "bandwidth", "power_h", "power"]
DPI = 100
MIN_WIDTH = 12.4  # inches: at DPI, wider than 1200 pixels however few the panels


def read(path):
    try:
        with open(path, newline="") as f:
            rows = list(csv.DictReader(f, delimiter="\t"))
    except (OSError, UnicodeDecodeError, csv.Error) as e:
        sys.exit("plot_power.py: cannot read %s: %s" % (path, getattr(e, "strerror", None) or e))
    if not rows or any(c not in rows[0] for c in COLUMNS):
        sys.exit("plot_power.py: %s is not an orvith_power --format=tsv report "
                 "(expected the columns %s)" % (path, ", ".join(COLUMNS)))
    level = rows[0].get("alpha", "0.05")
    return [r for r in rows if r.get("alpha", "0.05") == level], level


def _num(r, column):
    return float(r[column]) if column in r else None


def panels(rows):
    """What each panel plots: x, y and the interval of each point, the combined power."""
    by_length = len({r["N"] for r in rows}) > 1 and all(
        len({r["N"] for r in rows if r["model"] == m}) > 1 for m in {r["model"] for r in rows})
    out = []
    for m in sorted({int(r["model"]) for r in rows}):
        mine = [r for r in rows if int(r["model"]) == m]
        name = NAMES[m] if 0 <= m < len(NAMES) else "model %d" % m
        if by_length:
            per_n = {}
            for r in mine:
                per_n.setdefault(int(r["N"]), r)
            pts = [per_n[n] for n in sorted(per_n)]
            x, col, lo, hi = [int(r["N"]) for r in pts], "power", "power_lo", "power_hi"
            combined = None
            title, xlabel = name, "series length N"
        else:
            pts = mine
            x, col, lo, hi = [float(r["bandwidth"]) for r in pts], "power_h", "power_h_lo", "power_h_hi"
            combined = (_num(mine[0], "power"), _num(mine[0], "power_lo"), _num(mine[0], "power_hi"))
            title, xlabel = "%s (N = %s)" % (name, mine[0]["N"]), "bandwidth h"
        out.append({"model": m, "title": title, "xlabel": xlabel, "by_length": by_length, "x": x,
                    "y": [float(r[col]) for r in pts],
                    "lo": [_num(r, lo) for r in pts], "hi": [_num(r, hi) for r in pts],
                    "combined": combined})
    return out


def draw(rows, level):
    """The figure of a report's rows at one level."""
    shown = panels(rows)
    first = rows[0]
    cols = min(5, len(shown))
    nrows = (len(shown) + cols - 1) // cols
    width = max(MIN_WIDTH, 2.8 * cols + 0.6)
    height = min(3.4, 0.72 * width / cols) * nrows + 0.7
    fig, axes = plt.subplots(nrows, cols, figsize=(width, height), sharey=True, squeeze=False,
                             layout="constrained")
    for ax in axes.flat:
        ax.set_visible(False)
    color = "C1" if shown[0]["by_length"] else "C0"
    for i, p in enumerate(shown):
        ax = axes.flat[i]
        ax.set_visible(True)
        label = "combined test" if p["by_length"] else "bandwidth alone"
        if None not in p["lo"] and None not in p["hi"]:
            yerr = [[y - lo for y, lo in zip(p["y"], p["lo"])],
                    [hi - y for y, hi in zip(p["y"], p["hi"])]]
            ax.errorbar(p["x"], p["y"], yerr=yerr, fmt="o-", color=color, ecolor="black",
                        elinewidth=1.2, capsize=4, capthick=1.2, markersize=4, label=label)
        else:
            ax.plot(p["x"], p["y"], "o-", color=color, markersize=4, label=label)
        if p["combined"]:
            power, lo, hi = p["combined"]
            if lo is not None and hi is not None:
                ax.axhspan(lo, hi, color="C1", alpha=0.25, linewidth=0,
                           label="combined, 95% interval")
            ax.axhline(power, color="C1", linestyle="--", label="combined test")
        ax.axhline(float(level), color="grey", linestyle=":", label="level %s" % level)
        ax.set_xscale("log")
        ax.xaxis.set_major_locator(matplotlib.ticker.FixedLocator(sorted(set(p["x"]))))
        ax.xaxis.set_major_formatter(matplotlib.ticker.FormatStrFormatter(
            "%d" if p["by_length"] else "%.3g"))
        ax.xaxis.set_minor_locator(matplotlib.ticker.NullLocator())
        ax.set_ylim(-0.03, 1.03)
        ax.set_title(p["title"], fontsize=10)
        ax.tick_params(labelsize=8)
        if i % cols == 0:
            ax.set_ylabel("power")
        if i >= len(shown) - cols:
            ax.set_xlabel(p["xlabel"])
    handles, labels = axes.flat[0].get_legend_handles_labels()
    spare = [ax for ax in axes.flat if not ax.get_visible()]
    if spare:  # the legend takes the first empty panel
        spare[0].set_visible(True)
        spare[0].axis("off")
        spare[0].legend(handles, labels, loc="center", fontsize=10)
    else:
        axes.flat[0].legend(fontsize=8, loc="best")
    fig.suptitle("Rejection rate at level %s: kernel %s, transform %s, M = %s, L = %s, "
                 "B = %s, Nsim = %s" % (level, first["kernel"], first["transform"], first["M"],
                                        first["L"], first["B"], first["Nsim"]), fontsize=12)
    return fig


def main(argv):
    if len(argv) != 3:
        sys.exit("usage: plot_power.py REPORT.tsv OUT.png")
    rows, level = read(argv[1])
    try:
        draw(rows, level).savefig(argv[2], dpi=DPI)
    except OSError as e:
        sys.exit("plot_power.py: cannot write %s: %s" % (argv[2], e.strerror or e))


if __name__ == "__main__":
    main(sys.argv)
