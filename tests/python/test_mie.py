"""orvane.mie: broadcasting, threads, the quantities asked for, and refused input."""

import os
import signal
import threading
import time

import numpy as np
import pytest

import orvane
from conftest import same_bits

SCALARS = ["qext", "qsca", "qabs", "qback", "qpr", "g", "albedo", "terms"]
ANGULAR = ["s1", "s2", "s11", "s12", "s33", "s34", "pol", "phase"]


def one_by_one(m, x, k, angles=None, **options):
    """orvane.mie on every element on its own, stacked into the broadcast shape."""
    shape = np.broadcast_shapes(np.shape(m), np.shape(x), np.shape(k))
    m, x, k = (np.broadcast_to(v, shape) for v in (m, x, k))
    rows = [orvane.mie(float(m[i]), float(x[i]), float(k[i]), angles=angles, **options)
            for i in np.ndindex(shape)]
    return {n: np.stack([r[n] for r in rows]).reshape(shape + rows[0][n].shape)
            for n in rows[0].keys()}


@pytest.mark.parametrize(
    "m, x, k, shape",
    [
        (1.33, 10.0, 0.0, ()),
        ([1.33, 1.5, 2.0], 5.0, 0.01, (3,)),
        (np.array([[1.33], [1.5]]), [0.5, 5.0, 50.0], 0.0, (2, 3)),
        (1.5, [[1.0, 2.0]], [[0.0], [0.1], [1.0]], (3, 2)),
    ],
    ids=["scalars", "vector m", "column m, row x", "row x, column k"],
)
def test_broadcast_inputs_give_each_spheres_own_values(m, x, k, shape):
    r = orvane.mie(m, x, k)
    assert list(r.keys()) == SCALARS
    assert r.qext.shape == shape and r.terms.dtype == np.int32
    expected = one_by_one(m, x, k)
    for name in r.keys():
        assert same_bits(r[name], expected[name]), name


def test_angles_add_an_axis_or_broadcast_per_sphere():
    angles = [0.0, 30.0, 90.0, 180.0]
    r = orvane.mie([1.33, 1.5], 3.0, angles=angles, moments=4)
    assert list(r.keys()) == SCALARS + ANGULAR + ["moments"]
    assert r.s11.shape == (2, 4) and r.s1.dtype == np.complex128 and r.moments.shape == (2, 4)
    expected = one_by_one([1.33, 1.5], 3.0, 0.0, angles=angles, moments=4)
    for name in r.keys():
        assert same_bits(r[name], expected[name]), name
    # A list of angles per sphere along the last axis, and a single angle without an axis.
    per_sphere = orvane.mie([1.33, 1.5], 3.0, angles=[[0.0, 30.0], [90.0, 180.0]])
    assert same_bits(per_sphere.s11, np.array([r.s11[0, :2], r.s11[1, 2:]]))
    single = orvane.mie([1.33, 1.5], 3.0, angles=30.0)
    assert same_bits(single.s11, r.s11[:, 1])
    # Cosines in place of degrees.
    cosine = orvane.mie([1.33, 1.5], 3.0, angles=[1.0, -1.0], cosines=True)
    np.testing.assert_allclose(cosine.s11, r.s11[:, [0, 3]], rtol=1e-13)


def test_threads_change_no_bit():
    rng = np.random.default_rng(7)
    m = rng.uniform(1.01, 2.5, 5000)
    x = rng.uniform(0.1, 60.0, 5000)
    k = rng.uniform(0.0, 0.5, 5000)
    one = orvane.mie(m, x, k, threads=1)
    many = orvane.mie(m, x, k, threads=8)
    every_core = orvane.mie(m, x, k)
    for name in one.keys():
        assert same_bits(one[name], many[name]), name
        assert same_bits(one[name], every_core[name]), name


def test_the_interpreter_runs_other_threads_while_computing():
    x = np.full(300_000, 20.0)
    done = threading.Event()
    worker = threading.Thread(target=lambda: (orvane.mie(1.33, x, threads=1), done.set()))
    worker.start()
    ticks = 0
    while not done.is_set():
        ticks += 1
    worker.join()
    # With the lock held for the whole call this thread would barely run at all.
    assert ticks > 10_000


def test_only_the_quantities_asked_for():
    r = orvane.mie(1.33, [1.0, 2.0], quantities=["g", "qext"])
    assert list(r.keys()) == ["g", "qext"]
    assert orvane.mie(1.33, 1.0, quantities="terms").keys() == ("terms",)
    assert orvane.QUANTITIES[:8] == tuple(SCALARS)


@pytest.mark.parametrize("names", [["phase"], ["pol"], ["s1"], ["s2", "s34"], ["phase", "s11"],
                                   ["pol", "phase", "qback"]])
