#!/usr/bin/python3
"""Brute-force averages over size distributions, from the library's own single spheres.

For each case below, the trapezoid rule over ln r on a uniform grid of 2^POWER intervals (and,
from every second node of the same grid, on half as many) sums the single spheres of
orvane.mie (every core) weighted by the density per ln r, over a range that holds all but far
less than 1e-12 of every weight involved. The densities are written here from their formulas,
not taken from the library. The difference of the two grids is kept as the uncertainty of the
value: below it, ripples narrower than the grid's step are sampled rather than resolved.

Output (CSV, to standard output or --output FILE), one line per case and quantity:
  case,quantity,value,uncertainty
with quantities area (the mean pi r^2), cext, csca, g and s11@DEGREES (the mean S11 per
particle, unnormalised) at each angle of the case; cross-sections in the square of the radius
unit, wavelength 0.55 in the same unit, medium index 1.

  PYTHONPATH=build/python scripts/distribution_reference.py --output tests/data/distribution_reference.csv
  (about a minute on 15 cores with POWER 24)
"""
import argparse
import math
import sys

import numpy as np

import orvane

WAVELENGTH = 0.55
WATER = (1.333, 1.96e-9)


def lognormal(rg, sigma):
    mu, s = math.log(rg), math.log(sigma)
    density = lambda u: np.exp(-0.5 * ((u - mu) / s) ** 2) / (s * math.sqrt(2.0 * math.pi))
    # The weight of r^p peaks at mu + p s^2: from r^2 (and beyond it on the small side, the
    # weights of small spheres' cross-sections) to r^4 (the forward peak of large ones), with
    # twelve deviations either side.
    return density, (mu + 2 * s * s - 12 * s, mu + 4 * s * s + 12 * s)


def gamma(reff, veff):
    alpha, b = 1.0 / veff - 3.0, 1.0 / (reff * veff)
    log_norm = math.lgamma(alpha + 1.0) - (alpha + 1.0) * math.log(b)
    density = lambda u: np.exp((alpha + 1.0) * u - b * np.exp(u) - log_norm)
    # With t = b r the weight of r^p is t^(alpha + 1 + p) exp(-t) per ln t.
    kappa = alpha + 7.0
    return density, (math.log(1e-4 * (alpha + 3.0) / b),
                     math.log((kappa + 20.0 * math.sqrt(kappa) + 80.0) / b))


# name: (distribution, (m, k), angles in degrees, power of two of the grid)
CASES = {
    "water-cloud": (lognormal(5.0, 1.5), WATER, [0.0, 90.0, 180.0], 24),
    "gamma-cloud": (gamma(10.0, 0.1), WATER, [], 24),
    "wide-absorbing": (lognormal(0.1, 2.5), (1.333, 0.01), [0.0, 90.0, 180.0], 22),
    "large-droplets": (lognormal(20.0, 1.5), WATER, [], 24),
}


def brute_force(case):
    (density, (u0, u1)), (m, k), angles, power = CASES[case]
    intervals = 2 ** power
    h = (u1 - u0) / intervals
    wave_number = 2.0 * math.pi / WAVELENGTH
    names = ["area", "cext", "csca", "gsca"] + [f"s11@{a:g}" for a in angles]
    fine = np.zeros(len(names))
    coarse = np.zeros(len(names))
    chunk = 1 << 20
    # The largest weight of the cross-sections and the forward peak on the grid: nodes whose
    # weight lies below 1e-18 of it add nothing a double could hold, and are not computed.
    u = np.linspace(u0, u1, 100001)
    peak = np.max(density(u) * np.exp(2.0 * u) * np.maximum(1.0, (wave_number * np.exp(u)) ** 2))
    for start in range(0, intervals + 1, chunk):
        i = np.arange(start, min(intervals + 1, start + chunk))
        u = u0 + i * h
        x = wave_number * np.exp(u)
        keep = density(u) * np.exp(2.0 * u) * np.maximum(1.0, x * x) >= 1e-18 * peak
        i, u, x = i[keep], u[keep], x[keep]
        if len(i) == 0:
            continue
        w = density(u) * np.where((i == 0) | (i == intervals), 0.5, 1.0)
        r2 = np.exp(2.0 * u)
        quantities = ["qext", "qsca", "g"] + (["s11"] if angles else [])
        res = orvane.mie(m, x, k=k, angles=angles if angles else None, quantities=quantities)
        columns = [math.pi * r2, math.pi * r2 * res.qext, math.pi * r2 * res.qsca,
                   math.pi * r2 * res.qsca * res.g]
        if angles:
            s11 = np.asarray(res.s11).reshape(len(i), len(angles))
            columns += [s11[:, a] for a in range(len(angles))]
        # The coarse grid: every second node, the ends halved there too.
        wc = density(u) * np.where((i == 0) | (i == intervals), 0.5, 1.0) * (i % 2 == 0)
        for q, column in enumerate(columns):
            fine[q] += h * np.sum(w * column)
            coarse[q] += 2.0 * h * np.sum(wc * column)
    out = {}
    for q, name in enumerate(names):
        out[name] = (fine[q], abs(fine[q] - coarse[q]))
    g = out.pop("gsca")
    csca = out["csca"]
    out["g"] = (g[0] / csca[0], g[1] / csca[0] + abs(g[0] / csca[0]) * csca[1] / csca[0])
    return out


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--output", help="the file to write (default: standard output)")
    parser.add_argument("--case", action="append", help="only this case (repeatable)")
    args = parser.parse_args()
    lines = ["case,quantity,value,uncertainty"]
    for case in args.case or CASES:
        for name, (value, uncertainty) in brute_force(case).items():
            lines.append(f"{case},{name},{value!r},{uncertainty!r}")
        print(f"{case} done", file=sys.stderr)
    text = "\n".join(lines) + "\n"
    if args.output:
        with open(args.output, "w", encoding="ascii") as f:
            f.write(text)
    else:
        sys.stdout.write(text)


if __name__ == "__main__":
    main()
