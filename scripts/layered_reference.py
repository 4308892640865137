#!/usr/bin/python3
"""Reference values for layered spheres, in arbitrary precision.

Written from the boundary conditions of the textbook (Bohren and Huffman, Absorption and
Scattering of Light by Small Particles, 1983, chapter 8.1, for a coated sphere, extended layer by
layer), independent of the library's recursion: in layer l of index m_l the radial function of
order n is A psi_n(m_l r) + B chi_n(m_l r), and at each surface r = x_l between an index m_a
inside and m_b outside (m_b = 1 for the medium)
    TM (a_n):  m_a u_a = m_b u_b,   u_a' = u_b'
    TE (b_n):  u_a = u_b,           m_a u_a' = m_b u_b'
(the derivative with respect to the argument), solved for the next layer's A and B; outside,
A psi_n(x) + B chi_n(x) is proportional to psi_n(x) - a_n xi_n(x), so a_n = B / (B + iA).

The Riccati-Bessel functions of complex argument are evaluated directly at high precision:
psi_n(z) = sqrt(pi z / 2) J_(n+1/2)(z) and chi_n(z) = -sqrt(pi z / 2) Y_(n+1/2)(z) with mpmath's
Bessel functions at the two highest orders, psi_n then downwards and chi_n upwards from cos z
by their three-term recurrences (each in the direction in which it does not lose digits), and
every list checked against the direct values at its other end (psi_0 = sin z, chi_N by
mpmath). Each sphere is computed at two working precisions, raised by the digits an absorbing
shell costs, and must agree to 25 digits. A sphere whose layers share one index must give
scripts/mie_reference.py's values for the homogeneous sphere to 18 digits (checked on every
run; that script keeps about 22).

Index m + ik (k >= 0, Bohren and Huffman's convention); S1 and S2 are given in that
convention. Output (CSV, to standard output or --output FILE):
  sphere,L,m1,k1,x1,...,mL,kL,xL,terms,qext,qsca,qabs,qback,g
  angle,degrees,s1re,s1im,s2re,s2im,s11,s12,s33,s34
with every value to 20 significant digits; the angle rows belong to the sphere above them.

  scripts/layered_reference.py --output tests/data/layered_reference.csv   # regenerate
  scripts/layered_reference.py --check tests/data/layered_reference.csv    # recompute and compare
"""
import argparse
import math
import os
import sys

import mpmath
from mpmath import mp, mpc, mpf

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import mie_reference  # noqa: E402

