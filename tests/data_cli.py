#!/usr/bin/env python3
"""End-to-end checks of orvith_data's named form, its tsv and JSON Lines
results, delimited files, warnings and failure reporting.

    data_cli.py ORVITH_DATA EXAMPLES_DIR [ORVITH_POWER]

Exit status 0 when every check holds; each failure is printed.
"""
import json
import os
import re
import subprocess
import sys
import tempfile
import time

PROG, EXAMPLES = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
POWER = os.path.abspath(sys.argv[3]) if len(sys.argv) > 3 else None
READ_ERR = "File reading error. Exiting...\n"
failures = []


def run(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE, prog=PROG):
    r = subprocess.run([prog] + args, cwd=EXAMPLES, stdout=stdout, stderr=stderr, text=True)
    return r.returncode, r.stdout or "", r.stderr or ""


def check(cond, what):
    if not cond:
        failures.append(what)


def tsv_rows(text):
    lines = text.splitlines()
    return lines[0].split("\t"), [line.split("\t") for line in lines[1:]]


SETTINGS = ["-m", "2", "-t", "a", "-B", "30"]
FILES = ["arch.txt", "noise.txt", "ticks.txt"]

# The named form of one file writes what the positional form writes.
pos = run(["arch.txt", "2", "1", "g", "97", "30"])
named = run(SETTINGS + ["arch.txt"])
check(pos == named, "named and positional form differ:\n%r\n%r" % (pos, named))

# Several files: each file's rows and JSON line are those of a run on it alone.
status, together, _ = run(SETTINGS + ["--format=tsv"] + FILES)
check(status == 0, "tsv run failed")
header, rows = tsv_rows(together)
alone = []
for f in FILES:
    h, r = tsv_rows(run(SETTINGS + ["--format=tsv", f])[1])
    check(h == header, "tsv header differs for %s" % f)
    alone += r
check(rows == alone, "several files' tsv rows differ from the single-file runs")
lines = run(SETTINGS + ["--format=json"] + FILES)[1].splitlines()
check(lines == [run(SETTINGS + ["--format=json", f])[1].rstrip("\n") for f in FILES],
      "JSON Lines differ from the single-file runs")

# tsv and JSON numbers equal the text output's.
col = {name: i for i, name in enumerate(header)}
for f, line in zip(FILES, lines):
    obj = json.loads(line)
    _, out, err = run(SETTINGS + [f])
    listed = [float(v) for v in re.findall(r"^ h = (\S+)$", out, re.M)]
    pvalue = float(re.search(r"^p-value: (\S+)$", err, re.M).group(1))  # to 6 decimals
    mine = [r for r in rows if r[0] == f]
    check(len(mine) == 5 and len(obj["statistics"]) == 5, "%s: not 5 bandwidths" % f)
    check(["%f" % float(r[col["bandwidth"]]) for r in mine] == ["%f" % v for v in listed],
          "%s: tsv bandwidths differ from the listing" % f)
    check(["%f" % v for v in obj["bandwidths"]] == ["%f" % v for v in listed],
          "%s: JSON bandwidths differ from the listing" % f)
    check({"%f" % float(r[col["pvalue"]]) for r in mine} == {"%f" % pvalue} == {"%f" % obj["pvalue"]},
          "%s: overall p-value differs from the text output" % f)
    check([float(r[col["pvalue_h"]]) for r in mine] == obj["pvalues"],
          "%s: per-bandwidth p-values differ between tsv and JSON" % f)
    check([float(r[col["statistic"]]) for r in mine] == obj["statistics"],
          "%s: statistics differ between tsv and JSON" % f)
    check(all(-1.0 <= s < 1.0 for s in obj["statistics"]), "%s: statistic out of range" % f)

# Same output with the reference engine.
check(run(SETTINGS + ["--format=tsv", "--engine=reference"] + FILES)[1] == together,
      "fast and reference engines give different tsv")

# Warnings: named form only, one line each on stderr and in the results.
_, out, err = run(["-B", "10", "-t", "u", "--format=json", "arch.txt"])
warned = [l for l in err.splitlines() if l.startswith("orvith_data: warning: ")]
check(len(warned) == 2 and "B = 10" in warned[0] and "--hmin 0.15 --hmax 0.6" in warned[1],
      "warnings on stderr: %r" % err)
