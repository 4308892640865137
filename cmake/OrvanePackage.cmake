# The Debian package of the programs, made from the installation above:
#   cmake --build build && (cd build && cpack -G DEB)   ->  build/orvane_<version>_<arch>.deb
# Its dependencies are the packages of the shared libraries the programs link (Qt 6, CUPS and
# the C++ run time, found by dpkg-shlibdeps), and the font the text display is drawn in.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Orvane")
set(ORVANE_PACKAGE_CONTACT "Orvane developers <orvane@example.org>"
    CACHE STRING "The maintainer named in the Debian package")
set(CPACK_PACKAGE_CONTACT "${ORVANE_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "tables, graphs and prints of the scattering of light by spheres")
# The long description under the summary line; CPack indents it and marks the empty line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Orvane computes the scattering of light by homogeneous spheres according to
Mie theory: the extinction, scattering, absorption and backscatter
efficiencies (or cross-sections) and the phase function, for one size or a
range of sizes. It shows them as tables, saves them as plain text, draws
them as graphs and prints the graphs.

orvane8a is the desktop program, orvane7p its earlier build, and
orvane-batch runs the computations and scripted sessions from the command
line.")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_SOURCE_GENERATOR "")
# The programs only: the Python module installs as a component of its own and is not packed
# (build directory, project, component, directory in the package).
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};Unspecified;/")
include(CPack)