COARSE = [0, 30, 60, 90, 120, 150, 180]
FINE = [0, 0.5, 1, 5, 10, 20, 30, 45, 60, 75, 89.5, 90, 90.5, 105, 120, 135, 150, 165, 170, 175, 179, 179.5, 180]
# (layers from the core outwards as (m, k, x), angles in degrees).
CASES = [
    # A soot-like core in a water shell.
    ([(1.75, 0.44, 5.0), (1.33, 0.0, 10.0)], FINE),
    # Small spheres, on both sides of x = 0.1 and far below.
    ([(1.5, 0.1, 0.05), (1.33, 0.0, 0.099)], COARSE),
    ([(1.5, 0.1, 0.05), (1.33, 0.0, 0.101)], COARSE),
    ([(2.0, 0.0, 1e-4), (1.5, 0.01, 2e-4)], COARSE),
    # Metal-like cores.
    ([(0.2, 3.0, 1.0), (1.5, 0.0, 2.0)], COARSE),
    ([(0.2, 3.0, 20.0), (1.33, 0.0, 25.0)], FINE),
    ([(0.2, 3.0, 90.0), (1.5, 0.0, 100.0)], COARSE),
    # Thin shells: x1 / x2 = 0.999.
    ([(1.5, 0.0, 9.99), (1.33, 0.01, 10.0)], FINE),
    ([(2.0, 1.0, 99.9), (1.5, 0.0, 100.0)], COARSE),
    ([(0.2, 3.0, 9.99), (1.5, 0.0, 10.0)], COARSE),
    # Absorbing shells.
    ([(1.33, 0.0, 5.0), (1.5, 1.0, 10.0)], COARSE),
    ([(1.2, 0.0, 50.0), (1.8, 0.5, 60.0)], COARSE),
    # Large |m x| and strong absorption.
    ([(10.0, 0.01, 50.0), (1.5, 0.0, 100.0)], COARSE),
    ([(1.5, 1000.0, 5.0), (1.33, 0.0, 10.0)], COARSE),
    ([(1.33, 0.0, 5.0), (3.0, 4.0, 10.0)], COARSE),
    # An index below 1, and an air-like shell.
    ([(0.75, 0.0, 5.0), (1.33, 0.0, 10.0)], COARSE),
    ([(1.5, 0.0, 8.0), (1.0, 0.0, 10.0)], COARSE),
    # Outer x and a shell's m x near multiples of pi (sin x, sin mx near 0).
    ([(1.5, 0.0, 2.0), (1.33, 0.0, 3 * math.pi)], FINE),
    ([(1.2, 0.01, 1.0), (1.5, 0.0, 2 * math.pi)], COARSE),
    ([(1.5, 0.0, math.pi / 1.5), (1.33, 0.0, 10 * math.pi)], COARSE),
    # Three, five and ten layers.
    ([(1.2, 0.01, 2.0), (1.8, 0.1, 4.0), (1.4, 0.0, 6.0)], FINE),
    ([(1.6, 0.0, 2.0), (1.3, 0.0, 4.0), (2.0, 0.5, 5.0), (1.1, 0.0, 8.0), (1.5, 0.001, 12.0)], COARSE),
    ([(1.2 + 0.05 * (j % 3), 0.01 * (j % 2), float(j + 1)) for j in range(10)], COARSE),
    # One index throughout: the homogeneous sphere.
    ([(1.33, 0.0, 5.0), (1.33, 0.0, 10.0)], COARSE),
    ([(1.5, 0.1, 30.0), (1.5, 0.1, 60.0), (1.5, 0.1, 100.0)], COARSE),
    # Large spheres.
    ([(1.5, 0.01, 300.0), (1.33, 0.0, 400.0)], COARSE),
    ([(1.33, 0.0, 900.0), (1.5, 0.01, 1000.0)], COARSE),
    ([(0.2, 3.0, 800.0), (1.33, 0.0, 1000.0)], [0, 90, 180]),
    ([(1.5, 0.001, 9000.0), (1.33, 0.0, 10000.0)], [0, 90, 180]),
    ([(0.2, 3.0, 5000.0), (1.33, 0.0, 10000.0)], [0, 180]),
    # Shells of the medium's own index around a small and a larger core, a layer of the index
    # of the one around it, and a gap of the medium's index between two layers.
    ([(1.5, 0.0, 1e-3), (1.0, 0.0, 1.0)], COARSE),
    ([(1.33, 0.01, 0.05), (1.0, 0.0, 0.5), (1.0, 0.0, 2.0)], COARSE),
    ([(1.5, 0.1, 2.0), (1.0, 0.0, 5.0), (1.0, 0.0, 10.0)], COARSE),
    ([(1.5, 0.0, 3.0), (1.5, 0.0, 5.0), (1.33, 0.0, 10.0)], COARSE),
    ([(1.2, 0.0, 2.0), (1.0, 0.0, 4.0), (1.2, 0.0, 6.0)], COARSE),
]


def term_count(x):
    return int(x + 8 * x ** (1.0 / 3.0) + 30)


def riccati_bessel(z, top, need_chi, tolerance):
    """psi_n(z) and chi_n(z) for n = 0 .. top, each list checked against a direct value."""
    scale = mpmath.sqrt(mpmath.pi * z / 2)
    kwargs = dict(maxterms=10**7, maxprec=10**7)
    psi = [mpc(0)] * (top + 2)
    psi[top + 1] = scale * mpmath.besselj(top + 1 + mpf(1) / 2, z, **kwargs)
    psi[top] = scale * mpmath.besselj(top + mpf(1) / 2, z, **kwargs)
    for n in range(top, 0, -1):
        psi[n - 1] = (2 * n + 1) / z * psi[n] - psi[n + 1]
    expected = mpmath.sin(z)
    # Against the size of sin z and cos z: sin z itself is near 0 where z is near a multiple of pi.
    if abs(psi[0] - expected) > tolerance * (abs(expected) + abs(mpmath.cos(z))):
        raise RuntimeError(f"psi_0({z}) off by {abs(psi[0] - expected) / abs(expected)}")
    if not need_chi:
        return psi, None
    chi = [mpc(0)] * (top + 2)
    chi[0] = mpmath.cos(z)
    chi[1] = mpmath.cos(z) / z + mpmath.sin(z)
    for n in range(1, top + 1):
        chi[n + 1] = (2 * n + 1) / z * chi[n] - chi[n - 1]
    expected = -scale * mpmath.bessely(top + mpf(1) / 2, z, **kwargs)
    if abs(chi[top] - expected) > tolerance * abs(expected):
        raise RuntimeError(f"chi_{top}({z}) off by {abs(chi[top] - expected) / abs(expected)}")
    return psi, chi


def derivative(f, n, z):
    return f[n - 1] - n / z * f[n]


