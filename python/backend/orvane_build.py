"""The build backend of the Python package (PEP 517), with nothing but the standard library.

It drives the project's own CMake build of the module target alone (orvane_python: the
library, the classic engine and the bindings, without Qt, tests or benchmarks), installs its
"python" component into a staging folder and packs that into a wheel. It needs no package
index: `pip install --no-build-isolation .` and `python3 -m build --no-isolation` work offline.

The version is the CMake project's (CMakeLists.txt), the one source of every version of the
project. Config settings (`pip install -C build-dir=DIR .`, `python3 -m build -C...`) or the
environment choose how to build:
    build-dir    ORVANE_PYTHON_BUILD_DIR   an existing or new build folder to build in and keep
                                           (by default a temporary one, removed afterwards)
    jobs         CMAKE_BUILD_PARALLEL_LEVEL  parallel build jobs (by default every core)
"""

import base64
import csv
import hashlib
import io
import os
import pathlib
import re
import shutil
import subprocess
import sys
import sysconfig
import tarfile
import tempfile
import zipfile

try:
    import tomllib
except ImportError:  # Python before 3.11
    import tomli as tomllib

SOURCE = pathlib.Path(__file__).resolve().parents[2]
NAME = "orvane"


def project_version():
    """The version in the project() command of CMakeLists.txt: "0.21"."""
    text = (SOURCE / "CMakeLists.txt").read_text(encoding="utf-8")
    match = re.search(r"^\s*project\s*\(\s*\w+\s+VERSION\s+([0-9][0-9.]*)", text, re.M | re.I)
    if not match:
        raise RuntimeError("CMakeLists.txt gives no project version")
    return match.group(1)


def _project_table():
    with open(SOURCE / "pyproject.toml", "rb") as file:
        return tomllib.load(file)["project"]


def metadata_text():
    """The core metadata (version 2.1) of the package, from pyproject.toml and the version."""
    project = _project_table()
    lines = [
        "Metadata-Version: 2.1",
        f"Name: {project['name']}",
        f"Version: {project_version()}",
        f"Summary: {project['description']}",
        f"License: {project['license']['text']}",
        f"Requires-Python: {project['requires-python']}",
    ]
    if (SOURCE / "LICENSE").is_file():
        lines.append("License-File: LICENSE")
    lines += [f"Classifier: {c}" for c in project.get("classifiers", [])]
    lines += [f"Requires-Dist: {d}" for d in project.get("dependencies", [])]
    for extra, requirements in project.get("optional-dependencies", {}).items():
        lines.append(f"Provides-Extra: {extra}")
        lines += [f'Requires-Dist: {r}; extra == "{extra}"' for r in requirements]
    readme = project.get("readme")
    body = ""
    if readme:
        lines.append("Description-Content-Type: text/markdown")
        body = "\n" + (SOURCE / readme).read_text(encoding="utf-8")
    return "\n".join(lines) + "\n" + body


def _wheel_tag():
    """cp311-cp311-linux_x86_64 for the interpreter that runs the build."""
    python = f"cp{sys.version_info.major}{sys.version_info.minor}"
    abi = python + sys.abiflags
    platform = re.sub(r"[^A-Za-z0-9]", "_", sysconfig.get_platform())
    return f"{python}-{abi}-{platform}"


def _setting(config_settings, name, variable):
    value = (config_settings or {}).get(name)
    return value if value else os.environ.get(variable) or None


def _run(command):
    print("+", " ".join(str(c) for c in command), file=sys.stderr, flush=True)
    # The build's own output goes to standard error, where pip shows it with -v.
    subprocess.run([str(c) for c in command], check=True, stdout=sys.stderr)


