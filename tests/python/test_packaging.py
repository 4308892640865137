"""The package as pip and type checkers see it: installed into a venv from the source tree and
from a wheel, offline; removed again; its version the project's; its stubs the package's."""

import importlib.util
import os
import re
import shutil
import subprocess
import sys
import tarfile
import textwrap
import venv

import pytest

import orvane
from conftest import SOURCE_DIR

PYTHON = "/usr/bin/python3" if os.path.exists("/usr/bin/python3") else sys.executable


def project_version():
    text = (SOURCE_DIR / "CMakeLists.txt").read_text()
    return re.search(r"^project\(\w+ VERSION ([0-9.]+)", text, re.M).group(1)


def make_venv(where):
    venv.EnvBuilder(system_site_packages=True, with_pip=True, symlinks=True).create(where)
    return where / "bin" / "python"


def run(command, **options):
    # No package index, and not the build tree's package: what the venv itself imports.
    environment = {n: v for n, v in os.environ.items() if n != "PYTHONPATH"}
    environment.update(PIP_NO_INDEX="1", PIP_DISABLE_PIP_VERSION_CHECK="1", PIP_NO_INPUT="1",
                       CMAKE_BUILD_PARALLEL_LEVEL="2")
    return subprocess.run([str(c) for c in command], check=True, capture_output=True,
                          text=True, env=environment, timeout=600, **options)


def imported(python, where):
    """(file, __version__, metadata version, licence) of orvane as the interpreter imports it
    from a folder outside the source tree."""
    out = run([python, "-c", textwrap.dedent("""
        import importlib.metadata as md, orvane
        print(orvane.__file__)
        print(orvane.__version__, md.version("orvane"), md.metadata("orvane")["License"])
        assert orvane.mie(1.5 - 0.01j, 2.0).qabs > 0
    """)], cwd=where).stdout.split()
    return out[0], out[1:]


def test_the_version_is_the_cmake_projects():
    assert orvane.__version__ == project_version()


needs_pip = pytest.mark.skipif(importlib.util.find_spec("pip") is None, reason="no pip")


@needs_pip
def test_pip_installs_from_the_source_tree_into_a_venv_and_uninstalls(tmp_path, build_tree):
    build = str(build_tree.resolve())
    python = make_venv(tmp_path / "v")
    # The build tree's own module target, brought up to date and packed by the backend.
    run([python, "-m", "pip", "install", "--no-build-isolation", "--config-settings",
         f"build-dir={build}", str(SOURCE_DIR)], cwd=tmp_path)
    where, identity = imported(python, tmp_path)
    assert where.startswith(str(tmp_path / "v" / "lib"))
    assert identity == [project_version(), project_version(), "GPL-3.0-or-later"]
    listed = run([python, "-m", "pip", "list"], cwd=tmp_path).stdout
    assert re.search(rf"^orvane +{re.escape(project_version())}$", listed, re.M)

    run([python, "-m", "pip", "uninstall", "-y", "orvane"], cwd=tmp_path)
    gone = subprocess.run([python, "-c", "import orvane"], cwd=tmp_path, capture_output=True,
                          env={n: v for n, v in os.environ.items() if n != "PYTHONPATH"})
    assert gone.returncode != 0 and b"No module named 'orvane'" in gone.stderr
    assert not list((tmp_path / "v" / "lib").rglob("orvane*"))

    # Editable: the build tree's package on the path, by a .pth file that uninstall removes.
    run([python, "-m", "pip", "install", "--no-build-isolation", "--config-settings",
         f"build-dir={build}", "--editable", str(SOURCE_DIR)], cwd=tmp_path)
    where, identity = imported(python, tmp_path)
    assert where == os.path.join(os.path.realpath(build), "python", "orvane", "__init__.py")
    assert identity[0] == project_version()
    run([python, "-m", "pip", "uninstall", "-y", "orvane"], cwd=tmp_path)
    assert not list((tmp_path / "v" / "lib").rglob("orvane*"))


