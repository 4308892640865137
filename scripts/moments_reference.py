#!/usr/bin/python3
"""Reference Legendre moments of the phase function for the Mie library, in arbitrary precision.

The coefficients a_n and b_n come from mie_reference.py (Bohren and Huffman's equations in
mpmath, at the doubles the library reads); the moments chi_l = (1/2) integral of S11 P_l dmu /
((1/2) integral of S11 dmu) come from a Gauss-Legendre rule with enough nodes to be exact for
the polynomial S11 P_l (degree 2 terms + l), with S11 = (|S1|^2 + |S2|^2) / 2 summed from pi_n
and tau_n at each node: a way independent of the library's, which forms the moments from the
coefficients without any angle. Output (CSV, to standard output or --output FILE):
  moment,m,k,x,l,chi
with chi to 20 significant digits and m, k and x as the shortest text that reads back as the
same double.

  scripts/moments_reference.py --jobs 4 --output tests/data/moments_reference.csv  # regenerate
  scripts/moments_reference.py --jobs 4 --check tests/data/moments_reference.csv   # compare
(a few minutes of processor time, most of it in the 1536 nodes of x = 1000)
"""
import argparse
import multiprocessing
import os
import sys

import mpmath
from mpmath import mp, mpf

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import mie_reference  # noqa: E402

# (m, k, x, moments): every moment of a small sphere and zeros past twice its terms; 32 and a
# few hundred moments of larger ones, below and above 512 moments.
CASES = [
    (1.5, 0.0, 1.0, 32),
    (1.33, 1e-5, 100.0, 32),
    (1.33, 1e-5, 100.0, 300),
    (1.5, 0.01, 400.0, 600),
    (1.33, 1e-4, 600.0, 32),
    (1.33, 0.0, 1000.0, 200),
]


def moments(m, k, x_float, count):
    a, b, last, x = mie_reference.coefficients(m, k, x_float)
    need = last + (count + 1) // 2 + 2
    degree = 1
    while 3 * 2 ** (degree - 1) < need:
        degree += 1
    nodes = mpmath.calculus.quadrature.GaussLegendre(mp).calc_nodes(degree, mp.prec)
    sums = [mpf(0)] * count
    for mu, weight in nodes:
        s11 = mie_reference.amplitudes(a, b, last, mu)[2]
        older, old = mpf(0), mpf(1)
        for l in range(count):
            sums[l] += weight * s11 * old
            older, old = old, ((2 * l + 1) * mu * old - l * older) / (l + 1)
    return [(m, k, x_float, l, sums[l] / sums[0]) for l in range(count)]


def compute_case(case):
    m, k, x, count = case
    return moments(float(m), float(k), float(x), count)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--output", help="write the table to this file")
    parser.add_argument("--check", help="recompute and compare with this file")
    parser.add_argument("--jobs", type=int, default=1, help="compute on this many processes")
    args = parser.parse_args()
    with multiprocessing.Pool(args.jobs) as pool:
        lines = []
        for case, rows in zip(CASES, pool.imap(compute_case, CASES)):
            for m, k, x, l, chi in rows:
                lines.append(",".join(["moment", repr(m), repr(k), repr(x), str(l),
                                       mpmath.nstr(chi, 20, min_fixed=-1, max_fixed=-1)]))
            print(f"m={case[0]} k={case[1]} x={case[2]!r} moments={case[3]}", file=sys.stderr)
    return mie_reference.write_or_check(lines, args.output, args.check)


if __name__ == "__main__":
    sys.exit(main())