def test_a_few_angular_quantities_have_the_bits_of_all_of_them(names):
    # The library then forms only the lists asked for; a sphere without contrast (m = 1) takes
    # the path of exact zeros.
    m, x = [1.33 - 0.01j, 1.5, 1.0, 1.0001], [0.3, 42.0, 5.0, 800.0]
    angles = [0.0, 10.0, 90.0, 170.0, 180.0]
    every = orvane.mie(m, x, angles=angles)
    some = orvane.mie(m, x, angles=angles, quantities=names)
    for name in names:
        assert same_bits(some[name], every[name]), name
    layered_every = orvane.mie_layered([[1.75 - 0.4j, 1.33]] * 2, [[2.0, 5.0], [20.0, 30.0]],
                                       angles=angles)
    layered_some = orvane.mie_layered([[1.75 - 0.4j, 1.33]] * 2, [[2.0, 5.0], [20.0, 30.0]],
                                      angles=angles, quantities=names)
    for name in names:
        assert same_bits(layered_some[name], layered_every[name]), name


def test_a_result_reads_by_attribute_and_by_name_and_is_read_only():
    r = orvane.mie(1.33, 10.0)
    assert r.g is r["g"] and "qext" in r and len(r) == 8 and set(dict(r)) == set(SCALARS)
    with pytest.raises(AttributeError, match="no quantity 'nope'"):
        r.nope
    with pytest.raises(AttributeError):
        r.g = 1


def test_water_droplet_of_size_ten():
    r = orvane.mie(1.33, 10.0)
    assert 0.6 < r.g < 0.85 and r.qabs == 0 and r.qext == pytest.approx(r.qsca, rel=1e-12)


@pytest.mark.parametrize(
    "arguments, message",
    [
        (dict(m=1.33, x=[1.0, 2.0, -1.0]), r"^element \[2\] \(m = 1\.33, k = 0, x = -1\): "),
        (dict(m=[[1.33, 1.33], [1.33, 0.0]], x=1.0), r"^element \[1, 1\] \(m = 0, .*\): "),
        (dict(m=1.33, x=1.0, k=[0.0, -0.1]), r"^element \[1\] .*k = -0\.1, x = 1\): "),
        (dict(m=1.33, x=[1.0, np.nan]), r"^element \[1\] .*x = nan\): "),
        (dict(m=np.inf, x=1.0), r"^element \[\] \(m = inf"),
        (dict(m=1.33, x=2e6), r"^element \[\] .*x = 2e\+06\): "),
        (dict(m=1.33, x=1.0, angles=[0.0, 10.0, 181.0]), r"^angles \[2\]: angle = 181 "),
        (dict(m=1.33, x=1.0, angles=[np.nan]), r"^angles \[0\]: angle = nan "),
        (dict(m=1.33, x=1.0, angles=[0.5, -1.5], cosines=True), r"^angles \[1\]: cosine = -1\.5"),
        (dict(m=1.33, x=1.0, normalization="One"), "unknown normalization 'One'.*bohren-huffman"),
        (dict(m=1.33, x=1.0, quantities=["qext", "Qsca"]), "unknown quantity 'Qsca'"),
        (dict(m=1.33, x=1.0, quantities=["qext", "qext"]), "'qext' is asked for twice"),
        (dict(m=1.33, x=1.0, quantities=["s11"]), "'s11' needs angles"),
        (dict(m=1.33, x=1.0, quantities=["moments"]), "'moments' needs moments > 0"),
        (dict(m=1.33, x=1.0, moments=-1), "moments must be a whole number from 0"),
        (dict(m=1.33, x=1.0, threads=0), "threads must be .* from 1 to 4096, not 0"),
        (dict(m=1.33, x=1.0, threads=2.5), "threads must be .* a whole number, not 2.5"),
        (dict(m=1.33, x=1.0, threads=10**30), r"from 1 to 4096, not 10{30}$"),
        (dict(m=1.33, x=1.0, moments=10**12), "moments must be a whole number from 0 to 100000"),
        (dict(m=[1.33, 1.5], x=[1.0, 2.0, 3.0]), r"^the shapes of m \(2,\) and x \(3,\) cannot be"),
        (dict(m="glass", x=1.0), "m must be real numbers"),
        (dict(m=None, x=1.0), "^m must be a number or an array of numbers, not None$"),
        (dict(m=1.33, x=np.array([1.0, None], dtype=object)),
         r"^element \[1\] of x is None, not a number$"),
        (dict(m=1.33, x=[[1.0, 2.0], [3.0, None]]), r"^element \[1, 1\] of x is None"),
        (dict(m=1.33, x=1.0, moments=2.7),
         "^moments must be a whole number from 0 to 100000, not 2.7$"),
        (dict(m=1.33, x=1.0, angles=[0.0], cosines="no"),
         "^cosines must be True or False, not 'no'$"),
        (dict(m=[1.33, 1.5], x=1.0, angles=np.zeros((3, 2))),
         r"^the shapes of m \(2,\) and the angle lists \(3,\) cannot be broadcast together$"),
        (dict(m=[[1.33], [1.5]], x=[1.0, 2.0], k=[0.0, 0.0, 0.0]),
         r"^the shapes of x \(2,\) and k \(3,\) cannot be broadcast together$"),
        (dict(m=1.33, x=1.0, normalization=None), "^normalization must be a name"),
        (dict(m=1.33, x=1.0, quantities=["qext", 1]), "^quantities must be names"),
        (dict(m=1.33, x=1.0, angles=np.ma.masked_array([0.0, 90.0], [False, True])),
         "^angles cannot be masked"),
        (dict(m=np.array([1.33 + 0.01j]), x=1.0), r"^element \[0\] \(m = \(1\.33\+0\.01j\)\): the imag"),
    ],
    ids=["x", "m", "k", "x nan", "m inf", "x too large", "angle", "angle nan", "cosine",
         "normalization", "quantity", "quantity twice", "angular without angles",
         "moments without count", "moments negative", "threads", "threads not whole",
         "threads huge", "moments huge", "shapes", "not numbers", "None", "None in an array",
         "None in a list", "moments not whole", "cosines not bool", "angle lists",
         "x against k", "normalization not a name", "quantity not a name",
         "masked angles", "complex index of gain"],
)
def test_bad_input_raises_value_error_naming_the_first_bad_element(arguments, message):
    with pytest.raises(ValueError, match=message):
        orvane.mie(**arguments)


