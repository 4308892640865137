"""cmake --install puts the package in the prefix's site-packages, where it imports and runs."""

import os
import subprocess
import sys

from conftest import cache_value


def test_installed_package_imports_and_computes(tmp_path, build_tree):
    cmake = (os.environ.get("ORVANE_CMAKE") or cache_value(build_tree, "CMAKE_COMMAND")
             or "cmake")
    install_dir = (os.environ.get("ORVANE_PYTHON_INSTALL_DIR")
                   or cache_value(build_tree, "ORVANE_PYTHON_INSTALL_DIR"))
    prefix = tmp_path / "prefix"
    subprocess.run([cmake, "--install", str(build_tree), "--component", "python", "--prefix",
                    str(prefix)], check=True, stdout=subprocess.DEVNULL, timeout=120)
    site = prefix / install_dir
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
