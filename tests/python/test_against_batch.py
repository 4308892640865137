"""orvane.mie gives the very numbers orvane-batch mie writes for the same spheres."""

import csv
import io
import subprocess

import numpy as np
import pytest

import orvane

# m, k, x: spheres across the regimes the series meets.
SPHERES = [
    (1.33, 0.0, 10.0),       # water droplet
    (1.5, 0.01, 0.001),      # far below the wavelength
    (0.75, 0.0, 3.7),        # index below 1
    (1.55, 1.0, 50.0),       # strong absorption
    (10.0, 0.001, 33.3),     # high index
    (1.33, 0.001, 1000.0),   # many terms
]
ANGLES = [0.0, 30.0, 90.0, 145.5, 180.0]
MOMENTS = 4


@pytest.fixture(scope="module")
def batch_mie(batch_program):
    if subprocess.run([batch_program, "mie", "--help"], capture_output=True).returncode != 0:
        pytest.skip("this orvane-batch has no mie command")
    return batch_program


def run_batch(program, normalization):
    table = "m,k,x\n" + "".join(f"{m!r},{k!r},{x!r}\n" for m, k, x in SPHERES)
    arguments = [program, "mie", "--angles", ",".join(f"{a:g}" for a in ANGLES),
                 "--quantities", ",".join(orvane.SCALARS), "--amplitudes", "--mueller",
                 "--phase", normalization, "--moments", str(MOMENTS), "--format", "csv"]
    out = subprocess.run(arguments, input=table, capture_output=True, text=True, check=True,
                         timeout=120).stdout
    return list(csv.DictReader(io.StringIO(out)))


def python_value(result, column, row):
    """The value orvane.mie gives for one column of the batch program, for sphere `row`."""
    if column in result:
        return result[column][row]
    name, _, label = column.rpartition("_")
    if name == "moment":
        return result.moments[row, int(label)]
    angle = ANGLES.index(float(label))
    part = {"s1re": ("s1", np.real), "s1im": ("s1", np.imag),
            "s2re": ("s2", np.real), "s2im": ("s2", np.imag)}.get(name)
    if part:
        return part[1](result[part[0]][row, angle])
    return result[name][row, angle]


@pytest.mark.parametrize("normalization", ["one", "wiscombe"])
def test_every_output_equals_the_batch_programs_digits(batch_mie, normalization):
    rows = run_batch(batch_mie, normalization)
    assert len(rows) == len(SPHERES)
    m, k, x = (np.array(column) for column in zip(*SPHERES))
    result = orvane.mie(m, x, k, angles=ANGLES, normalization=normalization, moments=MOMENTS)

    compared = set()
    for i, row in enumerate(rows):
        assert row["error"] == "", row["error"]
        for column, text in row.items():
            if column in ("m", "k", "x", "error"):
                continue
            # 17 significant digits read back to the very double.
            assert float(text) == python_value(result, column, i), f"sphere {i}, {column}"
            compared.add(column.rpartition("_")[0] or column)
    # Every quantity of orvane.mie was among the columns.
    assert {"qext", "g", "terms", "s1re", "s2im", "s11", "s34", "pol", "phase",
            "moment"} <= compared
