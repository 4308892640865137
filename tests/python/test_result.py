"""Results behave as Python objects: they pickle, copy, compare, unpack to their values and
travel to other processes and back."""

import concurrent.futures
import copy
import pickle

import numpy as np
import pytest

import orvane
import orvane.classic
from conftest import same_bits


def results():
    """One result of each computing function, with every kind of value they hold."""
    return {
        "mie": orvane.mie([1.33, 1.5], [[1.0], [10.0]], k=0.01, angles=[0, 90, 180], moments=3),
        "masked": orvane.mie(np.ma.masked_array([1.33, 1.5], [False, True]), 10.0),
        "one sphere": orvane.mie(1.33, 10.0),
        "distribution": orvane.mie_distribution("lognormal", 0.55, 1.33, rg=0.3, sigma=1.4,
                                                angles=[0, 90]),
        "classic": orvane.classic.mie([1.33, 1.5], 5.0, k=0.01, angle_count=5),
    }


@pytest.mark.parametrize("name", list(results()))
def test_pickle_copy_and_deepcopy_give_an_equal_result(name):
    r = results()[name]
    for twin in (pickle.loads(pickle.dumps(r)), copy.copy(r), copy.deepcopy(r)):
        assert type(twin) is orvane.Result and twin == r and not twin != r
        assert twin.keys() == r.keys()
        for key in r.keys():
            assert same_bits(np.ma.getdata(twin[key]), np.ma.getdata(r[key])), key
    deep = copy.deepcopy(r)
    first = deep.keys()[0]
    if isinstance(deep[first], np.ndarray):
        assert deep[first] is not r[first]  # its own arrays


def test_results_compare_by_names_and_values():
    a = orvane.mie([1.33, 1.5], 10.0, quantities=["qext", "g"])
    assert a == orvane.mie([1.33, 1.5], 10.0, quantities=["qext", "g"])
    assert a != orvane.mie([1.33, 1.5], 10.0, quantities=["g", "qext"])    # the order
    assert a != orvane.mie([1.33, 1.6], 10.0, quantities=["qext", "g"])    # a value
    assert a != orvane.mie(1.33, 10.0, quantities=["qext", "g"])           # a shape
    assert a != {"qext": a.qext, "g": a.g} and a != 1
    # NaN equals NaN here, as a value kept must equal itself.
    nan = orvane.Result({"x": np.array([1.0, np.nan])})
    assert nan == orvane.Result({"x": np.array([1.0, np.nan])})
    with pytest.raises(TypeError):
        hash(a)


def test_unpacking_gives_the_values_in_the_order_asked():
    r = orvane.mie([1.33, 1.5], 10.0, quantities=["qback", "g", "qext"])
    qback, g, qext = r
    assert qback is r.qback and g is r.g and qext is r.qext
    assert r[0] is r.qback and r[-1] is r.qext and r["g"] is r.g
    assert r.keys() == ("qback", "g", "qext") and dict(r)["g"] is r.g
    with pytest.raises(ValueError, match="too many values to unpack"):
        qext, g = r
    with pytest.raises(KeyError, match="no quantity 'qbak'; this result holds qback, g, qext"):
        r["qbak"]
    with pytest.raises(TypeError, match="by a quantity's name or position"):
        r[1.5]


def test_a_process_pool_computes_and_returns_results():
    spheres = [(1.33, 1.0), (1.5 - 0.01j, 2.0), (2.0, 3.0)]
    with concurrent.futures.ProcessPoolExecutor(max_workers=2) as pool:
        returned = list(pool.map(orvane.mie, *zip(*spheres)))
        distribution = pool.submit(orvane.mie_distribution, "gamma", 0.55, 1.33, reff=0.4,
                                   veff=0.1).result()
    for r, (m, x) in zip(returned, spheres):
        assert r == orvane.mie(m, x)
    assert distribution == orvane.mie_distribution("gamma", 0.55, 1.33, reff=0.4, veff=0.1)


def test_a_local_cluster_maps_the_functions_themselves(tmp_path):
    distributed = pytest.importorskip("distributed")
    radii = [0.2, 0.5, 1.0]
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                  dashboard_address=None, local_directory=str(tmp_path),
                                  timeout=60) as cluster, \
            distributed.Client(cluster, timeout=60) as client:
        futures = [client.submit(orvane.mie_distribution, "lognormal", 0.55, 1.33, rg=r,
                                 sigma=1.5) for r in radii]
        mapped = client.map(orvane.mie_distribution, ["lognormal"] * 3, [0.55] * 3, [1.33] * 3,
                            rg=0.5, sigma=1.5, pure=False)
        sphere = client.submit(orvane.mie, 1.5 - 0.01j, 10.0, angles=[0, 90])
        distributed.wait(futures + mapped + [sphere], timeout=120)
        submitted, same, one = client.gather(futures), client.gather(mapped), sphere.result()
    for r, radius in zip(submitted, radii):
        assert r == orvane.mie_distribution("lognormal", 0.55, 1.33, rg=radius, sigma=1.5)
    assert all(r == same[0] for r in same)
    assert one == orvane.mie(1.5 - 0.01j, 10.0, angles=[0, 90])
