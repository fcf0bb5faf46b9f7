#!/usr/bin/env python3
"""End-to-end checks of orvith_power as a user runs it.

    cli_cases.py PROGRAM

- resuming a table cut between blocks (inside a row, inside its header)
  gives the bytes of an uninterrupted run; a table of other settings, or
  with counts and powers this study does not print, is refused, untouched;
- the study's own options given twice are refused before anything is
  written;
- SIGINT stops the run between simulations: status 130, whole rows only,
  and the table then resumes to the uninterrupted bytes;
- an allocation that fails on the study's threads (address space limited
  with RLIMIT_AS) ends with status 1 and one message, never an abort;
- a series whose statistic is not a number rejects nothing, and the
  number of such series ends the process's progress;
- an error after progress text starts on its own line, and standard error
  ends with a line end; a failed write gives the system's reason.
Exit 1 on the first difference.
"""
import os
import resource
import signal
import subprocess
import sys
import tempfile
import time

PROG = os.path.abspath(sys.argv[1])
STUDY = ["2", "1", "g", "110", "20", "3", "2", "--format=tsv", "--threads=2"]
failures = 0


def check(ok, what):
    global failures
    if not ok:
        failures += 1
        print("FAIL: " + what)


def run(args, **kw):
    return subprocess.run([PROG] + args, capture_output=True, **kw)


def resume_cases(tmp):
    full = run(STUDY)
    check(full.returncode == 0 and full.stderr.endswith(b"\n"), "the full run")
    table = full.stdout
    lines = table.split(b"\n")
    # header, 14 blocks of 2 rows: cut after 5 blocks, after 5 blocks and
    # half a row, after 5 blocks and one row of the sixth, and nothing.
    cuts = {
        "between blocks": b"\n".join(lines[:11]) + b"\n",
        "inside a row": b"\n".join(lines[:11]) + b"\n" + lines[11][:7],
        "inside a block": b"\n".join(lines[:12]) + b"\n",
        "empty": b"",
        "cut inside the header": lines[0][:30],
        "header without its line end": lines[0],
        "finished": table,
    }
    for name, part in cuts.items():
        path = os.path.join(tmp, "part.tsv")
        open(path, "wb").write(part)
        r = run(STUDY + ["--resume=" + path])
        got = open(path, "rb").read()
        check(r.returncode == 0 and r.stdout == b"" and got == table,
              "resume %s: status %d, %d bytes of %d" % (name, r.returncode, len(got), len(table)))
    # A table not yet begun: --resume starts it.
    path = os.path.join(tmp, "new.tsv")
    r = run(STUDY + ["--resume", path])
    check(r.returncode == 0 and open(path, "rb").read() == table, "resume of a missing table")
    # Other settings (B = 19): refused with status 2, the file untouched.
    path = os.path.join(tmp, "other.tsv")
    open(path, "wb").write(cuts["between blocks"])
    r = run(["2", "1", "g", "110", "19", "3", "2", "--resume", path])
    check(r.returncode == 2 and b"row 1 has B '20' where this run has '19'" in r.stderr
          and open(path, "rb").read() == cuts["between blocks"],
          "resume with other settings: %d %r" % (r.returncode, r.stderr[-200:]))
    # A device is no table to complete (and /dev/full reads without end).
    r = run(STUDY + ["--resume=/dev/full"], timeout=60)
    check(r.returncode == 2 and r.stderr == b"orvith_power: --resume: /dev/full is not a regular file: "
          b"a table is completed in place\n", "resume of a device: %d %r" % (r.returncode, r.stderr))


