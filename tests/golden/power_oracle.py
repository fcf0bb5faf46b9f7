#!/usr/bin/env python3
"""Independent recomputation of a power study, used to produce and check the
expected report of the power_* golden cases.

    power_oracle.py [M L Ker Trans B Nsim Nh hmin hmax] [--seed=S]

Writes the report on standard output and the progress text on standard
error, as the program does for a valid run. The 14 processes, the held
normal deviate and the driver are written here from their definitions; the
uniform generator, the transforms and the statistic come from oracle.py,
which the data-file cases already check. Python floats are IEEE doubles,
every formula is evaluated left to right as in the definitions, and sqrt,
log, pow and exp come from the same C library as the program's, so the
series agree to the last bit.

--clear-held makes every model also drop a held normal deviate when it
re-seeds. The program must not do that; the option exists to show that a
golden case is sensitive to it.
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from oracle import Ran1, grid, lead_int, normalise, pvalues, statistic, tolerance, transform  # noqa: E402


class Stream:
    """ran1 plus the polar normal generator with its held second deviate."""

    def __init__(self):
        self.u = Ran1(-1)
        self.held = None

    def reseed(self, seed, clear_held=False):
        self.u.s = -seed
        if clear_held:
            self.held = None

    def ran1(self):
        return self.u()

    def gasdev(self):
        if self.held is not None:
            g, self.held = self.held, None
            return g
        while True:
            v1 = 2.0 * self.u() - 1.0
            v2 = 2.0 * self.u() - 1.0
            rsq = v1 * v1 + v2 * v2
            if 0.0 < rsq < 1.0:
                break
        fac = math.sqrt(-2.0 * math.log(rsq) / rsq)
        self.held = v1 * fac
        return v2 * fac


# Each generator returns the whole 100-value array (burn-in left in place
# beyond n, None where nothing was written).

def m0(r, n):
    return [r.gasdev() for _ in range(n)]


def m1(r, n):
    prev, x = r.gasdev(), []
    for _ in range(n):
        e = r.gasdev()
        x.append(e + 0.8 * prev * prev)
        prev = e
    return x


def ma2(r, n, start, f):
    e = [r.gasdev() for _ in range(start)]   # only the last two are used
    lag2, lag1, x = e[-2], e[-1], []
    for _ in range(n):
        now = r.gasdev()
        x.append(f(now, lag1, lag2))
        lag2, lag1 = lag1, now
    return x


def ar(r, n, burn, f):
    v = r.gasdev()
    for _ in range(burn):
        v = f(v, r.gasdev())
    x = [v]
    for _ in range(n - 1):
        x.append(f(x[-1], r.gasdev()))
    return x


def m7(r, n):
    a = [None] * 100
    d = r.gasdev()
    a[0] = a[1] = d
    for i in range(2, 50):
        e = r.gasdev()
        a[i] = 0.6 * d * a[i - 2] + e
        d = e
    a[0], a[1] = a[48], a[49]
    for t in range(2, n):
        e = r.gasdev()
        a[t] = 0.6 * d * a[t - 2] + e
        d = e
    return a


def arch(r, n):
    v = r.gasdev()
    for _ in range(50):
        s = math.sqrt(1 + 0.4 * v * v)
        v = r.gasdev() * s
    x = [v]
    for _ in range(n - 1):
        x.append(r.gasdev() * math.sqrt(1 + 0.4 * x[-1] * x[-1]))
    return x


def garch(r, n):
    v, ht = r.gasdev(), 1.0
    for _ in range(50):
        ht = 0.8 * ht + 0.01 + 0.15 * v * v
        v = r.gasdev() * math.sqrt(ht)
    x = [v]
    for _ in range(n - 1):
        ht = 0.8 * ht + 0.01 + 0.15 * x[-1] * x[-1]
        x.append(r.gasdev() * math.sqrt(ht))
    return x


def tar(r, n):
    def step(w):
        e = r.gasdev()
        return -0.5 * w + e if w < 1 else 0.4 * e
    v = r.gasdev()
    for _ in range(50):
        v = step(v)
    x = []
    for _ in range(n):
        v = step(v)
        x.append(v)
    return x


def logistic(r, n):
    a = [None] * 100
    a[0] = r.ran1()
    for i in range(1, 10):
        a[i] = 4 * a[i - 1] * (1 - a[i - 1])
    a[0] = a[9]
    for t in range(1, n):
        a[t] = 4 * a[t - 1] * (1 - a[t - 1])
    return a


def henon(r, n):
    a = [None] * 100
    a[0] = r.gasdev() / 10
    a[1] = r.gasdev() / 3
    f = lambda p2, p1: 1 + 0.3 * p2 - 1.4 * p1 * p1
    for i in range(2, 30):
        a[i] = f(a[i - 2], a[i - 1])
    a[0], a[1] = a[28], a[29]
    for t in range(2, n):
        a[t] = f(a[t - 2], a[t - 1])
    return a


def henon_noise(r, n):
    a = henon(r, n)
    head = normalise(a[:n])
    return [head[t] + 0.2 * r.gasdev() for t in range(n)] + a[n:]


MODELS = [
    m0,
    m1,
    lambda r, n: ma2(r, n, 5, lambda e, l1, l2: e + 0.6 * (l1 * l1 + l2 * l2)),
    lambda r, n: ma2(r, n, 4, lambda e, l1, l2: e + 0.8 * l1 * l2),
    lambda r, n: ar(r, n, 49, lambda v, e: 0.3 * v + e),
    lambda r, n: ar(r, n, 49, lambda v, e: 0.8 * math.pow(abs(v), 0.5) + e),
    lambda r, n: ar(r, n, 49, lambda v, e: e + 1 if v > 0 else e - 1),
    m7,
    arch,
    garch,
    tar,
    logistic,
    henon,
    henon_noise,
]
# (generated length, tested length) per model
LENGTHS = [(50, 50) if m == 6 else (100, 20) if m >= 11 else (100, 100) for m in range(14)]


def permtest(r, x, ker, m, l, h, B):
    n, nh = len(x), len(h)
    Q = [statistic(ker, x, m, l, h)]
    for _ in range(B - 1):
        y = list(x)
        for i in range(n - 1):
            j = i + int(r.ran1() * (n - i))
            y[i], y[j] = y[j], y[i]
        Q.append(statistic(ker, y, m, l, h))
    pval = pvalues(r.ran1, Q, B, tolerance(n, m, l))
    T = [min(row) for row in pval]
    C = sum(1 for t in T if t < T[0])
    Ttail = sum(1 for t in T if t == T[0])
    return (C + math.ceil(r.ran1() * Ttail)) / B, pval[0]


def study(args, seed=1, clear_held=False, out=sys.stdout, err=sys.stderr):
    a = list(args)
    M = lead_int(a[0]) if len(a) > 0 else 3
    L = lead_int(a[1]) if len(a) > 1 else 1
    ker = a[2][0] if len(a) > 2 else 'g'
    trans = (lead_int(a[3]) & 0xFF) if len(a) > 3 else ord('n')
    B = lead_int(a[4]) if len(a) > 4 else 100
    Nsim = lead_int(a[5]) if len(a) > 5 else 1000
    Nh = lead_int(a[6]) if len(a) > 6 else 5
    hmin = float(a[7]) if len(a) > 7 else 0.5
    hmax = float(a[8]) if len(a) > 8 else 2.0
    h = grid(Nh, hmin, hmax)
    shown = hmin / hmax * hmax
    r = Stream()
    for model in range(14):
        err.write("\nModel: %d\n" % model)
        gen_n, test_n = LENGTHS[model]
        r.reseed(seed, clear_held)
        power, powerh = 0, [0] * Nh
        for nsim in range(Nsim):
            err.write("\r nsim = %d" % nsim)
            x = transform(trans, MODELS[model](r, gen_n)[:test_n])
            tp, p0 = permtest(r, x, ker, M, L, h, B)
            powerh = [c + (p <= 0.05) for c, p in zip(powerh, p0)]
            power += tp <= 0.05
        out.write("\nOverall power: %f\n" % (power / Nsim))
        out.write("\nModel Kernel Transform N Nh minh maxh Nsim B M L Power h[i] Power[i]\n")
        for k in range(Nh):
            out.write("%d %c %c %d %d %f %f %d %d %d %d %f %f %f\n" % (
                model, ker, chr(trans), test_n, Nh, shown, hmax, Nsim, B, M, L,
                power / Nsim, h[k], powerh[k] / Nsim))
    err.write("\n")  # the last progress line ends too


if __name__ == "__main__":
    pos = [a for a in sys.argv[1:] if not a.startswith("--")]
    seed = 1
    for a in sys.argv[1:]:
        if a.startswith("--seed="):
            seed = int(a[7:])
    study(pos, seed, "--clear-held" in sys.argv)
