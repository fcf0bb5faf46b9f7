#!/usr/bin/env python3
"""orvith_data's tsv result loads into pandas (and R, when it is installed)
with one call, as the README shows.

    data_tsv_pandas.py ORVITH_DATA EXAMPLES_DIR

Exit 77 (skipped) when pandas is not installed.
"""
import glob
import io
import os
import shutil
import subprocess
import sys

try:
    import pandas
except ImportError:
    print("pandas is not installed (Debian: python3-pandas): skipped")
    sys.exit(77)

prog, examples = os.path.abspath(sys.argv[1]), sys.argv[2]
files = sorted(glob.glob(os.path.join(examples, "*.txt")))
out = subprocess.run([prog, "--format=tsv", "-m", "2", "-t", "a"] + files, check=True,
                     capture_output=True, text=True).stdout

table = pandas.read_csv(io.StringIO(out), sep="\t")
problems = []
if table.shape != (5 * len(files), 17):
    problems.append("shape %r" % (table.shape,))
if list(table["file"].unique()) != files:
    problems.append("files %r" % list(table["file"].unique()))
for c in ("N", "M", "B", "bandwidth", "statistic", "pvalue_h", "pvalue"):
    if not pandas.api.types.is_numeric_dtype(table[c]):
        problems.append("column %s is not numeric" % c)
if not table["pvalue"].between(0.01, 1).all() or not (table["M"] == 2).all():
    problems.append("values out of range")

rscript = shutil.which("Rscript")
if rscript:
    r = subprocess.run([rscript, "-e", "t <- read.delim(file('stdin')); cat(dim(t), is.numeric(t$statistic))"],
                       input=out, capture_output=True, text=True)
    if r.stdout.split() != [str(5 * len(files)), "17", "TRUE"]:
        problems.append("R's read.delim gives %r %r" % (r.stdout, r.stderr))

for p in problems:
    print("FAIL:", p)
sys.exit(1 if problems else 0)
