# The Python module, built when Python 3 with its development files and pybind11 are present.
# The interpreter is the system's /usr/bin/python3 where there is one (another python3 may stand
# first on PATH, without numpy or pybind11); -DPython3_EXECUTABLE=... chooses another.
# Not built with the sanitizers: an instrumented module cannot be loaded into an interpreter
# that was built without them.
if(NOT ORVANE_WITH_PYTHON OR ORVANE_SANITIZE OR ORVANE_FUZZ)
    return()
endif()

if(NOT DEFINED Python3_EXECUTABLE AND CMAKE_HOST_UNIX AND EXISTS /usr/bin/python3)
    set(Python3_EXECUTABLE /usr/bin/python3 CACHE FILEPATH "The Python interpreter of the module")
endif()
find_package(Python3 COMPONENTS Interpreter Development.Module)
if(Python3_FOUND)
    find_package(pybind11 2.6 CONFIG QUIET)
endif()
if(NOT Python3_FOUND OR NOT pybind11_FOUND)
    message(STATUS "Python 3 or pybind11 not found: the Python module is not built")
    return()
endif()

# Where cmake --install puts the package, relative to the prefix: the prefix's site-packages.
execute_process(
    COMMAND ${Python3_EXECUTABLE} -c
        "import os, sysconfig; print(os.path.relpath(sysconfig.get_path('platlib', 'nt' if os.name == 'nt' else 'posix_prefix', vars={'base': '/', 'platbase': '/'}), '/'))"
    OUTPUT_VARIABLE site OUTPUT_STRIP_TRAILING_WHITESPACE)
set(ORVANE_PYTHON_INSTALL_DIR "${site}" CACHE STRING
    "Where the Python package is installed, relative to the install prefix")
add_subdirectory(python)