check(["orvith_data: warning: " + w for w in json.loads(out)["warnings"]] == warned,
      "JSON warnings differ from stderr's")
_, out, _ = run(["-B", "10", "--format=tsv", "arch.txt"])
head, rows = tsv_rows(out)
check(all(r[head.index("warnings")].startswith("with B = 10") for r in rows), "tsv warnings column")
check(head[-1] == "dim" and all(r[-1] == r[head.index("M")] for r in rows), "tsv dim column holds M")
check("warning" not in run(["arch.txt", "3", "1", "g", "117", "10"])[2],
      "the positional form warns")
check("warning" not in run(["-t", "u", "--hmin", "0.15", "--hmax", "0.6", "arch.txt"])[2],
      "a fitting rank-score grid is warned about")

# --quiet: no progress; with a --format, nothing but errors on stderr.
status, out, err = run(["--quiet", "-B", "10", "--format=tsv", "arch.txt"])
check(status == 0 and err == "" and out.count("\n") == 6, "--quiet --format=tsv: %r" % err)
check(run(["--quiet", "arch.txt", "2"])[2] == run(["arch.txt", "2"])[2].split("300 values read\n")[1],
      "--quiet text leaves more than the progress out")

with tempfile.TemporaryDirectory() as tmp:
    # A column of a CSV or TSV file tests as the plain file of its values.
    values = open(os.path.join(EXAMPLES, "arch.txt")).read().split()
    csv = os.path.join(tmp, "prices.csv")
    open(csv, "w").write("date,\"price, close\"\n" +
                         "".join('2024-%d,"%s"\n' % (i, v) for i, v in enumerate(values)))
    tsv = os.path.join(tmp, "prices.tsv")
    open(tsv, "w").write("".join("%d\t%s\n" % (i, v) for i, v in enumerate(values)))
    plain = run(SETTINGS + ["--format=json", "arch.txt"])[1]
    for args in (["--column=price, close", csv], ["--column", "2", csv], ["--column=2", tsv]):
        got = run(SETTINGS + ["--format=json"] + args)[1]
        check(got and json.loads(got)["pvalues"] == json.loads(plain)["pvalues"],
              "column %r differs from the plain file" % args)
    gap = os.path.join(tmp, "gap.csv")
    open(gap, "w").write("t,v\n1,0.5\n2,NA\n3,1\n")
    status, out, err = run(["-m", "2", "--column=v", "--quiet", gap])
    check(status == 1 and out == "" and err.startswith("orvith_data: %s: line 3: 'NA' in column 'v'" % gap)
          and err.endswith(READ_ERR), "NA field: %r" % err)

    # Several columns: each is tested as --column=K alone tests it, its rows
    # and record naming it; a column that cannot be tested gets its error
    # and the others go on, with status 1.
    noise = open(os.path.join(EXAMPLES, "noise.txt")).read().split()
    wide = os.path.join(tmp, "wide.csv")
    open(wide, "w").write("t,arch,noise,flat\n" + "".join(
        "%d,%s,%s,5\n" % (i, a, b) for i, (a, b) in enumerate(zip(values, noise))))
    single = {(k, f): run(SETTINGS + ["--column=%d" % k, wide] + ([f] if f else []))
              for k in (1, 2, 3, 4) for f in ("", "--format=json", "--format=tsv")}
    status, out, err = run(SETTINGS + ["--column=all", "--format=json", wide])
    records = [json.loads(line) for line in out.splitlines()]
    check(status == 1 and [r.get("column") for r in records] == [1, 2, 3, 4], "--column=all records: %r" % out[:200])
    for k, r in zip((1, 2, 3), records):
        want = json.loads(single[(k, "--format=json")][1])
        check(r.pop("column") == k and r == want, "column %d of --column=all differs from --column=%d" % (k, k))
    check(records[3].keys() == {"file", "column", "error"} and "column 4: all " in records[3]["error"]
          and single[(4, "--format=json")][0] == 1, "constant column: %r" % records[3])
    check("orvith_data: %s: column 4: all " % wide in err and "p-value" in err.split("Column 3\n")[1],
          "constant column's error line: %r" % err)
    status, out, _ = run(SETTINGS + ["--column=2-3", "--format=tsv", wide])
    head, rows = tsv_rows(out)
    want = [r + [str(k)] for k in (2, 3) for r in tsv_rows(single[(k, "--format=tsv")][1])[1]]
    check(status == 0 and head == tsv_rows(single[(2, "--format=tsv")][1])[0] + ["column"] and rows == want,
          "--column=2-3 tsv differs from the single columns")
    status, out, _ = run(SETTINGS + ["--column=1,3", wide])
    check(status == 0 and out == "".join("Column %d\n" % k + single[(k, "")][1] for k in (1, 3)),
          "--column=1,3 text blocks: %r" % out[:200])
    for bad in ("3,2", "1,1", "0-2", "2-", "1,,3"):
        status, _, err = run(SETTINGS + ["--column=" + bad, wide])
        check(status == 2 and err.startswith("orvith_data: --column needs column numbers"), "--column=%s: %r" % (bad, err))

    # Missing values at the ends: left out only with --omit-missing-ends;
    # one inside the series is refused, with its line, either way.
    ends = os.path.join(tmp, "ends.csv")
    open(ends, "w").write("d,v\n0,NA\n1,\n" + "".join("%d,%s\n" % (i + 2, v) for i, v in enumerate(values)) + "x,nan\n")
    plain_json = dict(json.loads(plain), file=None)
    status, out, err = run(SETTINGS + ["--omit-missing-ends", "--column=v", "--format=json", ends])
    check(status == 0 and dict(json.loads(out), file=None) == plain_json and
          "%d values read, 3 missing at the ends left out\n" % len(values) in err, "missing ends: %r" % err)
    status, out, err = run(SETTINGS + ["--column=v", ends])
    check(status == 1 and out == "" and "line 2: 'NA' in column 'v' marks a missing value," in err,
          "missing ends without the option: %r" % err)
    spaced = os.path.join(tmp, "ends.txt")
    open(spaced, "w").write("nan NA\n" + "\n".join(values) + "\nNA\n")
    status, out, _ = run(SETTINGS + ["--omit-missing-ends", "--format=json", spaced])
    check(status == 0 and dict(json.loads(out), file=None) == plain_json, "missing ends of a plain file")
    inside = os.path.join(tmp, "inside.txt")
    open(inside, "w").write("\n".join(values[:5] + ["NA"] + values[5:]) + "\n")
    status, out, err = run(SETTINGS + ["--omit-missing-ends", inside])
    check(status == 1 and out == "" and "line 6: 'NA' marks a missing value inside the series" in err,
          "missing value inside: %r" % err)

    # Failures: an unopenable file names itself and the reason; with several
    # files the later ones are still tested, and the status says one failed.
    status, out, err = run(["-m", "2", "arch.txt", "no_such.txt", "noise.txt"])
    check(status == 1 and out.count("Bandwidth values") == 2 and READ_ERR not in err and
          "Opening file no_such.txt\norvith_data: cannot open 'no_such.txt': No such file or directory\n"
          "Opening file noise.txt\n" in err, "unopenable second file: %r" % err)
    status, out, err = run(["noisy.txt"])
    check((status, out, err) == (1, "", "Opening file noisy.txt\norvith_data: cannot open 'noisy.txt': "
                                 "No such file or directory\n" + READ_ERR), "missing file: %r" % err)

