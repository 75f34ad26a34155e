# SPDX-License-Identifier: MIT
# The Debian packages: `cpack -G DEB` in the build directory makes one package of each install
# component, with /usr as the prefix:
#   pwscramble         Runtime      the programs and their man pages
#   libpwscramble2     Library      the shared library, the package named after its SONAME
#   libpwscramble-dev  Development  headers, static library, the .so link, CMake package, .pc
#   python3-pwscramble Python       the Python module, when the build has it
# The build is configured with -DCMAKE_INSTALL_PREFIX=/usr, so that the library directory is the
# multiarch one (cpack stops otherwise), and needs dpkg-shlibdeps (dpkg-dev) for the packages'
# dependencies. packaging/debian/README.md tells what each file and variable is for.
set(PWSCRAMBLE_PACKAGE_MAINTAINER
  "pwscramble authors <maintainers@users.noreply.c-seed-fe60a12b.example>"
  CACHE STRING "Maintainer field of the Debian packages and the address for security reports")

set(CPACK_PACKAGE_NAME pwscramble)
set(CPACK_PACKAGE_VENDOR "pwscramble authors")
set(CPACK_PACKAGE_CONTACT "${PWSCRAMBLE_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL Library Development)
if(PWSCRAMBLE_PROGRAMS)
  list(PREPEND CPACK_COMPONENTS_ALL Runtime)
endif()

set(CPACK_DEBIAN_PACKAGE_SOURCE pwscramble)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${PWSCRAMBLE_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(PWSCRAMBLE_DEB_VERSION "${PROJECT_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE}")

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME pwscramble)
set(CPACK_DEBIAN_LIBRARY_PACKAGE_NAME libpwscramble${PROJECT_VERSION_MAJOR})
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libpwscramble-dev)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_LIBRARY_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)

# Each description starts with its package's summary line; Debian shows the long description as
# it stands, so its lines are kept under 80 characters.
set(_pwscramble_deb_warning
  "This is a scramble, not encryption: anyone with the decoder restores the"
  "password.")
string(JOIN "\n" CPACK_DEBIAN_RUNTIME_DESCRIPTION
  "keyless, reversible scramble of a password into digits"
  "pwscramble turns a password into one line of decimal digits that differs from"
  "run to run, and proves on the spot that the line decodes back to the password."
  "pwscramble-encode does the same with passwords typed at its prompt or read"
  "from files, never from its command line; pwscramble-decode turns stored lines"
  "back into passwords for shell scripts; pwscramble-exec runs a command with"
  "stored passwords in its environment or on pipes, never on a command line."
  ${_pwscramble_deb_warning})
# The bash completion of the programs takes effect only with bash-completion, which loads it.
# Suggested, not recommended: the programs lack nothing without it, and installing it changes
# every interactive bash of the machine.
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SUGGESTS bash-completion)
string(JOIN "\n" CPACK_DEBIAN_LIBRARY_DESCRIPTION
  "keyless, reversible scramble of a password into digits - library"
  "The pwscramble library turns a password into one line of decimal digits that"
  "differs on every call, and turns such a line back into the password, through"
  "a C and a C++ interface."
  ${_pwscramble_deb_warning}
  ""
  "This package holds the shared library.")
string(JOIN "\n" CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION
  "keyless, reversible scramble of a password into digits - development files"
  "The pwscramble library turns a password into one line of decimal digits that"
  "differs on every call, and turns such a line back into the password, through"
  "a C and a C++ interface."
  ${_pwscramble_deb_warning}
  ""
  "This package holds the headers, the static library, the CMake package, the"
  "pkg-config file and the manual pages of the C and C++ interfaces.")

# python3-pwscramble, of the Python component, when the build has the module
# (python/CMakeLists.txt): the module carries the static library, so it depends on the C library,
# which dpkg-shlibdeps finds, and on the interpreter of the version it is built for.
if(TARGET pwscramble_python)
  list(APPEND CPACK_COMPONENTS_ALL Python)
  set(CPACK_DEBIAN_PYTHON_PACKAGE_NAME python3-pwscramble)
  set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
  set(CPACK_DEBIAN_PYTHON_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS "${PWSCRAMBLE_PYTHON_DEB_DEPENDS}")
  string(JOIN "\n" CPACK_DEBIAN_PYTHON_DESCRIPTION
    "keyless, reversible scramble of a password into digits - Python 3"
    "The pwscramble library turns a password into one line of decimal digits that"
    "differs on every call, and turns such a line back into the password."
    ${_pwscramble_deb_warning}
    ""
    "This package holds the Python 3 module pwscramble.")
