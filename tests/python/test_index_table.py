"""orvane.IndexTable and wavelength scans: the same index and the same numbers as orvane-batch
mie --index-table --wavelengths, and every refusal with its reason."""

import csv
import io
import pathlib
import subprocess

import numpy as np
import pytest

import orvane
from conftest import same_bits

EXAMPLE = pathlib.Path(__file__).resolve().parents[2] / "examples" / "made_up_index.csv"


def test_reads_a_file_or_a_stream_and_interpolates_linearly():
    table = orvane.IndexTable(EXAMPLE)
    assert table.unit == "um" and table.wavelengths[0] == 0.4 and table.wavelengths[-1] == 0.7
    # At a row its values exactly, between rows on the straight line, any shape.
    assert table(0.55) == 1.575 - 0.003j
    n, k = table.nk([[0.425, 0.55], [0.675, 0.7]])
    assert n.shape == (2, 2)
    assert np.allclose(n, [[1.595, 1.575], [1.562, 1.56]], rtol=0, atol=1e-15)
    assert np.allclose(k, [[0.00125, 0.003], [0.00775, 0.009]], rtol=0, atol=1e-15)
    stream = orvane.IndexTable(io.StringIO("wavelength (nm),k,n\n400,0,1.5\n800,0.2,1.3\n"))
    assert stream.unit == "nm" and stream(600) == pytest.approx(1.4 - 0.1j, abs=1e-15)


@pytest.mark.parametrize(
    "text, message",
    [
        ("wavelength_um,n,k\n0.5,1.3,0\n0.4,1.3,0\n", "line 3: the wavelength 0.4 is below"),
        ("wavelength_um,n,k\n0.5,1.3,0\n0.5,1.4,0\n", "line 3: the wavelength 0.5 repeats"),
        ("# c\nwavelength_um,n,k\n0.5,x,0\n", "line 3: n 'x' is not a finite number"),
        ("wavelength,n,k\n0.5,1.3,0\n", "line 1: the wavelength column names no unit"),
        ("wavelength_um,n,k\n", "the table has no rows"),
    ],
    ids=["unsorted", "repeated", "malformed", "no unit", "no rows"],
)
def test_a_table_that_cannot_be_read_is_refused_with_its_line(text, message):
    with pytest.raises(ValueError, match=message):
        orvane.IndexTable(io.StringIO(text))


def test_a_wavelength_outside_the_range_names_the_element():
    table = orvane.IndexTable(EXAMPLE)
    with pytest.raises(ValueError, match=r"element \[2\]: the wavelength 0.8 lies outside the "
                                         r"table's range 0.4 to 0.7 um"):
        table([0.5, 0.6, 0.8])
    with pytest.raises(FileNotFoundError):
        orvane.IndexTable(EXAMPLE.parent / "no such table.csv")


def test_scans_give_the_numbers_of_orvane_batch(batch_program):
    table = orvane.IndexTable(EXAMPLE)
    w = np.array([0.4, 0.45, 0.5, 0.55, 0.6, 0.65, 0.7])
    homogeneous = orvane.mie(table(w), radius=0.5, wavelength=w, quantities=["qext", "g"])
    layered = orvane.mie_layered([table(w), np.full(w.shape, 1.33)], radius=[0.1, 0.2],
                                 wavelength=w, layers_first=True, quantities=["qext", "g"])
    for arguments, text, result in [
        (["--index-table", str(EXAMPLE)], "radius\n0.5\n", homogeneous),
        (["--index-table", f"core={EXAMPLE}"], "m2,k2,r1,r2,index1\n1.33,0,0.1,0.2,core\n",
         layered),
    ]:
        out = subprocess.run([batch_program, "mie", *arguments, "--wavelengths", "0.4:0.7:0.05",
                              "--quantities", "qext,g"], input=text, capture_output=True,
                             text=True, check=True, timeout=120).stdout
        rows = list(csv.DictReader(io.StringIO(out)))
        assert [float(r["wavelength"]) for r in rows] == list(w)
        assert same_bits(np.array([float(r["qext"]) for r in rows]), result.qext)
        assert same_bits(np.array([float(r["g"]) for r in rows]), result.g)
    # A distribution's scan, one wavelength at a time.
    means = [orvane.mie_distribution("lognormal", float(v), table(v), rg=0.2, sigma=1.5).qext
             for v in w[:2]]
    assert means[0] != means[1]