def test_masked_spheres_are_masked_in_the_result():
    x = np.ma.masked_array([[1.0, 2.0], [3.0, -1.0]], [[False, True], [False, True]])
    m = np.ma.masked_array([1.33, 1.5], [False, False])
    r = orvane.mie(m, x, angles=[0.0, 90.0], quantities=["qext", "s11"])
    assert np.ma.isMaskedArray(r.qext) and np.ma.isMaskedArray(r.s11)
    np.testing.assert_array_equal(np.ma.getmaskarray(r.qext), x.mask)
    np.testing.assert_array_equal(np.ma.getmaskarray(r.s11), np.repeat(x.mask[..., None], 2, -1))
    # The masked x = -1 is no error; the others are the spheres' own values.
    plain = orvane.mie([1.33, 1.5], [[1.0], [3.0]], angles=[0.0, 90.0], quantities=["qext", "s11"])
    assert same_bits(r.qext.data[:, 0], plain.qext[:, 0])
    assert same_bits(r.s11.data[:, 0], plain.s11[:, 0])
    # Whatever a masked element holds is not looked at: a gain index, a negative radius, NaN.
    index = np.ma.masked_array([1.5 - 0.01j, 1.5 + 0.01j, np.nan], [False, True, True])
    radius = np.ma.masked_array([0.5, -1.0, 0.5], [False, True, False])
    r = orvane.mie(index, radius=radius, wavelength=0.55, quantities="qext")
    np.testing.assert_array_equal(np.ma.getmaskarray(r.qext), [False, True, True])
    assert r.qext[0] == orvane.mie(1.5 - 0.01j, radius=0.5, wavelength=0.55).qext


def test_a_result_too_large_for_memory_says_how_large():
    x = np.broadcast_to(1.0, (10**9, 10**9))  # no memory of its own
    with pytest.raises(MemoryError, match=r"^the result \(qext of 1000000000000000000 spheres\) "
                       r"needs 8e\+09 GB, more than can be had: ask for fewer"):
        orvane.mie(1.33, x, quantities=["qext"])


def test_a_bad_sphere_far_into_a_large_input_is_the_one_named():
    x = np.full(100_000, 5.0)
    x[[70_001, 90_000]] = 0.0
    with pytest.raises(ValueError, match=r"^element \[70001\]"):
        orvane.mie(1.33, x)


def test_even_angle_grid_mirrors_exactly():
    grid = orvane.even_angle_grid(37)
    assert grid[0] == 0 and grid[-1] == 180 and len(grid) == 37
    assert np.array_equal(180 - grid[::-1], grid)
    with pytest.raises(ValueError):
        orvane.even_angle_grid(-1)


def test_every_public_function_has_a_docstring_with_an_example():
    import orvane.classic
    import orvane.dask

    for module in (orvane, orvane.classic, orvane.dask):
        assert module.__doc__ and ">>>" in module.__doc__, module.__name__
        for name in module.__all__:
            value = getattr(module, name)
            if callable(value):
                assert value.__doc__ and ">>>" in value.__doc__, f"{module.__name__}.{name}"


@pytest.mark.parametrize("threads", [1, 4])
def test_ctrl_c_stops_a_long_computation(threads):
    # Several seconds of work on every thread, interrupted after a fifth of a second.
    x = np.full(2_000_000 * threads, 100.0)
    timer = threading.Timer(0.2, lambda: os.kill(os.getpid(), signal.SIGINT))
    start = time.monotonic()
    timer.start()
    try:
        with pytest.raises(KeyboardInterrupt):
            orvane.mie(1.33, x, quantities=["qext"], threads=threads)
    finally:
        timer.cancel()
    assert time.monotonic() - start < 3.0
