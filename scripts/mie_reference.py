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
  sphere-spread,m,k,x,terms,qext,qsca,qabs,qback,g
  angle,m,k,x,degrees,s1re,s1im,s2re,s2im,s11,s12,s33,s34
  angle-spread,m,k,x,degrees,s1,s2,s11,s12,s33,s34
  sphere-more,m,k,x,qpr,albedo,moment1,moment2,moment3,moment4   (the spheres near m = 1)
  angle-more,m,k,x,degrees,phase,polarization                     (the same)
with every computed value to 20 significant digits (a spread row: how far the values of the
row above move when one of its inputs moves by one unit in the last place; see compute), and m, k, x and the angles as the shortest
text that reads back as the same double: the reference is computed at that double itself.
The table holds hand-picked spheres, sizes at and next to multiples of pi, a seeded sweep, and
spheres within a few units in the last place of the medium's index with absorptions from 1e-300
up. For those the working precision is raised by the digits of the contrast |m + ik - 1|, the
series runs until its terms fall below 1e-40 of the contrast squared, and below a contrast of
1e-9 the spread leaves out the neighbour of m: m - 1 is exact in double and the library holds
the contrast to its own digits, not to those of m. Their sphere-more row adds Qpr = Qext - g Qsca, the albedo and the
Legendre moments chi_l = (1/2) integral of p(mu) P_l(mu) dmu of the phase function normalised to
chi_0 = 1, by a Gauss-Legendre rule exact for the polynomial S11 P_l (up to x = 100); their
angle-more rows the phase function normalised to 1 over the sphere, S11 / (pi x^2 Qsca), and the
polarisation -S12 / S11, whose S11 may lie far below the smallest double.

  scripts/mie_reference.py --jobs 4 --output tests/data/mie_reference.csv  # regenerate
  scripts/mie_reference.py --jobs 4 --check tests/data/mie_reference.csv   # recompute, compare