def edited_row_cases(tmp):
    # Rows whose counts this study cannot give, or whose powers and
    # intervals are not what the program prints for their counts: refused
    # with the row's number, the file untouched. Models 0-1 at Nsim = 3: the
    # NLMA rows (3 and 4) reject once at each bandwidth.
    study = ["2", "1", "g", "110", "20", "3", "2", "--models=0-1", "--format=tsv"]
    table = run(study).stdout
    rows = [l.split(b"\t") for l in table.split(b"\n")]
    check(rows[3][16] == rows[3][19] == b"1", "edited rows: the fixture rejects once: %r" % rows[3])
    cases = [
        (2, 16, b"4", b"row 2: rejections_h '4' is not a whole number from 0 to Nsim = 3"),
        (3, 22, b"3", b"row 3: rejections_h 1 and not_a_number 3 add up to more than Nsim = 3"),
        (4, 19, b"2", b"row 4: rejections 2 differs from its level's first row, 1"),
        (2, 22, b"1", b"row 2: not_a_number 1 differs from its block's first row, 0"),
        (3, 12, b"0.5", b"row 3: power_h '0.5' is not what its counts print, '0.3333333333333333'"),
        (4, 18, b"0.79", b"row 4: power_h_hi '0.79' is not what its counts print, '0.7923403991979522'"),
        (1, 21, b"0.6", b"row 1: power_hi '0.6' is not what its counts print, '0.5614970317550454'"),
    ]
    path = os.path.join(tmp, "edited.tsv")
    for row, column, value, message in cases:
        edited = [list(r) for r in rows]
        edited[row][column] = value
        part = b"\n".join(b"\t".join(r) for r in edited)
        open(path, "wb").write(part)
        r = run(study + ["--resume=" + path])
        check(r.returncode == 2 and r.stderr.endswith(b" does not hold the beginning of this study: " + message + b"\n")
              and r.stdout == b"" and open(path, "rb").read() == part,
              "edited row %d column %d: %d %r" % (row, column, r.returncode, r.stderr[-160:]))
    # Saved with CR LF line ends: the header is no header cut short (the
    # table is not begun afresh over it), and a row's message quotes the
    # byte, on one line.
    open(path, "wb").write(table.replace(b"\n", b"\r\n"))
    r = run(study + ["--resume=" + path])
    check(r.returncode == 2 and r.stderr.endswith(b"its first line is not the header of an orvith_power "
                                                  b"--format=tsv table\n"), "CR LF header: %r" % r.stderr)
    open(path, "wb").write(table[:table.index(b"\n") + 1] + table[table.index(b"\n") + 1:].replace(b"\n", b"\r\n"))
    r = run(study + ["--resume=" + path])
    check(r.returncode == 2 and r.stderr.endswith(b": row 1 has seed '1\\x0d' where this run has '1'\n"),
          "CR LF rows: %r" % r.stderr)


def repeat_cases(tmp):
    # An option of the study's own given twice is refused before anything
    # is written; a second --resume does not choose the table.
    a, b = os.path.join(tmp, "a.tsv"), os.path.join(tmp, "b.tsv")
    for args in (["--models=0", "--models=1"], ["--length=30", "--length", "40"],
                 ["--alpha=0.05", "--alpha=0.1"], ["--dims=2", "--dims=2"],
                 ["--format=tsv", "--resume=" + a, "--resume=" + b]):
        r = run(["2", "1", "g", "110", "20", "2", "1"] + args)
        name = args[-1].split("=")[0] if "=" in args[-1] else args[-2]
        check(r.returncode == 2 and r.stdout == b""
              and r.stderr == b"orvith_power: " + name.encode() + b" is given twice\n"
              and not os.path.exists(a) and not os.path.exists(b),
              "given twice %r: %d %r" % (args, r.returncode, r.stderr))


def interrupt_case(tmp):
    # Three blocks of a few tenths of a second each (minutes under the
    # sanitizers): interrupted once the first is written, whatever the speed.
    args = ["2", "1", "g", "110", "100", "1000", "2", "--models=0-2", "--format=tsv", "--threads=1"]
    path = os.path.join(tmp, "stopped.tsv")
    with open(path, "wb") as out:
        p = subprocess.Popen([PROG] + args, stdout=out, stderr=subprocess.PIPE)
        deadline = time.time() + 600
        while p.poll() is None and time.time() < deadline and open(path, "rb").read().count(b"\n") < 3:
            time.sleep(0.01)
        p.send_signal(signal.SIGINT)
        err = p.communicate()[1]
    part = open(path, "rb").read()
    check(p.returncode == 130, "SIGINT: status %d" % p.returncode)
    check(err.endswith(b"\norvith_power: interrupted; the blocks that finished are written\n"),
          "SIGINT: message on its own line: %r" % err[-120:])
    check(part.endswith(b"\n") and part.count(b"\n") % 2 == 1, "SIGINT: whole blocks only, %d lines" % part.count(b"\n"))
    r = run(args + ["--resume=" + path])
    full = run(args)
    check(r.returncode == 0 and open(path, "rb").read() == full.stdout, "resume after SIGINT")


