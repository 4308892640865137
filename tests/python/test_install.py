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


def test_pip_lists_the_installed_package_and_uninstalls_it(tmp_path, build_tree):
    import venv

    cmake = (os.environ.get("ORVANE_CMAKE") or cache_value(build_tree, "CMAKE_COMMAND")
             or "cmake")
    install_dir = (os.environ.get("ORVANE_PYTHON_INSTALL_DIR")
                   or cache_value(build_tree, "ORVANE_PYTHON_INSTALL_DIR"))
    # Installed into a venv as its prefix: pip removes only what lies in its environment (and
    # Debian's own pip nothing that it did not install).
    prefix = tmp_path / "v"
    venv.EnvBuilder(system_site_packages=True, with_pip=True, symlinks=True).create(prefix)
    subprocess.run([cmake, "--install", str(build_tree), "--component", "python", "--prefix",
                    str(prefix)], check=True, stdout=subprocess.DEVNULL, timeout=120)
    site = prefix / install_dir
    assert (site / "orvane" / "__init__.py").is_file()
    environment = {n: v for n, v in os.environ.items() if n != "PYTHONPATH"}
    environment.update(PIP_NO_INDEX="1", PIP_DISABLE_PIP_VERSION_CHECK="1")
    run = lambda *command: subprocess.run([str(prefix / "bin" / "python"), *command],
                                          check=True, capture_output=True, text=True,
                                          env=environment, cwd=tmp_path, timeout=120)
    version = run("-c", "import importlib.metadata as m, orvane; "
                  "print(m.version('orvane'), orvane.__version__, orvane.__file__)").stdout.split()
    assert version[0] == version[1] and version[2].startswith(str(site))
    assert f"orvane {version[0]}" in " ".join(run("-m", "pip", "list").stdout.split())
    run("-m", "pip", "uninstall", "-y", "orvane")
    assert not (site / "orvane").exists()
    assert not list(site.glob("orvane-*.dist-info"))
