"""The conventions a script brings: a complex index n - ik, radius and wavelength in place of x,
and the phase function's normalisations by name, the same in the library, the command, the
docstrings and the documentation."""

import csv
import io
import re
import subprocess

import numpy as np
import pytest

import orvane
import orvane.classic
import orvane.dask
from conftest import SOURCE_DIR, same_bits


def test_a_complex_index_is_m_minus_ik_everywhere():
    m = np.array([1.5 - 0.01j, 1.33 - 0j, 2.0 - 1.0j])
    x = np.array([[1.0], [10.0]])
    complex_result = orvane.mie(m, x, angles=[0, 90, 180], moments=2)
    real_result = orvane.mie(m.real, x, k=[0.01, 0.0, 1.0], angles=[0, 90, 180], moments=2)
    assert complex_result == real_result and complex_result.qext.shape == (2, 3)
    assert orvane.mie(1.5 - 0.01j, 2.0) == orvane.mie(1.5, 2.0, k=0.01)
    assert orvane.mie(np.complex64(1.5 - 0.25j), 2.0) == orvane.mie(1.5, 2.0, k=0.25)
    assert orvane.classic.mie(1.42 - 0.002j, 10.0, angle_count=37) == \
        orvane.classic.mie(1.42, 10.0, k=0.002, angle_count=37)
    assert orvane.mie_distribution("gamma", 0.55, 1.33 - 0.001j, reff=0.5, veff=0.1) == \
        orvane.mie_distribution("gamma", 0.55, 1.33, k=0.001, reff=0.5, veff=0.1)
    lazy = orvane.dask.mie(m, x, quantities=["qext", "g"])
    assert same_bits(lazy.qext.compute(), complex_result.qext)


@pytest.mark.parametrize(
    "call, message",
    [
        (lambda: orvane.mie([1.5 - 0.01j, 1.5 + 0.01j], 1.0),
         r"^element \[1\] \(m = \(1\.5\+0\.01j\)\): the imaginary part of the index must be 0 or "
         r"negative: .* an absorbing sphere is \(1\.5-0\.01j\)$"),
        (lambda: orvane.mie(1.5 - 0.01j, 1.0, k=0.01), "either as the imaginary part .* or as k"),
        (lambda: orvane.classic.mie(1.5 + 0.1j, 1.0), r"^element \[\] .*imaginary part"),
        (lambda: orvane.mie_distribution("gamma", 0.55, 1.33 + 0.1j, reff=0.5, veff=0.1),
         "imaginary part"),
    ],
    ids=["gain", "twice", "classic gain", "distribution gain"],
)
def test_a_positive_imaginary_part_or_two_absorptions_are_refused(call, message):
    with pytest.raises(ValueError, match=message):
        call()


def test_radius_wavelength_and_medium_give_the_batch_programs_x(batch_program):
    spheres = [(1.2, 0.01, 0.5, 0.55, 1.33), (1.5, 0.0, 0.1, 0.4, 1.0), (1.05, 0.0, 2.5, 0.633,
                                                                          1.5)]
    table = "m,k,radius,wavelength,medium\n" + "".join(
        ",".join(repr(v) for v in row) + "\n" for row in spheres)
    out = subprocess.run([batch_program, "mie", "--quantities", "qext,g"], input=table,
                         capture_output=True, text=True, check=True, timeout=60).stdout
    rows = list(csv.DictReader(io.StringIO(out)))
    m, k, radius, wavelength, medium = (np.array(c) for c in zip(*spheres))
    r = orvane.mie(m, k=k, radius=radius, wavelength=wavelength, medium=medium)
    # 17 significant digits read back to the very double: the same x, the same results.
    assert [float(row["x"]) for row in rows] == list(2 * np.pi * radius * medium / wavelength)
    assert [float(row["qext"]) for row in rows] == list(r.qext)
    assert [float(row["g"]) for row in rows] == list(r.g)
    # Broadcast like the rest: one radius against a row of wavelengths.
    scan = orvane.mie(1.33, radius=0.5, wavelength=[[0.4, 0.5, 0.6]], quantities="qext")
    assert scan.qext.shape == (1, 3)


