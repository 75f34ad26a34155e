# The Debian package: `cpack -G DEB` in the build directory packs the files that `cmake --install`
# puts under the prefix, with /usr as the prefix.
set(PWSCRAMBLE_PACKAGE_MAINTAINER
  "pwscramble authors <maintainers@users.noreply.c-seed-fe60a12b.example>"
  CACHE STRING "Maintainer field of the Debian packages and the address for security reports")

set(CPACK_PACKAGE_NAME pwscramble)
set(CPACK_PACKAGE_VENDOR "pwscramble authors")
set(CPACK_PACKAGE_CONTACT "${PWSCRAMBLE_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "keyless, reversible scramble of a password into digits")
# Debian shows the long description as it stands, so its lines are kept under 80 characters.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "pwscramble turns a password into one line of decimal digits that differs on"
  "every run, and proves on the spot that the line decodes back to the password."
  "pwscramble-decode turns stored lines back into passwords for shell scripts;"
  "the C and C++ library, with its CMake package and pkg-config file, does the"
  "same for programs."
  "This is a scramble, not encryption: anyone with the decoder restores the"
  "password.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${PWSCRAMBLE_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
# The copyright file and changelog.Debian.gz that Debian wants in every package; they need gzip.
if(PWSCRAMBLE_GZIP)
  include(${CMAKE_CURRENT_LIST_DIR}/PwscrambleDebianFiles.cmake)
  pwscramble_debian_files(pwscramble Runtime)
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# dpkg-shlibdeps (from dpkg-dev) finds the libraries the programs and the shared library need;
# without it the package states its one dependency itself.
find_program(PWSCRAMBLE_DPKG_SHLIBDEPS dpkg-shlibdeps)
mark_as_advanced(PWSCRAMBLE_DPKG_SHLIBDEPS)
if(PWSCRAMBLE_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6 (>= 2.34)")
endif()
# The shared library's shlibs file lets packages that link it depend on this one.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")

# CPack dates the packages' files with SOURCE_DATE_EPOCH, so two builds of one commit give the
# same bytes.
configure_file(${CMAKE_CURRENT_LIST_DIR}/PwscrambleCPackOptions.cmake.in
  ${PROJECT_BINARY_DIR}/PwscrambleCPackOptions.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/PwscrambleCPackOptions.cmake)

set(CPACK_GENERATOR DEB)
include(CPack)