def _build_module(build_dir, staging, jobs):
    """Configures (when new), builds the module target and installs the package to staging;
    returns the folder of staging that holds orvane/."""
    cmake = shutil.which("cmake")
    if not cmake:
        raise RuntimeError("building the orvane module needs CMake (apt-get install cmake)")
    if not (build_dir / "CMakeCache.txt").is_file():
        configure = [cmake, "-S", SOURCE, "-B", build_dir, "-DCMAKE_BUILD_TYPE=Release",
                     "-DORVANE_WITH_QT=OFF", "-DORVANE_BUILD_TESTS=OFF",
                     "-DORVANE_BUILD_BENCHMARKS=OFF", f"-DPython3_EXECUTABLE={sys.executable}"]
        if shutil.which("ninja"):
            configure += ["-G", "Ninja"]
        _run(configure)
    build = [cmake, "--build", build_dir, "--target", "orvane_python"]
    build += ["-j", str(jobs or os.cpu_count() or 1)]
    _run(build)
    _run([cmake, "--install", build_dir, "--component", "python", "--prefix", staging])
    found = sorted(staging.rglob(f"{NAME}/__init__.py"))
    if not found or not any(found[0].parent.glob("_core.*")):
        raise RuntimeError(f"the build in {build_dir} installed no orvane module (is pybind11 "
                           f"installed, and python3-dev for {sys.executable}?)")
    return found[0].parent.parent


def _record_row(name, data):
    digest = base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=").decode()
    return [name, f"sha256={digest}", str(len(data))]


def _dist_info():
    return f"{NAME}-{project_version()}.dist-info"


def _write_wheel(wheel_directory, package_root=None, extra_files=()):
    """The wheel of the package under package_root (None for none), with extra_files, (name,
    bytes) pairs, beside it."""
    tag = _wheel_tag()
    wheel_name = f"{NAME}-{project_version()}-{tag}.whl"
    dist_info = _dist_info()
    files = list(extra_files)
    for path in sorted((package_root / NAME).rglob("*")) if package_root else []:
        if path.is_file() and "__pycache__" not in path.parts:
            files.append((path.relative_to(package_root).as_posix(), path.read_bytes()))
    files.append((f"{dist_info}/METADATA", metadata_text().encode()))
    if (SOURCE / "LICENSE").is_file():
        files.append((f"{dist_info}/LICENSE", (SOURCE / "LICENSE").read_bytes()))
    wheel = (f"Wheel-Version: 1.0\nGenerator: orvane_build {project_version()}\n"
             f"Root-Is-Purelib: false\nTag: {tag}\n")
    files.append((f"{dist_info}/WHEEL", wheel.encode()))
    record = io.StringIO()
    writer = csv.writer(record, lineterminator="\n")
    for name, data in files:
        writer.writerow(_record_row(name, data))
    writer.writerow([f"{dist_info}/RECORD", "", ""])
    files.append((f"{dist_info}/RECORD", record.getvalue().encode()))

    target = pathlib.Path(wheel_directory) / wheel_name
    with zipfile.ZipFile(target, "w", zipfile.ZIP_DEFLATED) as archive:
        for name, data in files:
            info = zipfile.ZipInfo(name, date_time=(2020, 1, 1, 0, 0, 0))
            executable = name.endswith(".so")
            info.external_attr = (0o755 if executable else 0o644) << 16
            info.compress_type = zipfile.ZIP_DEFLATED
            archive.writestr(info, data)
    return wheel_name


def get_requires_for_build_wheel(config_settings=None):
    return []


def get_requires_for_build_sdist(config_settings=None):
    return []


def prepare_metadata_for_build_wheel(metadata_directory, config_settings=None):
    folder = pathlib.Path(metadata_directory) / _dist_info()
    folder.mkdir(parents=True, exist_ok=True)
    (folder / "METADATA").write_text(metadata_text(), encoding="utf-8")
    return folder.name


def build_wheel(wheel_directory, config_settings=None, metadata_directory=None):
    build_dir = _setting(config_settings, "build-dir", "ORVANE_PYTHON_BUILD_DIR")
    jobs = _setting(config_settings, "jobs", "CMAKE_BUILD_PARALLEL_LEVEL")
    with tempfile.TemporaryDirectory(prefix="orvane-wheel-") as scratch:
        scratch = pathlib.Path(scratch)
        folder = pathlib.Path(build_dir).resolve() if build_dir else scratch / "build"
        root = _build_module(folder, scratch / "staging", jobs)
        return _write_wheel(wheel_directory, root)


