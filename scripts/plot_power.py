#!/usr/bin/env python3
"""Draws a power study, one panel per process.

    plot_power.py REPORT.tsv OUT.png

REPORT.tsv is the output of `orvith_power --format=tsv`. With one tested
length, each panel shows the power of every bandwidth alone against the
bandwidth (log axis), the power of the combined test (dashed), and the
level (dotted), which model 0, independent noise, should stay near. With
several lengths, each panel shows the combined test's power against the
length. Where the table has them (the columns power_h_lo, power_h_hi,
power_lo, power_hi), the 95% Wilson intervals are drawn as error bars.
With several levels, the first is drawn. Needs matplotlib (Debian's
python3-matplotlib).
"""
import csv
import sys

import matplotlib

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


def read(path):
    with open(path, newline="") as f:
        rows = list(csv.DictReader(f, delimiter="\t"))
    if not rows or any(c not in rows[0] for c in COLUMNS):
        sys.exit("plot_power.py: %s is not an orvith_power --format=tsv report "
                 "(expected the columns %s)" % (path, ", ".join(COLUMNS)))
    level = rows[0].get("alpha", "0.05")
    return [r for r in rows if r.get("alpha", "0.05") == level], level


def interval(r, p, lo, hi):
    """The error bar below and above the power p, or none."""
    if lo not in r or hi not in r:
        return None
    return (p - float(r[lo]), float(r[hi]) - p)


def bars(ax, x, y, err, style, **kw):
    if all(e is not None for e in err) and err:
        ax.errorbar(x, y, yerr=list(zip(*err)), fmt=style, capsize=2, **kw)
    else:
        ax.plot(x, y, style, **kw)


def main(argv):
    if len(argv) != 3:
        sys.exit("usage: plot_power.py REPORT.tsv OUT.png")
    rows, level = read(argv[1])
    first = rows[0]
    lengths = sorted({int(r["N"]) for r in rows})
    by_length = len(lengths) > 1 and all(
        len({r["N"] for r in rows if r["model"] == m}) > 1 for m in {r["model"] for r in rows})
    models = sorted({int(r["model"]) for r in rows})
    cols = min(5, len(models))
    nrows = (len(models) + cols - 1) // cols
    spare_panel = len(models) % cols != 0
    fig, axes = plt.subplots(nrows, cols, figsize=(2.6 * cols + 0.4, 2.5 * nrows + 0.3),
                             sharey=True, squeeze=False)
    for ax in axes.flat:
        ax.set_visible(False)
    for i, m in enumerate(models):
        ax = axes.flat[i]
        ax.set_visible(True)
        mine = [r for r in rows if int(r["model"]) == m]
        if by_length:
            per_n = {}
            for r in mine:
                per_n.setdefault(int(r["N"]), r)
            ns = sorted(per_n)
            p = [float(per_n[n]["power"]) for n in ns]
            err = [interval(per_n[n], q, "power_lo", "power_hi") for n, q in zip(ns, p)]
            bars(ax, ns, p, err, "o-", color="C1", label="combined test")
            ax.set_xscale("log")
            ax.xaxis.set_major_locator(matplotlib.ticker.FixedLocator(ns))
            ax.xaxis.set_major_formatter(matplotlib.ticker.FormatStrFormatter("%d"))
            title_n = ""
            xlabel = "series length N"
        else:
            h = [float(r["bandwidth"]) for r in mine]
            p = [float(r["power_h"]) for r in mine]
            err = [interval(r, q, "power_h_lo", "power_h_hi") for r, q in zip(mine, p)]
            bars(ax, h, p, err, "o-", color="C0", label="bandwidth alone")
            ax.axhline(float(mine[0]["power"]), color="C1", linestyle="--", label="combined")
            ax.set_xscale("log")
            ax.xaxis.set_major_locator(matplotlib.ticker.FixedLocator(sorted(set(h))))
            ax.xaxis.set_major_formatter(matplotlib.ticker.FormatStrFormatter("%.3g"))
            title_n = " (N = %s)" % mine[0]["N"]
            xlabel = "bandwidth h"
        ax.axhline(float(level), color="grey", linestyle=":", label="level %s" % level)
        ax.xaxis.set_minor_locator(matplotlib.ticker.NullLocator())
        ax.set_ylim(-0.03, 1.03)
        name = NAMES[m] if 0 <= m < len(NAMES) else "model %d" % m
        ax.set_title(name + title_n, fontsize=9)
        ax.tick_params(labelsize=7)
        if i % cols == 0:
            ax.set_ylabel("power")
        if i >= len(models) - cols:
            ax.set_xlabel(xlabel)
    handles, labels = axes.flat[0].get_legend_handles_labels()
    spare = [ax for ax in axes.flat if not ax.get_visible()]
    if spare_panel and spare:  # the legend takes the first empty panel
        spare[0].set_visible(True)
        spare[0].axis("off")
        spare[0].legend(handles, labels, loc="center", fontsize=9)
    else:
        axes.flat[0].legend(fontsize=6, loc="best")
    fig.suptitle("Rejection rate at level %s\nkernel %s, transform %s, M = %s, L = %s, "
                 "B = %s, Nsim = %s" % (level, first["kernel"], first["transform"], first["M"],
                                        first["L"], first["B"], first["Nsim"]), fontsize=10)
    fig.tight_layout(rect=(0, 0, 1, 0.9))
    fig.savefig(argv[2], dpi=90)


if __name__ == "__main__":
    main(sys.argv)
