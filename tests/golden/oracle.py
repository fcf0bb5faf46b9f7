#!/usr/bin/env python3
"""Independent recomputation of a data-file test, used to produce and check
the expected p-value lines of the golden cases.

    oracle.py FILE [M L Ker Trans B Nh hmin hmax]

Prints the bandwidth listing on standard output and the p-value line on
standard error, as the program does for a valid run. Written from the
definitions (generator, transforms, statistic, permutation test) without
the C++ sources' structure; Python floats are IEEE doubles and math.exp,
math.pow and math.tan come from the same C library, so the p-values agree
exactly on series without near-ties.

Ranks: tied values share their mid-rank. p-values: statistics closer than
the rounding tolerance of the statistic tie, groups chained from the
largest down; a statistic that is not a number has p-value 1.
"""
import math
from fractions import Fraction
import re
import sys

IA, IM, IQ, IR, NTAB = 16807, 2147483647, 127773, 2836, 32
NDIV = 1 + (IM - 1) // NTAB
AM, RNMX = 4.656612875245797e-10, 0.99999988


class Ran1:
    def __init__(self, seed=-1):
        self.s, self.iy, self.iv = seed, 0, [0] * NTAB

    def _step(self):
        self.s = (IA * self.s) % IM  # Schrage's factorisation gives the same value

    def __call__(self):
        if self.s <= 0 or self.iy == 0:
            self.s = 1 if -self.s < 1 or self.s == -2**31 else -self.s
            for j in range(NTAB + 7, -1, -1):
                self._step()
                if j < NTAB:
                    self.iv[j] = self.s
            self.iy = self.iv[0]
        self._step()
        j = self.iy // NDIV
        self.iy = self.iv[j]
        self.iv[j] = self.s
        t = AM * self.iy
        return RNMX if t > RNMX else t


def spread(x):
    """The values scaled by the power of two that brings the largest into
    [1, 2), with their mean and sample deviation in exact rational arithmetic
    (NaN for infinite values or a single one)."""
    n = len(x)
    if n < 2 or not all(math.isfinite(v) for v in x):
        return list(x), math.nan, math.nan
    big = max(abs(v) for v in x)
    e = math.frexp(big)[1] - 1 if big else 0
    y = [math.ldexp(v, -e) for v in x]
    mean = sum(Fraction(v) for v in y) / n
    var = sum((Fraction(v) - mean) ** 2 for v in y) / (n - 1)
    return y, mean, math.sqrt(var)


def normalise(x):
    """Divided by the sample deviation, not centred."""
    y, _, sd = spread(x)
    return [v / sd for v in y]


def standardise(x):
    """Centred, then divided by the sample deviation."""
    y, mean, sd = spread(x)
    return [float(Fraction(v) - mean) / sd for v in y]


def ranks(x):
    """Mid-ranks: the average of the 0-based sorted positions of equal values."""
    r = []
    for v in x:
        below = sum(1 for w in x if w < v)
        equal = sum(1 for w in x if w == v)
        r.append(below + (equal - 1) / 2.0)
    return r


def transform(code, x):
    n = len(x)
    uni = lambda: [(r + 1.0) / (n + 1.0) for r in ranks(x)]
    if code == ord('c'):
        return normalise([math.tan((u - 0.5) * 3.141592653589793) for u in uni()])
    if code == ord('a'):
        return normalise([abs(v) for v in x])
    if code == ord('n'):
        return standardise(x)
    if code == ord('u'):
        return uni()
    return list(x)


def statistic(ker, x, m, l, h):
    n, nvec = len(x), len(x) - (m - 1) * l
    out = []
    for hk in h:
        if ker == 'g':
            v = 4.0 * hk * hk
            coord = lambda d: d * d
            pair = lambda s: math.exp(-s / v)
        elif ker == 'd':
            v = 4.0 * hk
            coord = abs
            pair = lambda s: math.exp(-s / v)
        else:
            v = hk * hk
        K = (lambda d: 1.0 / (d * d / v + 1.0)) if ker == 'c' else (lambda d: pair(coord(d)))
        # C1 sums over the values in ascending order, J row by row.
        ordered = sorted(x)
        c1 = [0.0] * n
        for t in range(n):
            c = 0.0
            for j in range(n):
                c += K(x[t] - ordered[j])
            c1[t] = c / n
        q, nv2 = 0.0, float(nvec) * float(nvec)
        for i in range(nvec):
            r = 0.0
            for j in range(nvec):
                if ker == 'c':
                    u = 1.0
                    for c in range(m):
                        u = u * K(x[i + c * l] - x[j + c * l])
                    r += u
                else:
                    s = 0.0
                    for c in range(m):
                        s += coord(x[i + c * l] - x[j + c * l])
                    r += pair(s)
            w = 1.0
            for c in range(m):
                w *= c1[i + c * l]
            q = q + r / nv2
            q = q - 2.0 * w / nvec
        out.append(q)
    return out


