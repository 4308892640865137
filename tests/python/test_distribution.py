"""orvane.mie_distribution: the mean of single spheres over a size distribution."""

import os
import signal
import threading
import time
import warnings

import numpy as np
import pytest

import orvane


WAVELENGTH = 2 * np.pi  # makes the size parameter equal the radius


def lognormal_density(r, rg, sigma):
    s = np.log(sigma)
    return np.exp(-0.5 * (np.log(r / rg) / s) ** 2) / (r * s * np.sqrt(2 * np.pi))


def test_lognormal_agrees_with_a_fine_trapezoid_of_orvane_mie():
    r = orvane.mie_distribution("lognormal", WAVELENGTH, 1.5, k=0.01, rg=2.0, sigma=1.4)
    assert r.converged and r.error <= 1e-6
    u = np.linspace(np.log(r.rmin), np.log(r.rmax), 20001)
    radii = np.exp(u)
    spheres = orvane.mie(1.5, radii, 0.01)
    weight = lognormal_density(radii, 2.0, 1.4) * radii * radii**2
    area = np.trapz(weight, u)
    assert r.qext == pytest.approx(np.trapz(weight * spheres.qext, u) / area, rel=2e-6)
    assert r.qsca == pytest.approx(np.trapz(weight * spheres.qsca, u) / area, rel=2e-6)
    g = np.trapz(weight * spheres.qsca * spheres.g, u) / np.trapz(weight * spheres.qsca, u)
    assert r.g == pytest.approx(g, rel=2e-6)
    assert r.cext == pytest.approx(r.qext * r.area, rel=1e-12)
    assert r.area == pytest.approx(np.pi * area, rel=1e-9)


def test_a_medium_scales_the_wavelength_and_the_index():
    # Spheres of index 1.6 in water (1.33) at wavelength 0.6 are spheres of index 1.6/1.33 in
    # air at wavelength 0.6/1.33.
    water = orvane.mie_distribution("gamma", 0.6, 1.6, medium=1.33, reff=0.8, veff=0.1)
    air = orvane.mie_distribution("gamma", 0.6 / 1.33, 1.6 / 1.33, reff=0.8, veff=0.1)
    for name in ("cext", "csca", "g", "qback"):
        assert water[name] == pytest.approx(air[name], rel=1e-12), name


def test_a_table_sampled_finely_is_its_lognormal():
    parametric = orvane.mie_distribution("lognormal", WAVELENGTH, 1.33, k=0.001, rg=1.0, sigma=1.3)
    radii = np.linspace(parametric.rmin, parametric.rmax, 4001)
    table = orvane.mie_distribution("table", WAVELENGTH, 1.33, k=0.001, radii=radii,
                                    weights=lognormal_density(radii, 1.0, 1.3))
    for name in ("qext", "qsca", "g", "reff"):
        assert table[name] == pytest.approx(parametric[name], rel=1e-5), name


@pytest.mark.parametrize(
    "call, message",
    [
        (lambda: orvane.mie_distribution("lognormal", 0.55, 1.33, rg=1.0, sigma=0.9),
         "sigma must be above 1"),
        (lambda: orvane.mie_distribution("normal", 0.55, 1.33, rg=1.0),
         "unknown distribution 'normal'"),
        (lambda: orvane.mie_distribution("gamma", 0.55, 1.33, reff=1.0),
         "takes the parameters reff veff, or alpha b"),
        (lambda: orvane.mie_distribution("table", 0.55, 1.33, radii=[1, 3, 2], weights=[1, 1, 1]),
         "increase from row to row (row 3)"),
        (lambda: orvane.mie_distribution("table", 0.55, 1.33, radii=[1, 2], weights=[0, 0]),
         "no mass"),
        (lambda: orvane.mie_distribution("table", 0.55, 1.33, radii=[1, 2]),
         "both radii and weights"),
        (lambda: orvane.mie_distribution("lognormal", -0.55, 1.33, rg=1.0, sigma=1.5),
         "wavelength"),
        (lambda: orvane.mie_distribution("lognormal", 0.55, 1.33, rg=1.0, sigma=1.5,
                                         normalization="two"), "unknown normalization"),
    ],
    ids=["sigma", "kind", "missing", "unsorted", "no mass", "no weights", "wavelength",
         "normalization"],
)
def test_refusals_raise_value_error_with_the_reason(call, message):
    with pytest.raises(ValueError, match=message.replace("(", r"\(").replace(")", r"\)")):
        call()


