import os
import pathlib
import shutil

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