def tolerance(n, m, l):
    """Statistics this close are equal up to rounding: each is J - 2W with
    J + 2W <= 3, summed over n - (m-1) l rows, its m factors of w sums of n."""
    nvec = max(n - (m - 1) * l, 0)
    return 4 * sys.float_info.epsilon * (nvec + m * math.sqrt(n) + 1)


def tie_counts(column, tol):
    """(G, tail) per replicate: G replicates in the tie groups above its own,
    tail the size of its group; groups break where neighbours differ by
    more than tol. (None, None) for a statistic that is not a number."""
    order = sorted((q, b) for b, q in enumerate(column) if not math.isnan(q))
    order.reverse()
    group, g = {}, -1
    for i, (q, b) in enumerate(order):
        if i == 0 or order[i - 1][0] - q > tol:
            g += 1
        group[b] = g
    size = [0] * (g + 1)
    for v in group.values():
        size[v] += 1
    out = []
    for b in range(len(column)):
        if b not in group:
            out.append((None, None))
        else:
            out.append((sum(size[:group[b]]), size[group[b]]))
    return out


def pvalues(draw, Q, B, tol):
    """Per-bandwidth p-values of every replicate, tie-breaks drawn row by row."""
    counts = [tie_counts([row[k] for row in Q], tol) for k in range(len(Q[0]))]
    out = []
    for b in range(B):
        row = []
        for k in range(len(Q[0])):
            G, tail = counts[k][b]
            u = draw()
            row.append(1.0 if G is None else (G + math.ceil(u * tail)) / B)
        out.append(row)
    return out


def grid(Nh, hmin, hmax):
    if Nh == 1:
        return [hmax]
    lo, hi = min(hmin, hmax), max(hmin, hmax)
    return [min(max(math.pow(hmin / hmax, k / (Nh - 1)) * hmax, lo), hi) for k in range(Nh)]


def lead_int(s):
    m = re.match(r'\s*[+-]?\d+', s)
    return int(m.group()) if m else 0


def main(argv, seed=1, listing=True, text=None):
    """Runs one test; returns (bandwidths, observed p-values, overall p-value, observed statistic)."""
    a = argv[1:]
    M = lead_int(a[1]) if len(a) > 1 else 3
    L = lead_int(a[2]) if len(a) > 2 else 1
    ker = a[3][0] if len(a) > 3 else 'g'
    trans = (lead_int(a[4]) & 0xFF) if len(a) > 4 else ord('n')
    B = lead_int(a[5]) if len(a) > 5 else 100
    Nh = lead_int(a[6]) if len(a) > 6 else 5
    hmin = float(a[7]) if len(a) > 7 else 0.5
    hmax = float(a[8]) if len(a) > 8 else 2.0
    x = [float(t) for t in (text if text is not None else open(a[0]).read()).split()]
    h = grid(Nh, hmin, hmax)
    x = transform(trans, x)
    n, rng = len(x), Ran1(-seed)
    Q = [statistic(ker, x, M, L, h)]
    for _ in range(B - 1):
        y = list(x)
        for i in range(n - 1):
            j = i + int(rng() * (n - i))
            y[i], y[j] = y[j], y[i]
        Q.append(statistic(ker, y, M, L, h))
    pv = pvalues(rng, Q, B, tolerance(n, M, L))
    T, pv0 = [min(row) for row in pv], pv[0]
    C = sum(1 for t in T if t < T[0])
    Ttail = sum(1 for t in T if t == T[0])
    tp = (C + math.ceil(rng() * Ttail)) / B
    if listing:
        print("Bandwidth values")
        for v in h:
            print(" h = %f" % v)
    sys.stderr.write("p-value: %f\n" % tp)
    return h, pv0, tp, Q[0]


if __name__ == "__main__":
    main(sys.argv)