(about 40 minutes of processor time, most of it in the few sweep spheres above x = 1e5)
"""
import argparse
import math
import multiprocessing
import random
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
    # A small sphere of a huge absorbing index, whose absorption comes from the imaginary part
    # of (1 - m^2) / m^2 alone, and a weak one whose 1 - g is small.
    (3.0, 1000.0, 1e-6, COARSE),
    (3.0, 1000.0, 0.01, COARSE),
    (1.0001, 0.0, 100.0, COARSE),
    # Both sides of the size up to which a cosine and its negative share one evaluation, for a
    # weak contrast whose backward amplitude is 1e-6 of the forward one.
    (1.0001, 0.0, 999.9, COARSE),
    (1.0001, 0.0, 1000.1, COARSE),
    # Weak absorption where D_n(mx) runs upwards from cot(mx): Qabs lives in the imaginary
    # parts alone, far below the real ones (a water droplet's index among them).
    (10.0, 1e-15, 100.0, COARSE),
    (10.0, 1e-20, 100.0, [0, 180]),
    (1.5, 1e-12, 300.0, COARSE),
    (1.333, 1.96e-9, 500.0, COARSE),
]

# Sizes at and next to multiples of pi, where sin x vanishes: the doubles that j * pi rounds to
# (a radius of a quarter wavelength's multiple gives them), and doubles a relative 1e-12 and
# 1e-6 away; for a weak, an ordinary and an absorbing index.
PI_SIZES = [j * math.pi for j in (1, 2, 3, 10, 100, 1000)] + [
    2 * math.pi * (1 - 1e-12), 2 * math.pi * (1 + 1e-12),
    math.pi * (1 - 1e-6), math.pi * (1 + 1e-6)]
PI_CASES = [(m, k, x, COARSE) for m, k in ((1.0001, 0.0), (1.33, 0.0), (1.5, 0.01)) for x in PI_SIZES]


# Spheres of nearly the medium's index: m = 1 and a few units in its last place above and below,
# absorptions from 1e-300 to 1e-12 (m = 1, k = 0 is tested on its own: it has no reference
# here), m = 0.9999999, and contrasts on both sides of 2^-33, over sizes from 1e-8 to 1e4.
NEAR_ONE_M = [1.0, 1.0 + 2.0**-52, 1.0 + 4 * 2.0**-52, 1.0 - 2.0**-53, 1.0 - 4 * 2.0**-53]
NEAR_ONE_K = [0.0, 1e-300, 1e-200, 1e-100, 1e-60, 1e-40, 1e-30, 1e-20, 1e-16, 1e-12]
NEAR_ONE_FEW_K = [0.0, 1e-300, 1e-100, 1e-40, 1e-20, 1e-12]


def near_one():
    cases = []
    for x, ks, angles in ((1e-8, NEAR_ONE_FEW_K, COARSE), (0.01, NEAR_ONE_FEW_K, COARSE),
                          (1.0, NEAR_ONE_K, COARSE), (100.0, NEAR_ONE_K, COARSE),
                          (1e4, [1e-300, 1e-60, 1e-12], [0, 90, 180])):
        for m in NEAR_ONE_M:
            for k in ks:
                if m != 1.0 or k != 0.0:
                    cases.append((m, k, x, angles))
    for x in (1.0, 100.0, 1e4):
        for k in (0.0, 1e-60, 1e-12):
            cases.append((0.9999999, k, x, COARSE if x < 1e4 else [0, 90, 180]))
    # Both sides of the contrast 2^-33 below which the library starts its recurrences from their
    # first order in m - 1 and holds the coefficients scaled.
    edge = 2.0**-33
    for x in (1.0, 100.0, 1e4):
        for m, k in ((1.0, edge * (1 - 2.0**-20)), (1.0, edge * (1 + 2.0**-20)),
                     (1.0 + edge - 2.0**-52, 0.0), (1.0 + edge, 0.0)):
            cases.append((m, k, x, COARSE if x < 1e4 else [0, 90, 180]))
    return cases


def tiny_contrast(m, k):
    """Whether the contrast |m + ik - 1| is below 1e-9, where one unit in the last place of m
    moves it by more than a part in 5 million (the spread leaves that neighbour out)."""
    return math.hypot(m - 1.0, k) < 1e-9


def contrast_digits(m, k):
    """The digits a contrast |m + ik - 1| below 1e-6 costs the arbitrary-precision sums, twice
    its own, so that the terms of its second order (Im S(0), S34) keep theirs; 0 above."""
    contrast = math.hypot(m - 1.0, k)
    return 2 * int(-math.log10(contrast)) + 10 if contrast < 1e-6 else 0


def sweep(count=300, scan=40, seed=22):
    """A seeded sweep: count spheres with x log-uniform over the library's whole range (x above
    3e4 drawn less often, as their reference takes minutes), m from 0.5 to 3 and k zero or
    log-uniform from 1e-6 to 10, each at 0, 180 and one random angle; then a dense scan of scan
    doubles around x = 10 pi (the nearest ulps on both sides, then offsets of 1e-15 to 1e-3)."""
    rng = random.Random(seed)
    cases = []
    while len(cases) < count:
        x = 10 ** rng.uniform(-8, 6)
        if x > 3e4 and rng.random() > 0.25:
            continue
        m = rng.uniform(0.5, 3.0)
        k = 0.0 if rng.random() < 0.3 else 10 ** rng.uniform(-6, 1)
        cases.append((m, k, x, [0, round(rng.uniform(0, 180), 3), 180]))
    centre = 10 * math.pi
    sizes = []
    up = down = centre
    for _ in range(scan // 4):
        up, down = math.nextafter(up, math.inf), math.nextafter(down, 0.0)
        sizes += [up, down]
    for i in range(scan // 4):
        offset = 10 ** (-15 + 12 * i / (scan // 4 - 1))
        sizes += [centre * (1 + offset), centre * (1 - offset)]
    for x in [centre] + sizes:
        cases.append((round(rng.uniform(1.01, 2.0), 4), rng.choice([0.0, 1e-3]), x, [0, 90, 180]))
    return cases


# The working precision in decimal digits, raised by the digits lost below x = 1.
PRECISION = 45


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


def log_derivatives(z, count, digits=35):
    """D_0 .. D_count of z, from start orders ever further up until two starts agree to digits."""
    size = abs(complex(z))
    extra = int(min(size, 4 * count) + 40 * size ** (1.0 / 3.0) + 200)
    previous = downward(z, count + extra, count)
    while True:
        extra *= 2
        current = downward(z, count + extra, count)
        if all(abs(p - c) <= mpf(10) ** -digits * abs(c) for p, c in zip(previous[1::max(1, count // 50)], current[1::max(1, count // 50)])):
            return current
        previous = current


def coefficients(m, k, x_float):
    """a_n and b_n (index 0 unused) of the sphere at the doubles m, k and x, to the order where
    |a_n|^2 + |b_n|^2 falls below 1e-40, and x as an mpf."""
    digits_lost = 0
    if x_float < 1:
        digits_lost = int(6 * -math.log10(x_float)) + 10
    contrast = contrast_digits(m, k)
    mp.dps = PRECISION + digits_lost + contrast
    # x is the double the library reads (the CSV holds its shortest round-trip text): mpf of a
    # float takes its exact binary value, and so does mpc of m and k.
    x = mpf(x_float)
    mm = mpc(m, k)
    z = mm * x
    terms = term_count(x_float)
    d = log_derivatives(z, terms * 2 + 100, 35 + contrast)
    # The terms' floor: 1e-40, or 1e-40 of the contrast squared near m = 1.
    floor = mpf(10) ** -40 * (abs(mm - 1) ** 2 if contrast else 1)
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
        if n >= terms and abs(a[n]) ** 2 + abs(b[n]) ** 2 < floor:
            break
        if n >= len(d) - 1:
            raise RuntimeError("series did not converge")
    return a, b, n, x


def efficiencies(a, b, last, x):
    """(qext, qsca, qabs, qback, g)."""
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
    return qext, qsca, qext - qsca, qback, g


def amplitudes(a, b, last, mu):
    """(s1, s2, s11, s12, s33, s34) at the cosine mu."""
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
    return s1, s2, s11, s12, s33, s34


def cosine(degrees):
    return mpmath.cos(mpf(degrees) * mpmath.pi / 180)


def compute(m, k, x_float, angles):
    """The rows of one sphere. After the sphere row and after each angle row comes its spread
    row: the largest change of each value when one of the doubles it is computed from moves by
    one unit in the last place (m, k when above 0, x, and for an angle strictly between 0 and
    180 degrees its cosine, which the library rounds), as the modulus of the change for S1 and
    S2. A value cannot be told more closely than its spread from the inputs' last digits."""
    a, b, last, x = coefficients(m, k, x_float)
    sphere = efficiencies(a, b, last, x)
    mus = [cosine(degrees) for degrees in angles]
    values = [amplitudes(a, b, last, mu) for mu in mus]
    neighbours = [(m, k, math.nextafter(x_float, math.inf))]
    if not tiny_contrast(m, k):
        neighbours.insert(0, (math.nextafter(m, math.inf), k, x_float))
    if k > 0:
        neighbours.append((m, math.nextafter(k, math.inf), x_float))
    sphere_spread = [mpf(0)] * len(sphere)
    angle_spread = [[mpf(0)] * 6 for _ in angles]

    def widen(spread, base, moved):
        for i, (v, w) in enumerate(zip(base, moved)):
            spread[i] = max(spread[i], abs(w - v))

    for nm, nk, nx in neighbours:
        na, nb, nlast, nxm = coefficients(nm, nk, nx)
        widen(sphere_spread, sphere, efficiencies(na, nb, nlast, nxm))
        for i, mu in enumerate(mus):
            widen(angle_spread[i], values[i], amplitudes(na, nb, nlast, mu))
    mp.dps = PRECISION + (int(6 * -math.log10(x_float)) + 10 if x_float < 1 else 0) + contrast_digits(m, k)
    for i, (degrees, mu) in enumerate(zip(angles, mus)):
        if 0 < degrees < 180:
            double = float(mu)
            moved = mpf(math.nextafter(double, math.inf if double < 1 else -math.inf))
            widen(angle_spread[i], values[i], amplitudes(a, b, last, mu + (moved - mpf(double))))
    rows = [("sphere", m, k, x_float, last) + sphere, ("sphere-spread", m, k, x_float, last) + tuple(sphere_spread)]
    for degrees, (s1, s2, s11, s12, s33, s34), spread in zip(angles, values, angle_spread):
        rows.append(("angle", m, k, x_float, degrees, s1.real, s1.imag, s2.real, s2.imag, s11, s12, s33, s34))
        rows.append(("angle-spread", m, k, x_float, degrees) + tuple(spread))
    if contrast_digits(m, k):
        rows.append(("sphere-more", m, k, x_float) + more(a, b, last, x, sphere))
        for degrees, (s1, s2, s11, s12, s33, s34) in zip(angles, values):
            rows.append(("angle-more", m, k, x_float, degrees, s11 / (mpmath.pi * x**2 * sphere[1]), -s12 / s11))
    return rows


