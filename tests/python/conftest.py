import os
import pathlib
import shutil

import numpy as np
import pytest

SOURCE_DIR = pathlib.Path(__file__).resolve().parents[2]
GOLDEN_DIR = SOURCE_DIR / "tests" / "golden"


@pytest.fixture(scope="session")
def batch_program():
    """The orvane-batch program of the build tree (ORVANE_BATCH), or one on PATH."""
    program = os.environ.get("ORVANE_BATCH") or shutil.which("orvane-batch")
    if not program or not os.path.exists(program):
        pytest.skip("orvane-batch is not built")
    return program


def same_bits(a, b):
    """True when two arrays have the same shape, type and every bit (NaN and -0 included)."""
    a, b = np.asarray(a), np.asarray(b)
    return a.shape == b.shape and a.dtype == b.dtype and a.tobytes() == b.tobytes()
