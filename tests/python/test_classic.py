"""orvane.classic gives the bits of the program's engine, grid and normalisation."""

import csv

import numpy as np
import pytest

import orvane.classic as classic
from conftest import GOLDEN_DIR


def read_batch_golden(angles):
    with open(GOLDEN_DIR / f"batch_engine_angles_{angles}.csv", newline="") as f:
        return list(csv.DictReader(f))


@pytest.mark.parametrize("angles", [0, 5])
def test_run_values_equal_the_batch_programs_golden_table(angles):
    # The batch front end runs the engine and the normalisation as the Run command does and
    # writes singles with 9 significant digits, which read back to the same single.
    rows = read_batch_golden(angles)
    singles = lambda name: np.array([r[name] for r in rows], dtype=np.float32)
    r = classic.mie(singles("m"), singles("x"), k=singles("k"), angle_count=angles, threads=2)
    np.testing.assert_array_equal(r.error, [int(row["error"]) for row in rows])
    for name in ("qext", "qsca", "qabs", "qback"):
        column = "qbak" if name == "qback" else name  # the batch table's own heading
        np.testing.assert_array_equal(r[name], singles(column), err_msg=name)
        assert r[name].dtype == np.float32
    for j in range(angles):
        np.testing.assert_array_equal(r.phase[:, j], singles(f"p{j + 1}"), err_msg=f"p{j + 1}")
    assert r.phase.shape == (len(rows), angles)


def fnv1a(values):
    h = 14695981039346656037
    for byte in np.asarray(values, dtype="<f4").tobytes():
        h = ((h ^ byte) * 1099511628211) & 0xFFFFFFFFFFFFFFFF
    return h


def read_sphere_bits():
    # "m 1.5 k 0.01 x 0.01 angles 181: error 0 order 0 tops | ext sca abs bak | digest"
    rows, seen = [], set()
    for line in (GOLDEN_DIR / "engine" / "sphere_bits.txt").read_text().splitlines():
        head, efficiencies, digest = line.split(" | ")
        words = head.split()
        m, k, x = (np.float32(words[i]) for i in (1, 3, 5))
        angles = int(words[7].rstrip(":"))
        # A repeated sphere was computed with a stored tolerance of its own; x <= 0 is refused
        # before the engine (see the error tests).
        if (m, k, x, angles) in seen or x <= 0:
            continue
        seen.add((m, k, x, angles))
        rows.append((m, k, x, angles, int(words[9]), efficiencies.split(), int(digest, 16)))
    return rows


def test_engine_gives_every_bit_of_the_engines_golden_table():
    rows = read_sphere_bits()
    assert len(rows) > 20
    for m, k, x, angles, error, efficiencies, digest in rows:
        r = classic.mieg8p(m, k, x, classic.angle_grid(angles)[2])
        where = f"m {m} k {k} x {x}"
        assert r["error"] == error, where
        if error:
            continue
        got = [f"{np.float32(r[q]).view(np.uint32):08x}" for q in ("qext", "qsca", "qabs", "qback")]
        assert got == efficiencies, where
        assert fnv1a(r["phase"]) == digest, where


def test_normalisation_gives_what_the_run_gives():
    step, degrees, cosines = classic.angle_grid(37)
    raw = classic.mieg8p(1.5, 0.1, 5.0, cosines)
    run = classic.mie(1.5, 5.0, k=0.1, angle_count=37)
    np.testing.assert_array_equal(
        classic.normalise_phase_function(raw["phase"], raw["qsca"], 5.0), run.phase)


