#!/usr/bin/env python3
"""Draws a power study: power against bandwidth, one panel per process.

    plot_power.py REPORT.tsv OUT.png

REPORT.tsv is the output of `orvith_power --format=tsv`. Each panel shows
the power of every bandwidth alone (points and line, log bandwidth axis),
the power of the combined test (dashed), and the 5% level (dotted), which
model 0, independent noise, should stay near. Needs matplotlib (Debian's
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
    models = {}
    for r in rows:
        m = int(r["model"])
        models.setdefault(m, {"h": [], "p": [], "power": float(r["power"]), "N": r["N"]})
        models[m]["h"].append(float(r["bandwidth"]))
        models[m]["p"].append(float(r["power_h"]))
    return rows[0], models


def main(argv):
    if len(argv) != 3:
        sys.exit("usage: plot_power.py REPORT.tsv OUT.png")
    first, models = read(argv[1])
    cols = 5
    rows = (len(models) + cols - 1) // cols
    fig, axes = plt.subplots(rows, cols, figsize=(2.6 * cols, 2.5 * rows), sharey=True,
                             squeeze=False)
    for ax in axes.flat:
        ax.set_visible(False)
    for i, (m, d) in enumerate(sorted(models.items())):
        ax = axes.flat[i]
        ax.set_visible(True)
        ax.plot(d["h"], d["p"], "o-", color="C0", label="bandwidth alone")
        ax.axhline(d["power"], color="C1", linestyle="--", label="combined")
        ax.axhline(0.05, color="grey", linestyle=":", label="5% level")
        ax.set_xscale("log")
        ax.xaxis.set_major_locator(matplotlib.ticker.FixedLocator(sorted(set(d["h"]))))
        ax.xaxis.set_major_formatter(matplotlib.ticker.FormatStrFormatter("%.3g"))
        ax.xaxis.set_minor_locator(matplotlib.ticker.NullLocator())
        ax.set_ylim(-0.03, 1.03)
        name = NAMES[m] if 0 <= m < len(NAMES) else "model %d" % m
        ax.set_title("%s (N = %s)" % (name, d["N"]), fontsize=9)
        ax.tick_params(labelsize=7)
        if i % cols == 0:
            ax.set_ylabel("power")
        if i >= len(models) - cols:
            ax.set_xlabel("bandwidth h")
    handles, labels = axes.flat[0].get_legend_handles_labels()
    spare = [ax for ax in axes.flat if not ax.get_visible()]
    if spare:  # the legend takes the first empty panel
        spare[0].set_visible(True)
        spare[0].axis("off")
        spare[0].legend(handles, labels, loc="center", fontsize=9)
    else:
        axes.flat[0].legend(fontsize=6, loc="center left")
    fig.suptitle("Rejection rate at the 5%% level: kernel %s, transform %s, M = %s, L = %s, "
                 "B = %s, Nsim = %s" % (first["kernel"], first["transform"], first["M"],
                                        first["L"], first["B"], first["Nsim"]), fontsize=10)
    fig.tight_layout(rect=(0, 0, 1, 0.95))
    fig.savefig(argv[2], dpi=110)


if __name__ == "__main__":
    main(sys.argv)
