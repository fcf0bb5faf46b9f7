#!/usr/bin/python3
"""Writes the R package's fixtures of the programs' output, so that its tests
can check serial.test and power.study against the programs without them:
r/orvith/tests/testthat/fixtures/orvith_data.tsv, what orvith_data
--format=json prints for each case below, and power_*.tsv, what
orvith_power --format=tsv prints for each study below.

    /usr/bin/python3 scripts/r_fixtures.py build/bin

The series are the fixtures' copies of examples/*.txt. Every p-value is a
multiple of 1/B and is written as that multiple (an integer: R's k / B is
the same double); bandwidths are written as hexadecimal doubles, which R
reads back exactly.
"""
import json
import pathlib
import subprocess
import sys

# series, m, lag, kernel, transform (the R name), B, nh, hmin, hmax, seed
CASES = [
    ("arch.txt", 3, 1, "gauss", "n", 100, 5, 0.5, 2.0, 1),       # the defaults
    ("arch.txt", 2, 2, "cauchy", "u", 50, 3, 0.3, 1.5, 7),
    ("logistic.txt", 3, 1, "doubexp", "c", 99, 4, 0.5, 2.0, 123),
    ("logistic.txt", 4, 3, "gauss", "a", 40, 6, 0.25, 3.0, 2147483646),
    ("noise.txt", 1, 1, "gauss", "a", 20, 2, 0.5, 2.0, 5),       # M = 1: ties decide
    ("noise.txt", 2, 1, "doubexp", "none", 30, 1, 0.8, 0.8, 11),  # one bandwidth
    ("ticks.txt", 3, 2, "cauchy", "none", 60, 5, 0.5, 2.0, 3),   # a tied series
    ("ticks.txt", 3, 1, "gauss", "n", 1, 5, 0.5, 2.0, 1),        # B = 1
]
KERNEL = {"gauss": "g", "cauchy": "c", "doubexp": "d"}
TRANSFORM = {"n": "110", "u": "117", "c": "99", "a": "97", "none": "0"}

# file: orvith_power's arguments (power.study's in the test that reads it)
STUDIES = {
    "power_small.tsv": ["2", "1", "g", "110", "20", "10", "3", "--models=0,4"],
    "power_lengths.tsv": ["3", "2", "c", "117", "25", "8", "2", "0.4", "1.6", "--models=10,5",
                          "--length=30,60", "--alpha=0.05,0.1", "--seed=42"],
    "power_dims.tsv": ["3", "1", "g", "110", "20", "10", "2", "--dims=2,3", "--models=0,4"],
}


def multiple(p, B):
    k = round(p * B)
    if k / B != p:
        sys.exit(f"r_fixtures.py: p-value {p!r} is not a multiple of 1/{B}")
    return str(k)


def main():
    bin_dir = pathlib.Path(sys.argv[1])
    program = str(bin_dir / "orvith_data")
    fixtures = pathlib.Path(__file__).resolve().parent.parent / "r/orvith/tests/testthat/fixtures"
    rows = ["series\tm\tlag\tkernel\ttransform\tB\tnh\thmin\thmax\tseed\tpvalue_k\tpvalues_k\tbandwidths"]
    for series, m, lag, ker, trans, B, nh, hmin, hmax, seed in CASES:
        args = [program, str(fixtures / series), str(m), str(lag), KERNEL[ker], TRANSFORM[trans],
                str(B), str(nh), repr(hmin), repr(hmax), f"--seed={seed}", "--format=json"]
        out = json.loads(subprocess.run(args, check=True, capture_output=True, text=True).stdout)
        rows.append("\t".join([series, str(m), str(lag), ker, trans, str(B), str(nh), repr(hmin),
                               repr(hmax), str(seed), multiple(out["pvalue"], B),
                               " ".join(multiple(v, B) for v in out["pvalues"]),
                               " ".join(v.hex() for v in out["bandwidths"])]))
    (fixtures / "orvith_data.tsv").write_text("\n".join(rows) + "\n")
    for name, args in STUDIES.items():
        out = subprocess.run([str(bin_dir / "orvith_power"), *args, "--format=tsv"], check=True,
                             capture_output=True, text=True).stdout
        (fixtures / name).write_text(out)


if __name__ == "__main__":
    main()