# Several dimensions: one dimension is the plain test; a list gives one
# entry per (M, bandwidth), dimension-major, in every format.
check(run(["--dims=2", "-B", "30", "--format=json", "arch.txt"]) == run(["-m", "2", "-B", "30", "--format=json", "arch.txt"]),
      "--dims=2 differs from -m 2")
_, out, _ = run(["--dims=2-3", "-B", "30", "--format=json", "arch.txt"])
obj = json.loads(out)
check(obj["M"] == 3 and obj["dims"] == [2] * 5 + [3] * 5 and len(obj["pvalues"]) == 10
      and len(obj["statistics"]) == 10 and len(obj["bandwidths"]) == 5, "--dims JSON: %r" % obj)
head, rows = tsv_rows(run(["--dims=2,3", "-B", "30", "--format=tsv", "arch.txt"])[1])
check([r[-1] for r in rows] == ["2"] * 5 + ["3"] * 5
      and [r[head.index("pvalue_h")] for r in rows] == [repr(p) if p != int(p) else str(p) for p in obj["pvalues"]]
      and [r[head.index("bandwidth")] for r in rows][:5] == [r[head.index("bandwidth")] for r in rows][5:],
      "--dims tsv rows: %r" % rows)
status, out, err = run(["--dims=2,3", "-B", "30", "arch.txt"])
lines = out.splitlines()
check(status == 0 and lines[0] == "Bandwidth values" and lines[1] == " M = 2, h = 2.000000"
      and lines[10] == " M = 3, h = 0.500000" and len(lines) == 11
      and err.endswith("p-value: %f\n" % obj["pvalue"]), "--dims text: %r %r" % (out, err))