def get_requires_for_build_editable(config_settings=None):
    return []


def prepare_metadata_for_build_editable(metadata_directory, config_settings=None):
    return prepare_metadata_for_build_wheel(metadata_directory, config_settings)


def build_editable(wheel_directory, config_settings=None, metadata_directory=None):
    """pip install -e .: the module built in a build folder that stays (build-dir, by default
    build-python/ in the source tree), and a .pth file that puts its package on the path.
    After editing, `cmake --build build-python --target orvane_python` brings it up to date."""
    build_dir = _setting(config_settings, "build-dir", "ORVANE_PYTHON_BUILD_DIR")
    jobs = _setting(config_settings, "jobs", "CMAKE_BUILD_PARALLEL_LEVEL")
    folder = pathlib.Path(build_dir).resolve() if build_dir else SOURCE / "build-python"
    with tempfile.TemporaryDirectory(prefix="orvane-editable-") as scratch:
        _build_module(folder, pathlib.Path(scratch) / "staging", jobs)
    package = folder / "python"
    if not (package / NAME / "__init__.py").is_file():
        raise RuntimeError(f"the build in {folder} has no package in {package}")
    return _write_wheel(wheel_directory, None, [(f"{NAME}.pth", f"{package}\n".encode())])


def _built(name):
    """Whether a path of the tree is something a build made: build folders, the packages in
    dist/, Python's caches."""
    parts = name.split("/")
    return parts[0].startswith("build") or parts[0] == "dist" or "__pycache__" in parts


def _source_files():
    """The files of the source tree: git's list in a clone, else every file but build folders."""
    try:
        listed = subprocess.run(["git", "-C", SOURCE, "ls-files", "-z", "--cached", "--others",
                                 "--exclude-standard"], check=True,
                                capture_output=True).stdout
        names = [n for n in listed.decode().split("\0") if n]
        if names:
            return [n for n in names if (SOURCE / n).is_file() and not _built(n)]
    except (OSError, subprocess.CalledProcessError):
        pass
    names = []
    for path in sorted(SOURCE.rglob("*")):
        relative = path.relative_to(SOURCE)
        if _built(relative.as_posix()) or relative.parts[0].startswith("."):
            continue
        if path.is_file():
            names.append(relative.as_posix())
    return names


def build_sdist(sdist_directory, config_settings=None):
    base = f"{NAME}-{project_version()}"
    target = pathlib.Path(sdist_directory) / f"{base}.tar.gz"
    with tarfile.open(target, "w:gz", format=tarfile.PAX_FORMAT) as archive:
        for name in _source_files():
            archive.add(SOURCE / name, arcname=f"{base}/{name}", recursive=False)
        data = metadata_text().encode()
        info = tarfile.TarInfo(f"{base}/PKG-INFO")
        info.size = len(data)
        info.mode = 0o644
        archive.addfile(info, io.BytesIO(data))
    return target.name


def write_dist_info(folder):
    """The metadata of the package as cmake --install puts it beside the package, so that pip
    and importlib.metadata know it: METADATA, INSTALLER (the RECORD is written at install
    time, when the files are known)."""
    folder = pathlib.Path(folder)
    folder.mkdir(parents=True, exist_ok=True)
    (folder / "METADATA").write_text(metadata_text(), encoding="utf-8")
    (folder / "INSTALLER").write_text("cmake\n", encoding="utf-8")


if __name__ == "__main__":
    # python3 orvane_build.py dist-info FOLDER (the build does this for cmake --install)
    if len(sys.argv) != 3 or sys.argv[1] != "dist-info":
        sys.exit("usage: orvane_build.py dist-info FOLDER")
    write_dist_info(sys.argv[2])
