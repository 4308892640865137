#!/usr/bin/env python3
"""Extinction against size and the phase function of a water droplet, drawn into a PNG.

    PYTHONPATH=build/python /usr/bin/python3 examples/water_droplet.py [OUTPUT.png]

Water in visible light has the refractive index 1.33 - 1e-8 i. The left panel shows the
extinction efficiency from x = 0.1 to 200 (its ripples and the approach to 2 for large drops),
the right panel the phase function (normalised to integral 1 over the sphere) of a droplet of
x = 30, a radius of about 2.4 um at 500 nm.
"""

import sys

import matplotlib

matplotlib.use("Agg")  # only a file is written: no display needed

import matplotlib.pyplot as plt
import numpy as np

import orvane

M, K = 1.33, 1e-8
WIDTH, HEIGHT, DPI = 1000, 400, 100


def main(output="water_droplet.png"):
    sizes = np.geomspace(0.1, 200, 2000)
    efficiencies = orvane.mie(M, sizes, K, quantities=["qext"])

    angles = np.linspace(0, 180, 721)
    droplet = orvane.mie(M, 30.0, K, angles=angles, quantities=["phase", "g"])

    figure, (left, right) = plt.subplots(1, 2, figsize=(WIDTH / DPI, HEIGHT / DPI), dpi=DPI)
    left.semilogx(sizes, efficiencies.qext, label="Q(ext)")
    left.set_xlabel("size parameter x")
    left.set_ylabel("efficiency")
    left.set_title(f"water, m = {M} - {K:g}i")
    left.legend()
    right.semilogy(angles, droplet.phase)
    right.set_xlabel("scattering angle (degrees)")
    right.set_ylabel("phase function (1/sr)")
    right.set_title(f"x = 30, g = {float(droplet.g):.3f}")
    right.set_xlim(0, 180)
    figure.tight_layout()
    figure.savefig(output, dpi=DPI)
    plt.close(figure)
    return output


if __name__ == "__main__":
    print(main(*sys.argv[1:2]))