status, _, err = run(["--dims=3,2", "arch.txt"])
check(status == 2 and "ascending order without repeats" in err, "--dims out of order: %r" % err)

# A bandwidth outside the kernel's range is refused with the range, also
# one below the smallest double.
for h, range_ in (("4.9e-324", "2^-512 (about 7.46e-155) and 2^510 (about 3.35e+153) for the Gaussian"),
                  ("1e-400", "2^-512 (about 7.46e-155) and 2^510 (about 3.35e+153) for the Gaussian")):
    status, out, err = run(["--hmin=" + h, "arch.txt"])
    check(status == 2 and out == "" and err.startswith("orvith_data: hmin must lie between " + range_),
          "--hmin=%s: %d %r" % (h, status, err))
status, _, err = run(["-k", "d", "--hmax=1e308", "arch.txt"])
check(status == 2 and "2^-1022 (about 2.23e-308) and 2^1020 (about 1.12e+307) for the double exponential" in err,
      "--hmax=1e308 for d: %r" % err)

# Storage is counted against the address space the process has left: the
# replicates' arrays alone, or with a short series the engine's arrays of
# 10^7 bandwidths, are refused at once (no tsv row, at most the header);
# an ordinary run fits.
def capped(args, limit=1 << 30):
    import resource
    cap = lambda: resource.setrlimit(resource.RLIMIT_AS, (limit, limit))
    r = subprocess.run([PROG] + args, cwd=EXAMPLES, capture_output=True, text=True, preexec_fn=cap)
    return r.returncode, r.stdout, r.stderr


# AddressSanitizer reserves terabytes of address space at start, which no
# address-space limit leaves room for: that build skips these cases.
UNDER_ASAN = b"__asan_init" in open(PROG, "rb").read()
if UNDER_ASAN:
    print("storage under an address-space limit: not run under AddressSanitizer")
else:
    with tempfile.TemporaryDirectory() as tmp:
        thirty = os.path.join(tmp, "thirty.txt")
        with open(thirty, "w") as f:
            f.write("\n".join(str((7 * t) % 30) for t in range(30)) + "\n")
        for args, tail in ((["-B", "10", "--bandwidths=100000000"], "B = 10 replicates of Nh = 100000000 bandwidths\n"),
                           (["-B", "2", "--bandwidths=10000000"],
                            "B = 2 replicates of Nh = 10000000 bandwidths on a series of 30 values on 1 thread\n")):
            status, out, err = capped(args + ["--threads=1", "--format=tsv", thirty])
            check(status == 1 and out.count("\n") <= 1 and err.endswith(": cannot obtain storage for " + tail),
                  "storage under 1 GB: %r: %d %r" % (args, status, err))
        status, out, err = capped(["-B", "20", "--threads=1", thirty])
        check(status == 0 and "p-value: " in err, "an ordinary run under 1 GB: %d %r" % (status, err))

# Failed writes end with status 1, with a message while stderr takes one.
with open("/dev/full", "w") as full:
    # (A result of 100 rows fills the output buffer before its flush.)
    for args in (["arch.txt", "2", "1", "g", "110", "20"], ["--format=tsv", "-B", "20", "arch.txt"],
                 ["--format=tsv", "-B", "20", "--bandwidths=100", "arch.txt"], ["--help"], ["--version"]):
        status, _, err = run(args, stdout=full)
        check(status == 1 and err.endswith("orvith_data: cannot write standard output: "
                                           "No space left on device\n"), "stdout full %r: %d %r" % (args, status, err))
    status, out, _ = run(["arch.txt", "2", "1", "g", "110", "20"], stderr=full)
    check(status == 1 and out.startswith("Bandwidth values\n"), "stderr full: status %d" % status)
    if POWER:
        status, _, err = run(["--version"], stdout=full, prog=POWER)
        check(status == 1 and "cannot write standard output" in err, "orvith_power --version, stdout full")