def test_mean_phase_function_integrates_to_its_normalisation_and_moments_follow_g():
    angles = orvane.even_angle_grid(3601)
    r = orvane.mie_distribution("lognormal", WAVELENGTH, 1.5, k=0.01, rg=1.0, sigma=1.5,
                                angles=angles, normalization="4pi", moments=3)
    integral = 2 * np.pi * np.trapz(r.phase[::-1], r.cosines[::-1])
    assert integral == pytest.approx(4 * np.pi, rel=1e-4)
    assert r.moments[0] == pytest.approx(1.0, rel=1e-12)
    assert r.moments[1] == pytest.approx(r.g, rel=1e-6)
    assert np.allclose(r.pol, -r.s12 / r.s11)


@pytest.mark.parametrize(
    "arguments, message",
    [
        (dict(max_sizes=1e12), "^max_sizes must be a whole number from 30 to 2147483647, "
                               "not 1000000000000$"),
        (dict(max_sizes=2500.5), "^max_sizes must be a whole number from 30 .*, not 2500.5$"),
        (dict(distribution="weibull"), "^unknown distribution 'weibull'; the distributions are "
                                       "lognormal, .*, power-law, table$"),
        (dict(moments=2.7), "^moments must be a whole number from 0 to 100000, not 2.7$"),
        (dict(angles=[0.0], cosines="no"), "^cosines must be True or False, not 'no'$"),
    ],
    ids=["max_sizes huge", "max_sizes fraction", "unknown kind", "moments", "cosines"],
)
def test_arguments_are_refused_with_what_is_allowed(arguments, message):
    call = dict(distribution="lognormal", wavelength=0.55, m=1.33, rg=0.5, sigma=1.5)
    call.update(arguments)
    with pytest.raises(ValueError, match=message):
        orvane.mie_distribution(**call)


def test_a_budget_written_as_a_float_is_taken():
    r = orvane.mie_distribution("lognormal", 0.55, 1.33, rg=0.5, sigma=1.5, max_sizes=1e5)
    assert r == orvane.mie_distribution("lognormal", 0.55, 1.33, rg=0.5, sigma=1.5,
                                        max_sizes=100000)


def test_parameters_broadcast_like_mie_and_each_element_is_its_own_distribution():
    rg = np.array([0.3, 0.5, 0.8])
    wavelength = np.array([[0.45], [0.55]])
    angles = [0.0, 90.0, 180.0]
    r = orvane.mie_distribution("lognormal", wavelength, 1.33, k=[0.0, 0.001, 0.01], rg=rg,
                                sigma=1.5, angles=angles, moments=3, tolerance=1e-5)
    assert r.qext.shape == (2, 3) and r.converged.shape == (2, 3) and r.sizes.dtype == np.int64
    assert r.phase.shape == (2, 3, 3) and r.moments.shape == (2, 3, 3) and r.cosines.shape == (3,)
    for i in range(2):
        for j in range(3):
            one = orvane.mie_distribution("lognormal", float(wavelength[i, 0]), 1.33,
                                          k=[0.0, 0.001, 0.01][j], rg=float(rg[j]), sigma=1.5,
                                          angles=angles, moments=3, tolerance=1e-5)
            assert r.qext[i, j] == one.qext and r.sizes[i, j] == one.sizes
            assert np.array_equal(r.phase[i, j], one.phase)
            assert np.array_equal(r.moments[i, j], one.moments)
    with pytest.raises(ValueError, match=r"^element \[0, 2\]: the geometric mean radius"):
        orvane.mie_distribution("lognormal", wavelength, 1.33, rg=[0.3, 0.5, -1.0], sigma=1.5)


def test_a_result_short_of_its_tolerance_is_warned_of_and_a_converged_one_is_not():
    with pytest.warns(orvane.IntegrationWarning, match=r"did not reach the tolerance 0.0001 "
                      r"within max_sizes = 300 in 1 of 2 elements"):
        r = orvane.mie_distribution("lognormal", 0.55, 1.333, rg=[0.05, 5.0], sigma=1.5,
                                    max_sizes=300, tolerance=1e-4)
    assert r.converged.tolist() == [True, False] and r.error[1] > 1e-4
    assert issubclass(orvane.IntegrationWarning, Warning)
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        assert orvane.mie_distribution("lognormal", 0.55, 1.333, rg=0.5, sigma=1.5).converged


def test_ctrl_c_stops_a_long_distribution_within_a_second():
    # Droplets at 1e-9 with 181 angles and a budget of ten million sizes: minutes of work.
    timer = threading.Timer(0.3, os.kill, (os.getpid(), signal.SIGINT))
    started = time.monotonic()
    timer.start()
    try:
        with pytest.raises(KeyboardInterrupt):
            orvane.mie_distribution("lognormal", 0.55, 1.333, rg=20.0, sigma=1.5,
                                    angles=orvane.even_angle_grid(181), tolerance=1e-9,
                                    max_sizes=10_000_000)
    finally:
        timer.cancel()
    assert time.monotonic() - started < 1.3
