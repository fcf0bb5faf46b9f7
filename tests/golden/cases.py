#!/usr/bin/env python3
"""Writes the golden cases of orvith_data and checks them against the program.

    cases.py PROGRAM          compare the program with every case (exit 1 on a difference)
    cases.py PROGRAM --write  (re)write the expected files

Valid runs take their listing and p-value from oracle.py, an independent
recomputation; the messages of refused runs are written out here by hand.
"""
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

READ_ERR = "File reading error. Exiting...\n"

# name, arguments, expected status, stderr after the opening lines (None: oracle
# run); options are taken out of the arguments the way the program does it.
USAGE_HEAD = "Usage: orvith_data FILE [M L Ker Trans B Nh hmin hmax] [options]\n"
CASES = [
    ("data_noargs", [], 1, "orvith_data: no data file given (see --help)\n" + READ_ERR),
    ("data_missing", ["no_such_file.txt"], 1,
     "orvith_data: cannot open 'no_such_file.txt': No such file or directory\n" + READ_ERR),
    ("data_default", ["arch40.txt"], 0, None),
    ("data_kernel_c", ["arch40.txt", "2", "1", "c", "110", "30"], 0, None),
    ("data_kernel_d", ["arch40.txt", "2", "2", "double", "110", "30"], 0, None),
    ("data_trans_u", ["ties30.txt", "2", "1", "g", "117", "40"], 0, None),
    ("data_trans_c", ["arch40.txt", "3", "1", "g", "355", "30"], 0, None),
    ("data_trans_a", ["arch40.txt", "2", "1", "g", "97", "30"], 0, None),
    ("data_trans_letter", ["arch40.txt", "2", "1", "g", "n", "30"], 0, None),
    ("data_eight_args", ["forms.txt", "2", "1", "g", "110", "20", "4", "0.25"], 0, None),
    ("data_nine_args", ["forms.txt", "2", "1", "g", "110", "20", "3", "2", "0.5", "extra"], 0, None),
    ("data_single_bandwidth", ["arch40.txt", "3", "1", "g", "110", "20", "1"], 0, None),
    ("data_b1", ["arch40.txt", "3", "1", "g", "110", "1"], 0, None),
    ("data_bad_m", ["arch40.txt", "0"], 2, "orvith_data: M must be an integer of at least 1, got 0\n"),
    ("data_bad_ker", ["arch40.txt", "3", "1", "Gauss"], 2,
     "orvith_data: Ker must begin with g (Gaussian), c (Cauchy) or d (double exponential)\n"),
    ("data_bad_b", ["arch40.txt", "3", "1", "g", "110", "many"], 2,
     "orvith_data: B must be an integer of at least 1, got 0\n"),
    ("data_bad_nh", ["arch40.txt", "3", "1", "g", "110", "100", "0"], 2,
     "orvith_data: Nh must be an integer of at least 1, got 0\n"),
    ("data_bad_hmin", ["arch40.txt", "3", "1", "g", "110", "100", "5", "-0.5"], 2,
     "orvith_data: hmin must be a positive finite number\n"),
    ("data_tiny_hmax", ["arch40.txt", "3", "1", "g", "110", "100", "5", "0.5", "1e-310"], 2,
     "orvith_data: hmax must lie between 2^-512 (about 7.46e-155) and 2^510 (about 3.35e+153) for the "
     "Gaussian kernel, so that its scale 4h^2 and the scale's reciprocal are finite normal numbers; got 1e-310\n"),
    ("data_huge_b", ["arch40.txt", "3", "1", "g", "110", "2000000000"], 1,
     "orvith_data: cannot obtain storage for B = 2000000000 replicates of Nh = 5 bandwidths\n"),
    ("data_bad_token", ["badtoken.txt"], 1, "orvith_data: line 3: 'x3' is not a number\n" + READ_ERR),
    ("data_nan_token", ["nantoken.txt"], 1, "orvith_data: line 2: 'nan' is not a finite number\n" + READ_ERR),
    ("data_directory", ["."], 1, "orvith_data: cannot read '.': Is a directory\n" + READ_ERR),
    ("data_empty", ["empty.txt"], 1, "0 values read\norvith_data: a series of 0 values is too short "
     "for M = 3 and L = 1: at least 3 values are needed\n"),
    ("data_short", ["short2.txt", "2", "2"], 1, "2 values read\norvith_data: a series of 2 values is "
     "too short for M = 2 and L = 2: at least 3 values are needed\n"),
    ("data_constant", ["const8.txt", "3", "1", "g", "117"], 1, "8 values read\norvith_data: all 8 values "
     "are equal: every permutation of a constant series is the same series, so it cannot be tested\n"),
    ("data_huge_values", ["huge6.txt", "2"], 0, None),
    ("data_stdin", ["-", "2", "1", "g", "110", "20"], 0, None),
    ("data_seed", ["arch40.txt", "--seed=12345", "2", "1", "g", "110", "20"], 0, None),
    ("data_json", ["forms.txt", "2", "1", "c", "117", "15", "3", "--format=json"], 0, None),
    ("data_engine_reference", ["arch40.txt", "--engine=reference", "--threads=3"], 0, None),
    ("data_help", ["x.txt", "-h"], 0, ""),
    ("data_unknown_option", ["arch40.txt", "--frobnicate"], 2,
     "orvith_data: unknown option '--frobnicate' (see --help)\n"),
    ("data_seed_zero", ["arch40.txt", "--seed=0"], 2,
     "orvith_data: --seed needs a whole number from 1 to 2147483646, got '0'\n"),
    ("data_threads_abc", ["arch40.txt", "--threads=abc"], 2,
     "orvith_data: --threads needs a whole number of at least 1, got 'abc'\n"),
]
STDIN = {"data_stdin": "forms.txt"}
# A positional setting that is not a number is warned about after the opening line.
WARNED = {
    "data_trans_letter": "orvith_data: warning: the transform 'n' reads as the code 0 (no transform); "
                         "--transform=n selects the division by the standard deviation\n",
    "data_bad_b": "orvith_data: warning: B 'many' is not a whole number and reads as 0; "
                  "--reps gives it by name, read strictly\n",
}