with tempfile.TemporaryDirectory() as tmp:
    # A batch with a bad file in the middle: its error line, no tsv rows, a JSON
    # record with file and error; the files after it are tested.
    bad = {"token": ("1 2\nx3\n", "line 2: 'x3' is not a number"),
           "constant": ("5 5 5 5 5 5\n", "all 6 values are equal")}
    for kind, (text, reason) in bad.items():
        path = os.path.join(tmp, kind + ".txt")
        open(path, "w").write(text)
        batch = SETTINGS + ["arch.txt", path, "noise.txt"]
        status, out, err = run(batch + ["--format=tsv"])
        message = "orvith_data: %s: %s" % (path, reason)
        good_rows = tsv_rows(run(SETTINGS + ["--format=tsv", "arch.txt", "noise.txt"])[1])
        check(status == 1 and tsv_rows(out) == good_rows and message in err and READ_ERR not in err
              and err.count("p-value: ") == 2, "%s file in a tsv batch: %d %r" % (kind, status, err))
        status, out, err = run(batch + ["--format=json"])
        lines = out.splitlines()
        check(status == 1 and len(lines) == 3 and lines[0] == run(SETTINGS + ["--format=json", "arch.txt"])[1].rstrip()
              and lines[2] == run(SETTINGS + ["--format=json", "noise.txt"])[1].rstrip()
              and sorted(json.loads(lines[1])) == ["error", "file"] and json.loads(lines[1])["file"] == path
              and ("orvith_data: " + json.loads(lines[1])["error"] + "\n") in err
              and json.loads(lines[1])["error"].startswith(message[len("orvith_data: "):]),
              "%s file in a JSON batch: %r" % (kind, lines))

    # A batch killed between files: the table holds the finished files' rows.
    # A FIFO with no writer holds the run at its third file.
    fifo = os.path.join(tmp, "held.fifo")
    os.mkfifo(fifo)
    table, progress = os.path.join(tmp, "t.tsv"), os.path.join(tmp, "progress")
    with open(table, "w") as t, open(progress, "w") as e:
        p = subprocess.Popen([PROG] + SETTINGS + ["--format=tsv", "arch.txt", "noise.txt", fifo, "ticks.txt"],
                             cwd=EXAMPLES, stdout=t, stderr=e)
    deadline = time.time() + 60
    while "Opening file " + fifo not in open(progress).read() and p.poll() is None and time.time() < deadline:
        time.sleep(0.05)
    p.kill()
    p.wait()
    check(open(table).read() == run(SETTINGS + ["--format=tsv", "arch.txt", "noise.txt"])[1],
          "a batch killed at its third file: the table does not hold the first two files' rows")

    # Standard descriptors closed at start: results byte-identical to an ordinary
    # run, a closed standard error changes nothing else, a closed standard output
    # where results go is status 1 with the system's reason.
    def closed(fds, args, prog=PROG, stdin=subprocess.DEVNULL):
        r = subprocess.run([prog] + args, cwd=EXAMPLES, stdin=stdin, capture_output=True, text=True,
                           preexec_fn=lambda: [os.close(fd) for fd in fds])
        return r.returncode, r.stdout, r.stderr
    lost = "orvith_data: cannot write standard output: Bad file descriptor\n"
    for args in (SETTINGS + ["--format=tsv", "arch.txt", "noise.txt"], ["arch.txt", "2", "1", "g", "110", "30"]):
        status, out, err = run(args)
        check(closed([2], args)[:2] == (status, out) == (0, out) and out, "stderr closed: %r" % args)
        check(closed([0], args) == (status, out, err), "stdin closed: %r" % args)
        got = closed([1], args)
        check(got[0] == 1 and got[2].endswith(lost) and got[2].count(lost) == 1, "stdout closed %r: %r" % (args, got))
        check(closed([1, 2], args)[0] == 1, "stdout and stderr closed: %r" % args)
    got = closed([0], ["-m", "2", "-"])
    check(got[0] == 1 and "cannot read '-': Bad file descriptor" in got[2], "stdin closed, reading -: %r" % (got,))
    check(closed([1], ["--version"])[::2] == (1, lost), "--version, stdout closed")

    if POWER:
        study = ["2", "1", "g", "110", "20", "2", "2", "--models=0,5", "--format=tsv"]
        status, whole, _ = run(study, prog=POWER)
        check(status == 0 and whole.count("\n") == 5, "power study: %d" % status)
        check(closed([2], study, prog=POWER)[:2] == (0, whole), "orvith_power, stderr closed")
        got = closed([1], study, prog=POWER)
        check(got[0] == 1 and "cannot write standard output" in got[2], "orvith_power, stdout closed: %r" % (got,))
        # Resuming a table cut after model 0 with a standard descriptor closed.
        for fds in ([2], [1], [0, 1, 2]):
            resumed = os.path.join(tmp, "resumed.tsv")
            open(resumed, "w").write("".join(whole.splitlines(True)[:3]))
            status, _, _ = closed(fds, study + ["--resume=" + resumed], prog=POWER)
            check(status == 0 and open(resumed).read() == whole,
                  "orvith_power --resume with %r closed: %d, %r" % (fds, status, open(resumed).read()[-200:]))

