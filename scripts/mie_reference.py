#!/usr/bin/python3
"""Reference values for the extended-results Mie library, in arbitrary precision.

Written from the equations of Bohren and Huffman, Absorption and Scattering of Light by Small
Particles (1983), chapter 4 and appendix A, evaluated with mpmath at a working precision well
above double, by methods independent of the library's: the logarithmic derivative D_n(mx) by
the downward recurrence from an order far above both the last term and |mx|, the
Riccati-Bessel functions by upward recurrences at a precision raised by the digits they lose,
and the series summed until its terms fall below 1e-40.

Index m + ik (k >= 0, Bohren and Huffman's convention); S1 and S2 are given in that
convention. Output (CSV, to standard output or --output FILE):
  sphere,m,k,x,terms,qext,qsca,qabs,qback,g
  angle,m,k,x,degrees,s1re,s1im,s2re,s2im,s11,s12,s33,s34
with every value to 20 significant digits.

  scripts/mie_reference.py --output tests/data/mie_reference.csv   # regenerate (minutes)
  scripts/mie_reference.py --check tests/data/mie_reference.csv    # recompute and compare
"""
import argparse
import math
import sys

import mpmath
from mpmath import mp, mpf, mpc

# (m, k, x, angles in degrees): both sides of x = 0.1 and of the regime changes, small and
# large |m|, weak and strong absorption, m below 1.
COARSE = [0, 30, 60, 90, 120, 150, 180]
FINE = [0, 0.5, 1, 5, 10, 20, 30, 45, 60, 75, 89.5, 90, 90.5, 105, 120, 135, 150, 165, 170, 175, 179, 179.5, 180]
CASES = [
    (1.33, 0.0, 1e-6, COARSE),
    (1.5, 1.0, 1e-6, COARSE),
    (0.75, 0.0, 0.099, COARSE),
    (0.75, 0.0, 0.101, COARSE),
    (1.5, 1.0, 0.055, COARSE),
    (1.33, 0.0, 1.0, FINE),
    (1.33, 1e-5, 1.0, COARSE),
    (10.0, 10.0, 1.0, COARSE),
    (1.0001, 0.0, 1.0, COARSE),
    (0.75, 0.0, 10.0, FINE),
    (1.33, 0.0, 10.0, FINE),
    (1.5, 0.1, 10.0, FINE),
    (1.5, 1000.0, 10.0, COARSE),
    (1.55, 0.0, 5.2128196685671347983, FINE),
    (1.33, 0.0, 100.0, FINE),
    (1.5, 1.0, 100.0, COARSE),
    (10.0, 10.0, 100.0, COARSE),
    (0.5, 0.01, 100.0, COARSE),
    (1.33, 1e-5, 100.0, COARSE),
    (3.0, 0.0, 100.0, COARSE),
    (1.33, 0.0, 400.0, FINE),
    (1.5, 0.01, 400.0, COARSE),
    (1.2, 0.0, 400.0, COARSE),
    (1.5, 0.0, 1000.0, COARSE),
    (1.33, 0.001, 1000.0, COARSE),
    (0.75, 0.0, 1000.0, COARSE),
    (10.0, 0.001, 1000.0, COARSE),
    (1.5, 1000.0, 1000.0, COARSE),
    (1.33, 0.0, 5000.0, COARSE),
    (1.5, 0.1, 5000.0, COARSE),
    (1.33, 1e-5, 10000.0, [0, 90, 180]),
    (1.5, 1.0, 10000.0, [0, 90, 180]),
    (1.33, 0.0, 20000.0, [0, 60, 120, 180]),
    (1.5, 0.001, 20000.0, [0, 180]),
    (10.0, 0.01, 20000.0, [0, 180]),
    (1.5, 1000.0, 20000.0, [0, 180]),
]


def term_count(x):
    return int(x + 8 * x ** (1.0 / 3.0) + 30)


def downward(z, start, count):
    """D_0 .. D_count of z by the downward recurrence from D_start = 0."""
    dn = mpc(0)
    for n in range(start, count, -1):
        dn = n / z - 1 / (dn + n / z)
    d = [mpc(0)] * (count + 1)
    d[count] = dn
    for n in range(count, 0, -1):
        d[n - 1] = n / z - 1 / (d[n] + n / z)
    return d