def more(a, b, last, x, sphere):
    """(qpr, albedo, chi_1 .. chi_4); the moments only up to x = 100 (else 0)."""
    qext, qsca, qabs, qback, g = sphere
    chis = [mpf(0)] * 4
    if x <= 100:
        degree = 1
        while 3 * 2 ** (degree - 1) < last + 5:
            degree += 1
        nodes = mpmath.calculus.quadrature.GaussLegendre(mp).calc_nodes(degree, mp.prec)
        total = mpf(0)
        sums = [mpf(0)] * 4
        for mu, weight in nodes:
            s11 = amplitudes(a, b, last, mu)[2]
            legendre = [mpf(1), mu]
            for l in range(1, 4):
                legendre.append(((2 * l + 1) * mu * legendre[l] - l * legendre[l - 1]) / (l + 1))
            total += weight * s11
            for l in range(4):
                sums[l] += weight * s11 * legendre[l + 1]
        chis = [v / total for v in sums]
    return (qext - g * qsca, qsca / qext) + tuple(chis)


def compute_case(case):
    m, k, x, angles = case
    return compute(float(m), float(k), float(x), angles)


def text(value):
    if isinstance(value, str):
        return value
    if isinstance(value, int):
        return str(value)
    if isinstance(value, float):
        return repr(value)
    return mpmath.nstr(value, 20, min_fixed=-1, max_fixed=-1)


def write_or_check(lines, output=None, check=None):
    """Writes the table's lines to output (standard output when None), or with check compares
    them with that file instead; the exit status: 0, or 1 when the file differs."""
    body = "\n".join(lines) + "\n"
    if check:
        with open(check) as f:
            stored = f.read()
        if stored != body:
            print(f"{check} differs from the recomputed values", file=sys.stderr)
            return 1
        print(f"{check} matches", file=sys.stderr)
        return 0
    if output:
        with open(output, "w") as f:
            f.write(body)
    else:
        sys.stdout.write(body)
    return 0


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--output", help="write the table to this file")
    parser.add_argument("--check", help="recompute and compare with this file")
    parser.add_argument("--jobs", type=int, default=1, help="compute on this many processes")
    args = parser.parse_args()
    cases = CASES + PI_CASES + sweep() + near_one()
    with multiprocessing.Pool(args.jobs) as pool:
        results = pool.imap(compute_case, cases)
        lines = []
        for (m, k, x, angles), rows in zip(cases, results):
            for row in rows:
                lines.append(",".join(text(v) for v in row))
            print(f"m={m} k={k} x={x!r}", file=sys.stderr)
    return write_or_check(lines, args.output, args.check)


if __name__ == "__main__":
    sys.exit(main())