def expected(name, args, status, tail):
    options = [a for a in args if a.startswith("--") or a == "-h"]
    pos = [a for a in args if a not in options]
    if "-h" in options or "--help" in options:
        return USAGE, ""
    if status == 2 and options:
        return "", tail
    err = ""
    if pos:
        err += "Opening file %s\n" % pos[0] + WARNED.get(name, "")
    if tail is not None:
        return "", err + tail
    import io, contextlib, json, oracle

    def letter_or_code(code):  # as the tables write a transform: its letter, or its number
        return chr(code) if 0x20 < code < 0x7F else str(code)
    seed = int(next((o.split("=")[1] for o in options if o.startswith("--seed=")), 1))
    as_json = "--format=json" in options
    text = open(os.path.join(HERE, STDIN.get(name, pos[0]))).read()
    out, perr = io.StringIO(), io.StringIO()
    with contextlib.redirect_stdout(out), contextlib.redirect_stderr(perr):
        h, pv, tp, q0 = oracle.main(["oracle.py"] + pos, seed=seed, listing=not as_json, text=text)
    if as_json:
        keys = ["M", "L", "Ker", "Trans", "B", "Nh", "hmin", "hmax"]
        given = dict(zip(keys, pos[1:]))
        obj = {"file": pos[0], "N": len(text.split()), "M": int(given.get("M", 3)),
               "L": int(given.get("L", 1)), "Ker": given.get("Ker", "g")[0],
               "Trans": int(given.get("Trans", 110)) & 0xFF, "kernel": given.get("Ker", "g")[0],
               "transform": letter_or_code(int(given.get("Trans", 110)) & 0xFF), "B": int(given.get("B", 100)),
               "Nh": int(given.get("Nh", 5)), "hmin": float(given.get("hmin", 0.5)),
               "hmax": float(given.get("hmax", 2.0)), "seed": seed, "bandwidths": h,
               "statistics": [float("%.8g" % q) for q in q0], "pvalues": pv, "pvalue": tp,
               "statistic": min(pv),
               "warnings": [], "dims": [int(given.get("M", 3))] * len(pv)}
        out = io.StringIO(json.dumps(obj, separators=(",", ":")) + "\n")
    return out.getvalue(), err + "%d values read\n" % len(text.split()) + perr.getvalue()


USAGE = None


def main():
    global USAGE
    prog, write = os.path.abspath(sys.argv[1]), "--write" in sys.argv
    # The usage text is the program's own; the case checks it goes to stdout,
    # whole, with status 0, and that it begins as documented.
    USAGE = subprocess.run([prog, "--help"], capture_output=True, text=True).stdout
    if not USAGE.startswith(USAGE_HEAD):
        print("--help does not begin with %r" % USAGE_HEAD)
        return 1
    bad = 0
    for name, args, status, tail in CASES:
        out, err = expected(name, args, status, tail)
        base = os.path.join(HERE, name)
        if write:
            open(base + ".args", "w").write("".join(a + "\n" for a in args))
            open(base + ".stdout", "w").write(out)
            open(base + ".stderr", "w").write(err)
            open(base + ".status", "w").write("%d\n" % status)
            if name in STDIN:
                open(base + ".stdin", "w").write(open(os.path.join(HERE, STDIN[name])).read())
        feed = open(os.path.join(HERE, STDIN[name])).read() if name in STDIN else ""
        r = subprocess.run([prog] + args, cwd=HERE, capture_output=True, text=True, input=feed)
        if (r.returncode, r.stdout, r.stderr) != (status, out, err):
            bad += 1
            print("%s: got status %d\n%s%s--- expected %d\n%s%s" %
                  (name, r.returncode, r.stdout, r.stderr, status, out, err))
    print("%d cases, %d differ" % (len(CASES), bad))
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
