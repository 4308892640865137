"""cmake --install puts the package in the prefix's site-packages, where it imports and runs."""

import os
import subprocess
import sys

import pytest


def test_installed_package_imports_and_computes(tmp_path):
    build = os.environ.get("ORVANE_BUILD_DIR")
    if not build:
        pytest.skip("ORVANE_BUILD_DIR names no build tree")
    prefix = tmp_path / "prefix"
    subprocess.run([os.environ.get("ORVANE_CMAKE", "cmake"), "--install", build,
                    "--component", "python", "--prefix", str(prefix)],
                   check=True, stdout=subprocess.DEVNULL, timeout=120)
    site = prefix / os.environ["ORVANE_PYTHON_INSTALL_DIR"]
    assert (site / "orvane" / "__init__.py").is_file()
    assert "site-packages" in site.parts

    environment = dict(os.environ, PYTHONPATH=str(site))
    out = subprocess.run(
        [sys.executable, "-c",
         "import orvane; print(orvane.__file__); print(orvane.mie(1.33, 10.0).g)"],
        check=True, capture_output=True, text=True, env=environment, cwd=tmp_path, timeout=60)
    where, g = out.stdout.split()
    assert where.startswith(str(site))
    assert 0.6 < float(g) < 0.85
