import os
import pathlib
import shutil

import numpy as np
import pytest

SOURCE_DIR = pathlib.Path(__file__).resolve().parents[2]
GOLDEN_DIR = SOURCE_DIR / "tests" / "golden"


def find_build_tree():
    """The build tree the tests use: ORVANE_BUILD_DIR, else the one the imported orvane package
    was built in (PYTHONPATH=build/python), else None (an installed package)."""
    named = os.environ.get("ORVANE_BUILD_DIR")
    if named:
        return pathlib.Path(named)
    import orvane
    candidate = pathlib.Path(orvane.__file__).resolve().parents[2]
    return candidate if (candidate / "CMakeCache.txt").is_file() else None


def cache_value(build, name):
    """A setting of the build tree's CMakeCache.txt ("NAME:TYPE=value"), or None."""
    for line in (build / "CMakeCache.txt").read_text(errors="replace").splitlines():
        key, _, value = line.partition("=")
        if key.split(":", 1)[0] == name:
            return value
    return None


@pytest.fixture(scope="session")
def build_tree():
    """The build tree (see find_build_tree); the test is skipped with an installed package."""
    build = find_build_tree()
    if build is None:
        pytest.skip("the orvane package imported is not one of a build tree, and "
                    "ORVANE_BUILD_DIR names none")
    return build


@pytest.fixture(scope="session")
def batch_program():
    """The orvane-batch program: ORVANE_BATCH, else the build tree's, else one on PATH."""
    program = os.environ.get("ORVANE_BATCH")
    build = find_build_tree()
    if not program and build is not None and (build / "app" / "orvane-batch").is_file():
        program = str(build / "app" / "orvane-batch")
    program = program or shutil.which("orvane-batch")
    if not program or not os.path.exists(program):
        pytest.skip("no orvane-batch: ORVANE_BATCH names none, the build tree of the imported "
                    "package has none, and none is on PATH")
    return program


def same_bits(a, b):
    """True when two arrays have the same shape, type and every bit (NaN and -0 included)."""
    a, b = np.asarray(a), np.asarray(b)
    return a.shape == b.shape and a.dtype == b.dtype and a.tobytes() == b.tobytes()