def coefficients(layers, top, tolerance):
    """a_n and b_n for n = 1 .. top at the current precision."""
    indices = [mpc(m, k) for m, k, _ in layers] + [mpc(1)]
    sizes = [mpf(x) for _, _, x in layers]
    # The functions at each surface, from the inside (index of the layer within) and from the
    # outside (index of the layer or medium beyond).
    inside = []
    outside = []
    for l, x in enumerate(sizes):
        inside.append(riccati_bessel(indices[l] * x, top, l > 0, tolerance))
        outside.append(riccati_bessel(indices[l + 1] * x, top, True, tolerance))
    a = [mpc(0)]
    b = [mpc(0)]
    for n in range(1, top + 1):
        result = []
        for tm in (True, False):
            amp, bmp = mpc(1), mpc(0)
            for l, x in enumerate(sizes):
                ma, mb = indices[l], indices[l + 1]
                za, zb = ma * x, mb * x
                psi, chi = inside[l]
                u = amp * psi[n] + (bmp * chi[n] if chi else 0)
                du = amp * derivative(psi, n, za) + (bmp * derivative(chi, n, za) if chi else 0)
                if tm:
                    v, d = ma / mb * u, du
                else:
                    v, d = u, ma / mb * du
                psi, chi = outside[l]
                p, dp = psi[n], derivative(psi, n, zb)
                c, dc = chi[n], derivative(chi, n, zb)
                det = p * dc - dp * c
                amp, bmp = (v * dc - d * c) / det, (p * d - dp * v) / det
            result.append(bmp / (bmp + 1j * amp))
        a.append(result[0])
        b.append(result[1])
    return a, b


def extra_digits(layers):
    """Digits lost to the growing and decaying parts of the absorbing shells."""
    lost = 0.0
    for l in range(1, len(layers)):
        m, k, x = layers[l]
        lost += 2 * k * x / math.log(10)
    return int(lost) + 10


def quantities(layers, angles, digits):
    mp.dps = digits + extra_digits(layers)
    x = mpf(layers[-1][2])
    top = term_count(float(x))
    a, b = coefficients(layers, top, mpf(10) ** -digits)
    last = top
    while last > 1 and abs(a[last]) ** 2 + abs(b[last]) ** 2 < mpf(10) ** -40:
        last -= 1
    if last >= top - 5:
        raise RuntimeError("series did not converge")
    last = min(top, last + 1)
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
    sphere = [last, qext, qsca, qext - qsca, qback, g]
    rows = []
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
        rows.append([degrees, s1.real, s1.imag, s2.real, s2.imag, s11, s12, s33, s34])
    return sphere, rows


def agree(first, second, scale, tolerance):
    return abs(first - second) <= tolerance * scale


def compute(layers, angles):
    """The rows of one sphere, at 40 digits checked against 60."""
    sphere, rows = quantities(layers, angles, 60)
    low_sphere, low_rows = quantities(layers, angles, 40)
    tolerance = mpf(10) ** -25
    if sphere[0] != low_sphere[0] and abs(sphere[0] - low_sphere[0]) > 1:
        raise RuntimeError(f"{layers}: the series ends differ between the two precisions")
    # The efficiencies against Qext, g (which Qext does not bound: a tiny core) against 1.
    for i, (hi, lo) in enumerate(zip(sphere[1:], low_sphere[1:])):
        if not agree(hi, lo, 1 if i == 4 else abs(sphere[1]), tolerance):
            raise RuntimeError(f"{layers}: the two precisions disagree: {hi} against {lo}")
    for row, low in zip(rows, low_rows):
        for hi, lo in zip(row[1:], low[1:]):
            if not agree(hi, lo, row[5], tolerance):
                raise RuntimeError(f"{layers} at {row[0]}: the two precisions disagree")
    if all((m, k) == (layers[0][0], layers[0][1]) for m, k, _ in layers):
        m, k, x = layers[-1]
        homogeneous = mie_reference.compute(m, k, x, angles)
        # That script's upward recurrences at 45 digits keep about 22 of them.
        homogeneous_tolerance = mpf(10) ** -18
        mine = [sphere[1:]] + [r[1:] for r in rows]
        # Its sphere row and angle rows, not the spread rows after each.
        theirs = [list(homogeneous[0][5:])] + [list(r[5:]) for r in homogeneous[1:] if r[0] == "angle"]
        for ours, reference in zip(mine, theirs):
            scale = max(abs(v) for v in reference)
            for value, expected in zip(ours, reference):
                if not agree(value, expected, scale, homogeneous_tolerance):
                    raise RuntimeError(f"{layers}: differs from mie_reference.py: {value} against {expected}")
    mp.dps = 60
    return sphere, rows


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
    for layers, angles in CASES:
        sphere, rows = compute(layers, angles)
        fields = ["sphere", len(layers)] + [float(v) for layer in layers for v in layer] + sphere
        lines.append(",".join(text(v) for v in fields))
        for row in rows:
            lines.append(",".join(text(v) for v in ["angle"] + row))
        print(f"{layers}", file=sys.stderr)
    return mie_reference.write_or_check(lines, args.output, args.check)


if __name__ == "__main__":
    sys.exit(main())