def log_derivatives(z, count):
    """D_0 .. D_count of z, from start orders ever further up until two starts agree to 35 digits."""
    size = abs(complex(z))
    extra = int(min(size, 4 * count) + 40 * size ** (1.0 / 3.0) + 200)
    previous = downward(z, count + extra, count)
    while True:
        extra *= 2
        current = downward(z, count + extra, count)
        if all(abs(p - c) <= mpf(10) ** -35 * abs(c) for p, c in zip(previous[1::max(1, count // 50)], current[1::max(1, count // 50)])):
            return current
        previous = current


def compute(m, k, x, angles):
    x_float = float(x)
    digits_lost = 0
    if x_float < 1:
        digits_lost = int(6 * -math.log10(x_float)) + 10
    mp.dps = 45 + digits_lost
    x = mpf(x)
    mm = mpc(m, k)
    z = mm * x
    terms = term_count(x_float)
    d = log_derivatives(z, terms * 2 + 100)
    psi_older, psi_old = mpmath.cos(x), mpmath.sin(x)
    chi_older, chi_old = -mpmath.sin(x), mpmath.cos(x)
    a = [mpc(0)]
    b = [mpc(0)]
    n = 0
    while True:
        n += 1
        psi = (2 * n - 1) / x * psi_old - psi_older
        chi = (2 * n - 1) / x * chi_old - chi_older
        xi = mpc(psi, -chi)
        xi_old = mpc(psi_old, -chi_old)
        ta = d[n] / mm + n / x
        tb = d[n] * mm + n / x
        a.append((ta * psi - psi_old) / (ta * xi - xi_old))
        b.append((tb * psi - psi_old) / (tb * xi - xi_old))
        psi_older, psi_old = psi_old, psi
        chi_older, chi_old = chi_old, chi
        if n >= terms and abs(a[n]) ** 2 + abs(b[n]) ** 2 < mpf(10) ** -40:
            break
        if n >= len(d) - 1:
            raise RuntimeError("series did not converge")
    last = n
    qext = sum((2 * n + 1) * (a[n].real + b[n].real) for n in range(1, last + 1)) * 2 / x**2
    qsca = sum((2 * n + 1) * (abs(a[n]) ** 2 + abs(b[n]) ** 2) for n in range(1, last + 1)) * 2 / x**2
    gq = mpf(0)
    for n in range(1, last + 1):
        gq += (2 * n + 1) / mpf(n * (n + 1)) * (a[n] * mpmath.conj(b[n])).real
        if n < last:
            gq += mpf(n * (n + 2)) / (n + 1) * (a[n] * mpmath.conj(a[n + 1]) + b[n] * mpmath.conj(b[n + 1])).real
    g = gq * 4 / x**2 / qsca
    back = sum((2 * n + 1) * (-1) ** n * (a[n] - b[n]) for n in range(1, last + 1))
    qback = abs(back) ** 2 / x**2
    rows = [("sphere", m, k, x_float, last, qext, qsca, qext - qsca, qback, g)]
    for degrees in angles:
        mu = mpmath.cos(mpf(degrees) * mpmath.pi / 180)
        pi_old, pi = mpf(0), mpf(1)
        s1 = mpc(0)
        s2 = mpc(0)
        for n in range(1, last + 1):
            tau = n * mu * pi - (n + 1) * pi_old
            c = mpf(2 * n + 1) / (n * (n + 1))
            s1 += c * (a[n] * pi + b[n] * tau)
            s2 += c * (a[n] * tau + b[n] * pi)
            pi_old, pi = pi, ((2 * n + 1) * mu * pi - (n + 1) * pi_old) / n
        s11 = (abs(s1) ** 2 + abs(s2) ** 2) / 2
        s12 = (abs(s2) ** 2 - abs(s1) ** 2) / 2
        s33 = (s2 * mpmath.conj(s1)).real
        s34 = (s2 * mpmath.conj(s1)).imag
        rows.append(("angle", m, k, x_float, degrees, s1.real, s1.imag, s2.real, s2.imag, s11, s12, s33, s34))
    return rows


def text(value):
    if isinstance(value, str):
        return value
    if isinstance(value, int):
        return str(value)
    if isinstance(value, float):
        return repr(value)
    return mpmath.nstr(value, 20, min_fixed=-1, max_fixed=-1)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--output", help="write the table to this file")
    parser.add_argument("--check", help="recompute and compare with this file")
    args = parser.parse_args()
    lines = []
    for m, k, x, angles in CASES:
        for row in compute(m, k, x, angles):
            lines.append(",".join(text(v) for v in row))
        print(f"m={m} k={k} x={x}", file=sys.stderr)
    body = "\n".join(lines) + "\n"
    if args.check:
        with open(args.check) as f:
            stored = f.read()
        if stored != body:
            print(f"{args.check} differs from the recomputed values", file=sys.stderr)
            return 1
        print(f"{args.check} matches", file=sys.stderr)
        return 0
    if args.output:
        with open(args.output, "w") as f:
            f.write(body)
    else:
        sys.stdout.write(body)
    return 0


if __name__ == "__main__":
    sys.exit(main())