@pytest.mark.parametrize(
    "count, step, degrees",
    [
        (37, 5.0, np.arange(37, dtype=np.float32) * 5),
        (181, 1.0, np.arange(181, dtype=np.float32)),
        (2, 180.0, [0.0, 180.0]),
        (1, 0.0, [0.0]),
        (0, None, []),
    ],
    ids=["37", "181", "2", "one angle", "none"],
)
def test_angle_grid(count, step, degrees):
    got_step, got_degrees, cosines = classic.angle_grid(count)
    if step is not None:
        assert got_step == step
    np.testing.assert_array_equal(got_degrees, degrees)
    assert cosines.dtype == np.float32 and len(cosines) == count
    if count >= 37:
        # Single-precision cosines, as the program's: 90 degrees is not exactly 0.
        assert cosines[-1] == -1 and 0 < abs(cosines[count // 2]) < 1e-7


def test_broadcasting_and_threads_give_the_same_bits():
    m = np.float32([1.33, 1.5, 2.0])[:, None]
    x = np.geomspace(0.005, 200, 41, dtype=np.float32)[None, :]
    one = classic.mie(m, x, k=0.01, angle_count=19, threads=1)
    many = classic.mie(m, x, k=0.01, angle_count=19, threads=7)
    assert one.qext.shape == (3, 41) and one.phase.shape == (3, 41, 19)
    for name in one.keys():
        np.testing.assert_array_equal(one[name], many[name], err_msg=name)
    single = classic.mie(2.0, x[0, 40], k=0.01, angle_count=19)
    assert single.qext.shape == ()
    np.testing.assert_array_equal(single.phase, one.phase[2, 40])


@pytest.mark.parametrize(
    "call, message",
    [
        (lambda: classic.mie([1.33, 1.33, -1.0], 1.0), r"element \[2\]: m = -1"),
        (lambda: classic.mie(1.33, [[1.0, 2.0], [0.0, 1.0]]), r"element \[1, 0\]: x = 0"),
        (lambda: classic.mie(1.33, 1.0, k=[0.0, np.nan]), r"element \[1\]: k = nan"),
        (lambda: classic.mie(1.33, np.inf), r"element \[\]: x = inf"),
        (lambda: classic.mie(1.33, 3.5e38), r"element \[\]: x = 3\.5e\+38 is beyond single"),
        (lambda: classic.mie([1.33, 1.5], [[1.0], [-3.5e38]]),
         r"element \[1, 0\]: x = -3\.5e\+38 is beyond single"),
        (lambda: classic.mie(1.33, 1.0, k=[0.0, 1e39]), r"element \[1\]: k = 1e\+39 is beyond"),
        (lambda: classic.mieg8p(3.5e38, 0.0, 1.0), r"m = 3\.5e\+38 is beyond single"),
        (lambda: classic.mie(1.33, 1.0, angle_count=182), "angle_count must be from 0 to 181"),
        (lambda: classic.mie(1.33, 1.0, angle_count=-1), "angle_count must be from 0 to 181"),
        (lambda: classic.mie(1.33, 1.0, threads=0), "threads must be"),
        (lambda: classic.mie([1.33, 1.5], [1.0, 2.0, 3.0]), "broadcast"),
        (lambda: classic.mie(np.array([1.5 + 0.1j]), 1.0), r"element \[0\] .*the imaginary part"),
        (lambda: classic.mieg8p(1.33, 0.0, -1.0), "x = -1"),
        (lambda: classic.mieg8p(1.33, 0.0, [1.0, 2.0]), "x must be one number"),
        (lambda: classic.mieg8p(1.33, 0.0, 1.0, np.zeros(182)), "at most 181"),
        (lambda: classic.normalise_phase_function(np.zeros(200), 1.0, 1.0), "at most 181"),
    ],
    ids=["m", "x two axes", "k nan", "x inf scalar", "x beyond single", "x beyond, broadcast",
         "k beyond", "mieg8p m beyond", "182 angles", "negative angles",
         "no threads", "shapes", "complex index of gain", "mieg8p x", "mieg8p list", "mieg8p cosines",
         "normalise length"],
)
def test_bad_input_raises_value_error_naming_the_element(call, message):
    with pytest.raises(ValueError, match=message):
        call()


def test_a_sphere_the_engine_fails_on_is_marked_and_the_rest_computed():
    r = classic.mie(1.5, [1.0, 15000.0, 2.0], angle_count=3)
    np.testing.assert_array_equal(r.error, [0, 1, 0])
    assert np.isnan(r.qext[1]) and np.isnan(r.phase[1]).all()
    assert np.isfinite(r.qext[[0, 2]]).all()


def test_spheres_too_small_for_singles_have_the_dipole_pattern_not_nan():
    # x^6 falls out of single precision below about 1e-6: the plain normalisation gave NaN
    # (1e-8) or infinity (1e-7); the dipole formula's 3 (1 + mu^2) / (16 pi) is what they have.
    r = classic.mie(1.33, [1e-30, 1e-8, 1e-7], angle_count=3)
    np.testing.assert_array_equal(r.error, [0, 0, 0])
    limit = np.float32(3 / (16 * np.pi)) * np.array([2, 1, 2], dtype=np.float32)
    for row in r.phase:
        np.testing.assert_allclose(row, limit, rtol=1e-6)


def test_a_result_too_large_for_memory_says_how_large():
    x = np.broadcast_to(np.float32(1.0), (10**9, 10**9))  # no memory of its own
    with pytest.raises(MemoryError, match=r"^the result \(qext, qsca, qabs, qback, error, phase "
                       r"at 0 angles of 1000000000000000000 spheres\) needs 1\.8e\+10 GB"):
        classic.mie(1.33, x)