endif()

# The copyright file and changelog.Debian.gz that Debian wants in every package; they need gzip.
include(${CMAKE_CURRENT_LIST_DIR}/PwscrambleDebianFiles.cmake)
if(PWSCRAMBLE_GZIP)
  if(PWSCRAMBLE_PROGRAMS)
    pwscramble_debian_files(${CPACK_DEBIAN_RUNTIME_PACKAGE_NAME} Runtime)
  endif()
  pwscramble_debian_files(${CPACK_DEBIAN_LIBRARY_PACKAGE_NAME} Library)
  pwscramble_debian_files(${CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME} Development)
  if(TARGET pwscramble_python)
    pwscramble_debian_files(${CPACK_DEBIAN_PYTHON_PACKAGE_NAME} Python)
  endif()
endif()

find_program(PWSCRAMBLE_DPKG_SHLIBDEPS dpkg-shlibdeps)
find_program(PWSCRAMBLE_FILE file)
find_program(PWSCRAMBLE_DPKG_DEB dpkg-deb)
mark_as_advanced(PWSCRAMBLE_DPKG_SHLIBDEPS PWSCRAMBLE_FILE PWSCRAMBLE_DPKG_DEB)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS
  "${CPACK_DEBIAN_LIBRARY_PACKAGE_NAME} (= ${PWSCRAMBLE_DEB_VERSION})")

# The library package's tree as dpkg-shlibdeps looks for it, debhelper's debian/<package>: its
# control files in DEBIAN/ and the shared library under the library directory. The library
# package is packed from it (the control files), and the programs find their dependency on it
# there (below).
set(_pwscramble_deb_library_dir "${PROJECT_BINARY_DIR}/debian/${CPACK_DEBIAN_LIBRARY_PACKAGE_NAME}")
set(_pwscramble_deb_control "${_pwscramble_deb_library_dir}/DEBIAN")
set(_pwscramble_deb_library_tree "${_pwscramble_deb_library_dir}/${CMAKE_INSTALL_LIBDIR}")
# cpack names each control file after its file name.
foreach(control IN ITEMS shlibs symbols triggers)
  configure_file("${PWSCRAMBLE_DEBIAN_DIR}/${CPACK_DEBIAN_LIBRARY_PACKAGE_NAME}.${control}"
    "${_pwscramble_deb_control}/${control}" COPYONLY)
endforeach()
set(CPACK_DEBIAN_LIBRARY_PACKAGE_CONTROL_EXTRA
  "${_pwscramble_deb_control}/shlibs"
  "${_pwscramble_deb_control}/symbols"
  "${_pwscramble_deb_control}/triggers")
set(CPACK_DEBIAN_LIBRARY_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# The programs' dependencies come from dpkg-shlibdeps, which cpack runs. pwscramble-encode and
# pwscramble-decode link the shared library: dpkg-shlibdeps finds it in the library package's
# tree and reads the dependency from that package's symbols file, as for a package built beside
# its library by debhelper.
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS "${_pwscramble_deb_library_tree}")
set(_pwscramble_deb_soname "${_pwscramble_deb_library_tree}/libpwscramble.so.${PROJECT_VERSION_MAJOR}")
add_custom_command(OUTPUT "${_pwscramble_deb_soname}"
  COMMAND "${CMAKE_COMMAND}" -E copy "$<TARGET_SONAME_FILE:pwscramble_shared>"
    "${_pwscramble_deb_soname}"
  DEPENDS pwscramble_shared
  COMMENT "Copying the shared library into the library package's tree for dpkg-shlibdeps"
  VERBATIM)
add_custom_target(pwscramble_debian_library_tree ALL DEPENDS "${_pwscramble_deb_soname}")

