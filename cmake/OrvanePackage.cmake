# The Debian packages, made by one CPack run from the installation above:
#   cmake --build build && (cd build && cpack -G DEB)   ->  in build/
#   orvane_<version>_<arch>.deb                 the programs
#   liborvane-mie<soversion>_<version>_<arch>.deb  the shared library of mie/
#   liborvane-mie-dev_<version>_<arch>.deb      its headers, static library, CMake and pkg-config
# The programs link the library statically (their results do not depend on which library is
# installed, and their package stands alone); so the programs' package does not depend on the
# library's. Each package's dependencies are the packages of the shared libraries it links
# (Qt 6, CUPS and the C++ run time, found by dpkg-shlibdeps); the programs' also the font the
# text display is drawn in; the development package the run-time one of the same version.
# Every package holds the machine-readable copyright file in /usr/share/doc/<package>/.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Orvane")
set(ORVANE_PACKAGE_CONTACT "Orvane developers <orvane@example.org>"
    CACHE STRING "The maintainer named in the Debian package")
set(CPACK_PACKAGE_CONTACT "${ORVANE_PACKAGE_CONTACT}")
# Each package's description: its summary line, then the long description; CPack indents it
# and marks the empty line.
set(CPACK_COMPONENT_UNSPECIFIED_DESCRIPTION
    "tables, graphs and prints of the scattering of light by spheres
Orvane computes the scattering of light by homogeneous spheres according to
Mie theory: the extinction, scattering, absorption and backscatter
efficiencies (or cross-sections) and the phase function, for one size or a
range of sizes. It shows them as tables, saves them as plain text, draws
them as graphs and prints the graphs.

orvane8a is the desktop program, orvane7p its earlier build, and
orvane-batch runs the computations and scripted sessions from the command
line. orvane-plot draws the double-precision results, for spheres and size
distributions, in a resizable window with zoom, kept curves and exports.")
set(ORVANE_LIBRARY_DESCRIPTION "Orvane's Mie library computes the scattering of a plane wave by one homogeneous
sphere in double precision, for size parameters from 1e-8 to 1e6 and any
list of angles: the efficiencies, the asymmetry parameter, the amplitude
functions, the Mueller elements, the phase function in several
normalisations and its Legendre moments; and their averages over size
distributions. Calls keep no state and may run on many threads.")
set(CPACK_COMPONENT_MIE_DESCRIPTION "Mie scattering by spheres in double precision (shared library)
${ORVANE_LIBRARY_DESCRIPTION}

This package holds the shared library.")
set(CPACK_COMPONENT_MIE_DEV_DESCRIPTION "Mie scattering by spheres in double precision (development files)
${ORVANE_LIBRARY_DESCRIPTION}

This package holds the C++20 headers, the static library, the CMake package
(find_package(orvane)) and the pkg-config file orvane-mie.pc.")
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL Unspecified mie mie_dev)
set(CPACK_DEBIAN_UNSPECIFIED_PACKAGE_NAME orvane)
set(CPACK_DEBIAN_MIE_PACKAGE_NAME liborvane-mie${ORVANE_MIE_SOVERSION})
set(CPACK_DEBIAN_MIE_DEV_PACKAGE_NAME liborvane-mie-dev)
set(CPACK_DEBIAN_UNSPECIFIED_PACKAGE_SECTION science)
set(CPACK_DEBIAN_MIE_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_MIE_DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The development package holds no program or shared library of its own to look at.
set(CPACK_DEBIAN_MIE_DEV_PACKAGE_SHLIBDEPS OFF)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
set(CPACK_DEBIAN_UNSPECIFIED_PACKAGE_DEPENDS "fonts-dejavu-core")
set(CPACK_COMPONENT_MIE_DEV_DEPENDS mie)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_SOURCE_GENERATOR "")
# The Python module installs as a component of its own and is not packed (build directory,
# project, component, directory in the package).
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};ALL;/")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)

# The copyright file of each package, in Debian's machine-readable format.
configure_file(${PROJECT_SOURCE_DIR}/docs/copyright.in ${CMAKE_BINARY_DIR}/copyright @ONLY)
foreach(component IN LISTS CPACK_COMPONENTS_ALL)
    string(TOUPPER ${component} upper)
    install(FILES ${CMAKE_BINARY_DIR}/copyright
            DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${CPACK_DEBIAN_${upper}_PACKAGE_NAME}
            COMPONENT ${component})
endforeach()
include(CPack)