@needs_pip
def test_build_makes_an_sdist_and_a_wheel_that_install_into_another_venv(tmp_path):
    if importlib.util.find_spec("build") is None:
        pytest.skip("python3-build is not installed")
    # From a copy of the source tree, so that nothing is written into it; the wheel is built
    # from the sdist, with a build of the module target alone.
    source = tmp_path / "source"
    # The files the backend itself would pack (git's list in a clone, else the tree's).
    sys.path.insert(0, str(SOURCE_DIR / "python" / "backend"))
    try:
        import orvane_build
    finally:
        sys.path.pop(0)
    for name in orvane_build._source_files():
        (source / name).parent.mkdir(parents=True, exist_ok=True)
        shutil.copy2(SOURCE_DIR / name, source / name)
    # What earlier builds left in the tree stays out of the sdist.
    for left in ("dist/orvane-0.1-cp311-cp311-linux_x86_64.whl", "build-python/CMakeCache.txt",
                 "python/orvane/__pycache__/dask.cpython-311.pyc"):
        (source / left).parent.mkdir(parents=True, exist_ok=True)
        (source / left).write_bytes(b"left over")
    run([PYTHON, "-m", "build", "--no-isolation", "--outdir", tmp_path / "dist", source],
        cwd=tmp_path)
    built = sorted(p.name for p in (tmp_path / "dist").iterdir())
    version = project_version()
    python_tag = f"cp{sys.version_info.major}{sys.version_info.minor}"
    assert built == [f"orvane-{version}-{python_tag}-{python_tag}-linux_x86_64.whl",
                     f"orvane-{version}.tar.gz"]

    with tarfile.open(tmp_path / "dist" / f"orvane-{version}.tar.gz") as sdist:
        members = {name.partition("/")[2] for name in sdist.getnames()}
    assert {"PKG-INFO", "pyproject.toml", "CMakeLists.txt", "LICENSE",
            "python/backend/orvane_build.py", "mie/include/orvane/mie/mie.h"} <= members
    assert not [m for m in members if m.startswith(("dist/", "build")) or "__pycache__" in m]

    python = make_venv(tmp_path / "w")
    wheel = next((tmp_path / "dist").glob("*.whl"))
    run([python, "-m", "pip", "install", wheel], cwd=tmp_path)
    where, identity = imported(python, tmp_path)
    assert where.startswith(str(tmp_path / "w" / "lib"))
    assert identity == [version, version, "GPL-3.0-or-later"]
    # The stubs and the marker travel with it.
    package = next((tmp_path / "w" / "lib").rglob("orvane/__init__.pyi")).parent
    assert (package / "py.typed").is_file() and (package / "classic.pyi").is_file()


needs_mypy = pytest.mark.skipif(importlib.util.find_spec("mypy") is None,
                                reason="python3-mypy is not installed")


@needs_mypy
def test_every_public_name_has_a_stub_that_matches_it(tmp_path):
    # stubtest imports the package and fails on a public name without a stub, and on a stub
    # whose arguments differ from the function's. It runs in another folder, so it is shown the
    # package this test imported by its absolute path (PYTHONPATH=build/python is relative).
    out = subprocess.run([PYTHON, "-m", "mypy.stubtest", "--mypy-config-file", os.devnull,
                          "orvane"], capture_output=True, text=True, cwd=tmp_path, timeout=300,
                         env=dict(os.environ, PYTHONPATH=os.path.dirname(orvane.__path__[0]),
                                  MYPY_CACHE_DIR=str(tmp_path / "cache")))
    assert out.returncode == 0, out.stdout + out.stderr


@needs_mypy
def test_a_type_checker_reads_the_stubs(tmp_path):
    script = tmp_path / "script.py"
    script.write_text(textwrap.dedent("""
        import orvane
        r: orvane.Result = orvane.mie(1.5 - 0.01j, radius=0.5, wavelength=0.55)
        qext, g = orvane.mie(1.33, 10.0, quantities=["qext", "g"])
        version: str = orvane.__version__
        orvane.mie(1.33, 10.0, moments="many")
        orvane.classic.mie(1.33, 10.0, angle_count=37).qback
    """))
    out = subprocess.run([PYTHON, "-m", "mypy", "--no-error-summary", "--cache-dir",
                          str(tmp_path / "cache"), str(script)], capture_output=True, text=True,
                         cwd=tmp_path, timeout=300,
                         env=dict(os.environ, MYPYPATH=os.path.dirname(orvane.__path__[0])))
    errors = [line for line in out.stdout.splitlines() if ": error:" in line]
    # The one wrong call, and nothing else: the package is typed, not Any.
    assert len(errors) == 1 and "script.py:6:" in errors[0] and '"moments"' in errors[0], \
        out.stdout
