"""orvane.mie_distribution: the mean of single spheres over a size distribution."""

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