def allocation_case():
    # B large enough that each thread's arrays (2 B Nh doubles) take about
    # 400 MB, under an address-space limit of 1.5 GB: the calling thread's
    # arrays fit, those of the study's four threads do not. The storage
    # check counts them against the address space left and refuses the run
    # before any model starts.
    limit = 1536 << 20

    def cap():
        resource.setrlimit(resource.RLIMIT_AS, (limit, limit))

    # Four threads whatever the machine's cores (the available count follows them).
    r = run(["2", "1", "g", "110", "5000000", "8", "5", "--threads=4"], preexec_fn=cap,
            env=dict(os.environ, OMP_NUM_THREADS="4"))
    check(r.returncode == 1 and r.stdout == b"" and b"Model:" not in r.stderr
          and r.stderr.endswith(b"orvith_power: cannot obtain storage for B = 5000000 replicates of Nh = 5 "
                                b"bandwidths on 4 threads (about 2.3 GB)\n"),
          "allocation failure on the threads: status %d, %r" % (r.returncode, r.stderr[-200:]))


def not_a_number_case():
    # A few Henon starts in 12000 escape. At level 1 every series with a statistic rejects, so
    # the rejections are exactly the series without NaN.
    r = run(["2", "1", "g", "110", "5", "12000", "1", "--models=12", "--alpha=1",
             "--format=tsv"])
    rows = [l.split(b"\t") for l in r.stdout.splitlines()[1:]]
    nan = int(rows[0][22]) if len(rows) == 1 else 0
    note = b"\n%d of the 12000 series had a statistic that is not a number: counted as not rejected\n" % nan
    check(r.returncode == 0 and nan >= 1 and rows[0][16] == rows[0][19] == b"%d" % (12000 - nan)
          and r.stderr.endswith(b"\r nsim = 11999" + note),
          "not a number: %d %r %r" % (r.returncode, rows, r.stderr[-120:]))
    plain = run(["2", "1", "g", "110", "5", "20", "1"])
    check(b"not a number" not in plain.stderr, "no note without such series")


def dims_case(tmp):
    # --dims: one row per (M, bandwidth), and a table of it resumes to the
    # bytes of an uninterrupted run (its blocks are twice as long).
    study = ["3", "1", "g", "110", "20", "3", "2", "--dims=2-3", "--models=0-2", "--format=tsv", "--threads=2"]
    full = run(study)
    lines = full.stdout.split(b"\n")
    ms = [l.split(b"\t")[9] for l in lines[1:] if l]
    check(full.returncode == 0 and ms == [b"2", b"2", b"3", b"3"] * 3, "--dims rows: %r" % ms)
    path = os.path.join(tmp, "dims.tsv")
    open(path, "wb").write(b"\n".join(lines[:6]) + b"\n")
    r = run(study + ["--resume=" + path])
    check(r.returncode == 0 and open(path, "rb").read() == full.stdout, "--dims resume")
    for args, message in ((["--dims=3,2"], b"ascending order without repeats"),
                          (["--dims=0-2"], b"'0-2' is outside 1 to"),
                          (["--dims="], b"'' is not a whole number"),
                          (["4", "--dims=2,3"], b"--dims tests M up to 3, but M is given by position as 4")):
        r = run(args + ["--models=0"])
        check(r.returncode == 2 and message in r.stderr, "refusal %r: %r" % (args, r.stderr))


def write_error_case():
    # /dev/full refuses the first block: the message starts on a new line.
    with open("/dev/full", "wb") as full:
        r = subprocess.run([PROG, "2", "1", "g", "110", "5", "2", "1"], stdout=full,
                           stderr=subprocess.PIPE)
    check(r.returncode == 1 and r.stderr.endswith(
              b"\r nsim = 1\norvith_power: cannot write standard output: No space left on device\n"),
          "write error: %d %r" % (r.returncode, r.stderr[-80:]))


def resume_write_error_case(tmp):
    # A file-size limit stops the resumed table inside its first block:
    # the system's reason is given.
    def cap():
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE, (400, 400))

    path = os.path.join(tmp, "capped.tsv")
    r = run(STUDY + ["--resume=" + path], preexec_fn=cap)
    check(r.returncode == 1 and r.stderr.endswith(b"\norvith_power: cannot write " + path.encode() + b": File too large\n")
          and os.path.getsize(path) == 400,
          "resumed table write error: %d %r" % (r.returncode, r.stderr[-120:]))


with tempfile.TemporaryDirectory() as tmp:
    resume_cases(tmp)
    edited_row_cases(tmp)
    repeat_cases(tmp)
    resume_write_error_case(tmp)
    interrupt_case(tmp)
    dims_case(tmp)
# AddressSanitizer reserves terabytes of address space at start, which no
# address-space limit leaves room for: that build cannot run this case.
if b"__asan_init" in open(PROG, "rb").read():
    print("allocation case: not run under AddressSanitizer")
else:
    allocation_case()
not_a_number_case()
write_error_case()
print("%d failures" % failures)
sys.exit(1 if failures else 0)
