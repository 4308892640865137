"""orvane.mie_layered: broadcasting over layered spheres, one layer as mie, and refusals."""

import numpy as np
import pytest

import orvane
from conftest import same_bits


def test_one_layer_is_mie_bit_for_bit():
    angles = [0.0, 45.0, 90.0, 180.0]
    layered = orvane.mie_layered([[1.5 - 0.01j], [1.33]], [[42.0], [7.0]], angles=angles,
                                 moments=3)
    plain = orvane.mie([1.5 - 0.01j, 1.33], [42.0, 7.0], angles=angles, moments=3)
    assert layered.keys() == plain.keys()
    for name in plain.keys():
        assert same_bits(layered[name], plain[name]), name


def test_leading_axes_broadcast_and_each_sphere_is_its_own():
    # Two cores against three shells: shape (2, 3), two layers each.
    cores = np.array([[[1.75, 0.0]], [[1.5, 0.0]]])      # (2, 1, 2): m of core, placeholder
    m = np.broadcast_to(cores, (2, 3, 2)).copy()
    m[..., 1] = 1.33
    x = np.array([[5.0, 10.0], [6.0, 10.0], [7.0, 12.0]])  # (3, 2)
    k = np.array([0.44, 0.0])                              # every sphere, per layer
    r = orvane.mie_layered(m, x, k, angles=[0, 90, 180], quantities=["qext", "g", "s11"])
    assert r.qext.shape == (2, 3) and r.s11.shape == (2, 3, 3)
    for i in range(2):
        for j in range(3):
            one = orvane.mie_layered(m[i, j], x[j], k, angles=[0, 90, 180],
                                     quantities=["qext", "g", "s11"])
            assert same_bits(one.qext, r.qext[i, j]) and same_bits(one.s11, r.s11[i, j])


def test_radii_with_a_wavelength_scan_and_a_medium():
    wavelengths = np.array([0.4, 0.55, 0.7])
    r = orvane.mie_layered([1.75 - 0.44j, 1.33], radius=[0.1, 0.2], wavelength=wavelengths,
                           medium=1.2, quantities=["qext"])
    assert r.qext.shape == (3,)
    for w, qext in zip(wavelengths, r.qext):
        x = 2.0 * np.pi * np.array([0.1, 0.2]) * 1.2 / w
        assert same_bits(orvane.mie_layered([1.75 - 0.44j, 1.33], x).qext, qext)


@pytest.mark.parametrize(
    "m, x, message",
    [
        ([1.5, 1.33], [3.0, 2.0], "layer 2 (m = 1.33, k = 0, x = 2): the layers' size"),
        ([1.5, 1.33], [0.0, 2.0], "layer 1 (m = 1.5, k = 0, x = 0): the size parameter"),
        ([1.5, 1.33 + 0.1j], [1.0, 2.0], "the imaginary part of the index must be 0"),
        (1.5, 2.0, "the layers go along the last axis"),
        ([1.5, 1.33, 1.2], [1.0, 2.0], "cannot be broadcast"),
    ],
    ids=["out of order", "core x zero", "gain", "no layer axis", "layers differ"],
)
def test_refusals_name_the_layer_and_the_reason(m, x, message):
    with pytest.raises(ValueError, match=message.replace("(", r"\(").replace(")", r"\)")):
        orvane.mie_layered(m, x)


def test_too_many_layers_are_refused():
    count = orvane.MAX_LAYERS + 1
    with pytest.raises(ValueError, match="from 1 to 100 layers"):
        orvane.mie_layered(np.full(count, 1.5), np.arange(1.0, count + 1.0))


def test_core_shell_distributions_with_a_fixed_core_fraction():
    # A core of the shell's own index is the homogeneous distribution.
    same = orvane.mie_distribution("gamma", 0.55, 1.5 - 0.01j, reff=0.3, veff=0.1,
                                   layers=[(1.5 - 0.01j, 0.5)])
    plain = orvane.mie_distribution("gamma", 0.55, 1.5 - 0.01j, reff=0.3, veff=0.1)
    assert same.converged and abs(same.cext - plain.cext) <= 1e-6 * plain.cext
    # An absorbing core in a clear shell absorbs, less than the absorbing sphere would.
    coated = orvane.mie_distribution("lognormal", 0.55, 1.33, rg=0.2, sigma=1.5,
                                     layers=[(1.75 - 0.44j, 0.6)])
    whole = orvane.mie_distribution("lognormal", 0.55, 1.75 - 0.44j, rg=0.2, sigma=1.5)
    assert coated.converged and 0 < coated.cabs < whole.cabs
    with pytest.raises(ValueError, match="layer 1: the fraction of the radius"):
        orvane.mie_distribution("lognormal", 0.55, 1.33, rg=0.2, sigma=1.5,
                                layers=[(1.75 - 0.44j, 1.0)])
    with pytest.raises(ValueError, match="each layer is"):
        orvane.mie_distribution("lognormal", 0.55, 1.33, rg=0.2, sigma=1.5, layers=[1.5])