# The library package runs ldconfig through dpkg's trigger, not from maintainer scripts; cpack
# would write such scripts for a library under /usr/lib whenever it runs dpkg-shlibdeps or writes
# the shlibs file itself. So it does neither for this package: the build runs dpkg-shlibdeps on
# the library into a substvars file, as debhelper does, and packaging/debian has the shlibs file.
set(PWSCRAMBLE_DEB_LIBRARY_SUBSTVARS "${_pwscramble_deb_library_dir}.substvars")
set(CPACK_DEBIAN_LIBRARY_PACKAGE_SHLIBDEPS OFF)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
# dpkg-shlibdeps looks for the libraries of the build machine, so a cross build makes no packages.
if(PWSCRAMBLE_DPKG_SHLIBDEPS AND NOT CMAKE_CROSSCOMPILING)
  add_custom_command(OUTPUT "${PWSCRAMBLE_DEB_LIBRARY_SUBSTVARS}"
    COMMAND "${CMAKE_COMMAND}" "-DDPKG_SHLIBDEPS=${PWSCRAMBLE_DPKG_SHLIBDEPS}"
      "-DOUTPUT=${PWSCRAMBLE_DEB_LIBRARY_SUBSTVARS}"
      "-DWORK_DIR=${PROJECT_BINARY_DIR}/debian/shlibdeps"
      "-DFILES=$<TARGET_FILE:pwscramble_shared>"
      -P "${CMAKE_CURRENT_LIST_DIR}/PwscrambleShlibdeps.cmake"
    DEPENDS pwscramble_shared "${CMAKE_CURRENT_LIST_DIR}/PwscrambleShlibdeps.cmake"
    COMMENT "Finding the dependencies of the shared library with dpkg-shlibdeps"
    VERBATIM)
  add_custom_target(pwscramble_debian_library_depends ALL
    DEPENDS "${PWSCRAMBLE_DEB_LIBRARY_SUBSTVARS}")
endif()

# GNUInstallDirs chooses the multiarch library directory only when the prefix is /usr at
# configure time; a package built otherwise would put the library in /usr/lib.
set(PWSCRAMBLE_DEB_MULTIARCH "${CMAKE_LIBRARY_ARCHITECTURE}")
set(PWSCRAMBLE_DEB_PROBLEM "")
if(CMAKE_CROSSCOMPILING)
  set(PWSCRAMBLE_DEB_PROBLEM "a cross build makes no packages")
elseif(PWSCRAMBLE_DEB_MULTIARCH AND NOT CMAKE_INSTALL_LIBDIR STREQUAL "lib/${PWSCRAMBLE_DEB_MULTIARCH}")
  set(PWSCRAMBLE_DEB_PROBLEM "the library directory is ${CMAKE_INSTALL_LIBDIR}, not "
    "lib/${PWSCRAMBLE_DEB_MULTIARCH}: configure the build with -DCMAKE_INSTALL_PREFIX=/usr")
elseif(NOT PWSCRAMBLE_DPKG_SHLIBDEPS)
  set(PWSCRAMBLE_DEB_PROBLEM "dpkg-shlibdeps was not found: install dpkg-dev and configure again")
elseif(NOT PWSCRAMBLE_FILE)
  set(PWSCRAMBLE_DEB_PROBLEM "file, which cpack runs to find the programs for dpkg-shlibdeps, was "
    "not found: install it and configure again")
elseif(NOT PWSCRAMBLE_GZIP)
  set(PWSCRAMBLE_DEB_PROBLEM "gzip was not found: install it and configure again")
elseif(NOT PWSCRAMBLE_DPKG_DEB)
  set(PWSCRAMBLE_DEB_PROBLEM "dpkg-deb, which gives the library packages their Multi-Arch field, "
    "was not found: install dpkg and configure again")
endif()
string(JOIN "" PWSCRAMBLE_DEB_PROBLEM ${PWSCRAMBLE_DEB_PROBLEM})

# Read by cpack: the problems above, the library's dependencies and the files' dates.
configure_file(${CMAKE_CURRENT_LIST_DIR}/PwscrambleCPackOptions.cmake.in
  ${PROJECT_BINARY_DIR}/PwscrambleCPackOptions.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/PwscrambleCPackOptions.cmake)

# The library and its development files can be installed for several architectures at once
# (Multi-Arch: same): every file they share, headers and documentation, is the same on each.
# cpack cannot write the field; cmake/PwscrambleMultiArch.cmake adds it to the packages it made.
set(CPACK_PWSCRAMBLE_DPKG_DEB "${PWSCRAMBLE_DPKG_DEB}")
set(CPACK_PWSCRAMBLE_MULTIARCH_SAME ${CPACK_DEBIAN_LIBRARY_PACKAGE_NAME}
  ${CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME})
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/PwscrambleMultiArch.cmake)

include(CPack)