# Options given twice are refused like a repeated setting, in both programs.
for prog, name in ((PROG, "orvith_data"), (POWER, "orvith_power")):
    if not prog:
        continue
    for option, a, b in (("--seed", "2", "3"), ("--threads", "1", "2"), ("--format", "tsv", "text"),
                         ("--engine", "fast", "reference")):
        status, out, err = run([option + "=" + a, "arch.txt" if prog == PROG else "2", option, b], prog=prog)
        check((status, out, err) == (2, "", "%s: %s is given twice\n" % (name, option)),
              "%s %s twice: %d %r" % (name, option, status, err))

# A positional setting that is not a number keeps its reading (as 0, or its
# leading number) and is warned about; the output is that of the number it reads as.
for args, meant, warning in (
        (["arch.txt", "2", "1", "g", "u", "30"], ["arch.txt", "2", "1", "g", "0", "30"],
         "the transform 'u' reads as the code 0 (no transform); --transform=u selects the rank transform"),
        (["arch.txt", "2x", "1", "g", "110", "30"], ["arch.txt", "2", "1", "g", "110", "30"],
         "M '2x' is not a whole number and reads as 2; --dim gives it by name, read strictly"),
        (["arch.txt", "2", "1", "g", "110", "30", "5", "0.5", "2,0"], ["arch.txt", "2", "1", "g", "110", "30", "5", "0.5", "2"],
         "hmax '2,0' is not a number and reads as 2; --hmax gives it by name, read strictly")):
    status, out, err = run(args)
    want = run(meant)
    check(status == want[0] == 0 and out == want[1] and err.splitlines()[1] == "orvith_data: warning: " + warning
          and err.replace(err.splitlines()[1] + "\n", "") == want[2], "positional %r: %r" % (args, err))
if POWER:
    status, out, err = run(["2", "1", "g", "u", "20", "2", "2", "--models=0"], prog=POWER)
    want = run(["2", "1", "g", "0", "20", "2", "2", "--models=0"], prog=POWER)
    warned = "orvith_power: warning: the transform 'u' reads as the code 0 (no transform); the code 117 selects the rank transform\n"
    check(status == 0 and out == want[1] and err == warned + want[2], "orvith_power positional 'u': %r" % err)

# A setting out of range is refused with the library's message in the
# programs' names, status 2, nothing on standard output.
refusals = [
    (PROG, ["arch.txt", "0"], "M must be an integer of at least 1, got 0"),
    (PROG, ["arch.txt", "3", "1", "x"], "Ker must begin with g (Gaussian), c (Cauchy) or d (double exponential)"),
    (PROG, ["arch.txt", "3", "1", "g", "110", "100", "0"], "Nh must be an integer of at least 1, got 0"),
    (PROG, ["arch.txt", "3", "1", "g", "110", "100", "5", "0"], "hmin must be a positive finite number"),
    (POWER, ["3", "0"], "L must be an integer of at least 1, got 0"),
    (POWER, ["3", "1", "g", "110", "100", "0"], "Nsim must be an integer of at least 1, got 0"),
    (POWER, ["22"], "M = 22 and L = 1 give (M - 1) L = 21, which must be below 20: models 11 to 13 test series "
                    "of 20 values"),
]
for prog, args, message in refusals:
    if prog is None:
        continue
    status, out, err = run(args, prog=prog)
    want = "%s: %s" % (os.path.basename(prog), message)
    check(status == 2 and out == "" and err.splitlines()[-1:] == [want], "refusal %r: %r" % (args, err))

for f in failures:
    print("FAIL:", f)
print("%d failures" % len(failures))
sys.exit(1 if failures else 0)
