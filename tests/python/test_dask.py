"""orvane.dask: lazy tables that a cluster computes to the bits of orvane.mie."""

import dask
import dask.array as da
import numpy as np
import pytest

import orvane
import orvane.dask
from conftest import same_bits


def lookup_grid(m_count=200, x_count=200):
    return np.meshgrid(np.linspace(1.3, 1.7, m_count), np.geomspace(0.1, 30.0, x_count),
                       indexing="ij")


def executed_tasks(dask_worker):
    state = getattr(dask_worker, "state", dask_worker)
    return state.executed_count


def test_a_lookup_table_on_a_local_cluster_equals_orvane_mie_bit_for_bit(tmp_path):
    distributed = pytest.importorskip("distributed")
    m, x = lookup_grid()
    angles = orvane.even_angle_grid(37)
    table = orvane.dask.mie(m, x, k=0.001, angles=angles, chunks=(50, 100))
    assert table.qext.shape == (200, 200) and table.phase.shape == (200, 200, 37)
    assert table.qext.numblocks == (4, 2)

    with distributed.LocalCluster(n_workers=2, threads_per_worker=2, processes=True,
                                  dashboard_address=None, local_directory=str(tmp_path),
                                  timeout=60) as cluster, \
            distributed.Client(cluster, timeout=60) as client:
        futures = client.compute(list(table.values()))
        distributed.wait(futures, timeout=240)
        computed = dict(zip(table.keys(), client.gather(futures)))
        # Both worker processes took part.
        executed = client.run(executed_tasks)
    assert len(executed) == 2 and all(count > 0 for count in executed.values())

    reference = orvane.mie(m, x, k=0.001, angles=angles)
    assert list(computed) == list(reference.keys())
    for name in reference.keys():
        assert same_bits(computed[name], reference[name]), name


def test_scalars_on_the_threaded_scheduler_keep_the_chunks_of_dask_inputs():
    m, x = lookup_grid(30, 40)
    x_lazy = da.from_array(x, chunks=(7, 9))
    table = orvane.dask.mie(m, x_lazy, k=0.01)
    assert table.g.chunks == x_lazy.chunks
    assert table.keys() == orvane.mie(1.5, 1.0).keys()
    computed = dask.compute(*table.values(), scheduler="threads")
    reference = orvane.mie(m, x, k=0.01)
    for name, value in zip(table.keys(), computed):
        assert same_bits(value, reference[name]), name


def test_numpy_inputs_are_cut_into_blocks():
    table = orvane.dask.mie(1.33, np.geomspace(0.1, 10, 200_000), quantities=["qext"])
    assert table.qext.npartitions > 1
    assert max(table.qext.chunks[0]) <= orvane.dask.DEFAULT_BLOCK_SPHERES


def test_a_single_angle_and_moments():
    table = orvane.dask.mie([1.33, 1.5], 10.0, angles=90.0, moments=3,
                            quantities=["s11", "moments"])
    reference = orvane.mie([1.33, 1.5], 10.0, angles=90.0, moments=3,
                           quantities=["s11", "moments"])
    assert table.s11.shape == (2,) and table.moments.shape == (2, 3)
    for name, value in zip(table.keys(), dask.compute(*table.values(), scheduler="sync")):
        assert same_bits(value, reference[name]), name


@pytest.mark.parametrize(
    "arguments, message",
    [
        (dict(angles=[[0.0, 90.0], [10.0, 20.0]]), "one list of angles for all spheres"),
        (dict(quantities=["qext", "bogus"]), "unknown quantity 'bogus'"),
        (dict(normalization="two"), "unknown normalization 'two'"),
        (dict(quantities=["moments"]), "'moments' needs moments > 0"),
        (dict(angles=[0.0, 200.0]), r"angles \[1\]: angle = 200"),
        (dict(threads=0), "threads must be"),
    ],
    ids=["angles per sphere", "quantity", "normalization", "moments", "angle", "threads"],
)
def test_bad_arguments_are_refused_at_once(arguments, message):
    with pytest.raises(ValueError, match=message):
        orvane.dask.mie([1.33, 1.5], 10.0, **arguments)


def test_a_bad_sphere_is_named_by_its_place_in_the_whole_array():
    x = np.ones((4, 6))
    x[3, 5] = -1.0
    table = orvane.dask.mie(1.33, x, chunks=(2, 3))
    with pytest.raises(ValueError, match=r"^element \[3, 5\] \(m = 1\.33, k = 0, x = -1\)"):
        table.qext.compute(scheduler="sync")