@pytest.mark.parametrize(
    "arguments, message",
    [
        (dict(m=1.33, radius=[0.5, -1.0], wavelength=0.5),
         r"^element \[1\] \(radius = -1\.0, wavelength = 0\.5, medium = 1\.0\): the radius must"),
        (dict(m=1.33, radius=0.5, wavelength=[0.5, 0.0]), r"^element \[1\] .*: the wavelength"),
        (dict(m=1.33, radius=0.5, wavelength=0.5, medium=np.nan),
         r"^element \[\] .*medium = nan\): the medium's refractive index must be"),
        (dict(m=1.33, x=1.0, radius=0.5), "give either x, or radius and wavelength"),
        (dict(m=1.33, x=1.0, medium=1.33), "give either x, or radius and wavelength"),
        (dict(m=1.33, radius=0.5), "give x .* or radius and wavelength"),
        (dict(m=1.33, radius=[0.5, 1.0], wavelength=[0.4, 0.5, 0.6]),
         r"the shapes of radius \(2,\) and wavelength \(3,\)"),
    ],
    ids=["radius", "wavelength", "medium", "x and radius", "x and medium", "no wavelength",
         "shapes"],
)
def test_refused_sizes_are_named(arguments, message):
    with pytest.raises(ValueError, match=message):
        orvane.mie(**arguments)


def test_the_normalisations_of_other_codes_mean_the_same_here():
    # An absorbing sphere, where Qext and Qsca differ: "wiscombe" is S11 unnormalised (S1 and
    # S2 unnormalised), "bohren" four times it, "pi-x2-qext" it scaled by Qext / Qsca.
    x = 3.0
    angles = np.linspace(0, 180, 7)
    base = orvane.mie(1.5 - 0.2j, x, angles=angles, quantities=["s11", "qext", "qsca"])
    assert base.qext > 1.2 * base.qsca
    phase = {n: orvane.mie(1.5 - 0.2j, x, angles=angles, normalization=n).phase
             for n in orvane.NORMALIZATIONS}
    np.testing.assert_allclose(phase["wiscombe"], base.s11, rtol=1e-13)
    np.testing.assert_allclose(phase["bohren-huffman"], base.s11, rtol=1e-13)
    np.testing.assert_allclose(phase["bohren"], 4 * base.s11, rtol=1e-13)
    np.testing.assert_allclose(phase["pi-x2-qext"], base.s11 * base.qext / base.qsca,
                               rtol=1e-13)
    np.testing.assert_allclose(phase["qsca"], phase["one"] * base.qsca, rtol=1e-13)


def integral_table(lines, pattern):
    """(name, integral) pairs of the lines that match pattern, the integral without remarks
    in parentheses, lower case: ("wiscombe", "pi x^2 qsca")."""
    rows = []
    for line in lines:
        match = re.match(pattern, line)
        if match:
            integral = re.sub(r"\s*\(.*", "", match.group(2)).strip().lower()
            rows.append((match.group(1), integral))
    return rows


def test_the_table_of_normalisations_is_the_same_everywhere(batch_program):
    expected = [(n, i.lower()) for n, i in orvane.NORMALIZATION_INTEGRALS.items()]
    assert [n for n, _ in expected] == list(orvane.NORMALIZATIONS)
    assert dict(expected)["wiscombe"] == "pi x^2 qsca" and dict(expected)["bohren"] == \
        "4 pi x^2 qsca"
    names = "|".join(re.escape(n) for n in orvane.NORMALIZATIONS)
    header = (SOURCE_DIR / "mie" / "include" / "orvane" / "mie" / "mie.h").read_text()
    help_text = subprocess.run([batch_program, "mie", "--help"], capture_output=True, text=True,
                               check=True, timeout=60).stdout
    sources = {
        "mie.h": integral_table(header.splitlines(),
                                rf'^//\s+"({names})"\s+\w+\s+(.*)$'),
        "orvane-batch mie --help": integral_table(help_text.splitlines(),
                                                  rf"^\s{{20,}}({names})\s+(.*)$"),
        "orvane.mie": integral_table(orvane.mie.__doc__.splitlines(),
                                     rf'^\s+"({names})"\s+(.*)$'),
        "README.md": integral_table((SOURCE_DIR / "README.md").read_text().splitlines(),
                                    rf"^\s*\| `({names})` \| (.*) \|$"),
        "docs/python.md": integral_table(
            (SOURCE_DIR / "docs" / "python.md").read_text().splitlines(),
            rf"^\s*\| `({names})` \| (.*) \|$"),
    }
    for where, table in sources.items():
        assert table == expected, where
