"""The example script runs headless and draws its PNG."""

import os
import struct
import subprocess
import sys

from conftest import SOURCE_DIR


def test_water_droplet_example_writes_a_png_of_its_size(tmp_path):
    output = tmp_path / "droplet.png"
    environment = dict(os.environ, MPLBACKEND="Agg", MPLCONFIGDIR=str(tmp_path / "mpl"))
    subprocess.run([sys.executable, str(SOURCE_DIR / "examples" / "water_droplet.py"),
                    str(output)], check=True, env=environment, timeout=120)
    data = output.read_bytes()
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    # The first chunk is IHDR: width and height, big-endian.
    assert data[12:16] == b"IHDR"
    assert struct.unpack(">II", data[16:24]) == (1000, 400)
