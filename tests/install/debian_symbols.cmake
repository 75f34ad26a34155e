# SPDX-License-Identifier: MIT
# The library package's symbols file is the shared library's interface, exactly: dpkg-gensymbols
# finds no symbol that it lacks and none that the library lacks (every one in a version node
# PWSCRAMBLE_2.MINOR, as the file has them), and the shlibs file asks for the newest version
# that the symbols file names.
#
# Variables: PACKAGES_DIR, WORK_DIR, DPKG_DEB, DPKG_GENSYMBOLS, VERSION, MULTIARCH.
include(${CMAKE_CURRENT_LIST_DIR}/steps.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/debian_steps.cmake)

fresh_directory("${WORK_DIR}")
set(STEP_DIR "${WORK_DIR}")
set(unpacked "${WORK_DIR}/libpwscramble2")
deb_file(libpwscramble2 deb)
run_step("dpkg-deb -R libpwscramble2" COMMAND "${DPKG_DEB}" -R "${deb}" "${unpacked}")

# dpkg-gensymbols reads debian/control of the directory it runs in; an empty one will do.
file(WRITE "${WORK_DIR}/debian/control" "")
run_step("dpkg-gensymbols -c4 against the packaged library"
  COMMAND "${DPKG_GENSYMBOLS}" -c4 -plibpwscramble2 "-v${DEB_VERSION}" "-P${unpacked}"
    "-e${unpacked}/usr/lib/${MULTIARCH}/libpwscramble.so.${VERSION}"
    "-I${unpacked}/DEBIAN/symbols" "-O${WORK_DIR}/generated.symbols"
  WORKING_DIRECTORY "${WORK_DIR}")

file(STRINGS "${unpacked}/DEBIAN/symbols" entries REGEX "^ ")
set(newest 0)
foreach(entry IN LISTS entries)
  # A plain name, a (c++) name or a (c++|regex) pattern, each ending in the version node.
  # The release that added a symbol is never older than its node.
  if(NOT entry MATCHES "@PWSCRAMBLE_2(\\\\)?\\.([0-9]+)\\$?\"? (2\\.([0-9]+)\\.[0-9]+)$" OR
     CMAKE_MATCH_4 LESS CMAKE_MATCH_2)
    message(FATAL_ERROR "symbols entry outside a PWSCRAMBLE_2 node or older than it: '${entry}'")
  endif()
  if(CMAKE_MATCH_3 VERSION_GREATER newest)
    set(newest "${CMAKE_MATCH_3}")
  endif()
endforeach()
file(READ "${unpacked}/DEBIAN/shlibs" shlibs)
expect_equal("shlibs of libpwscramble2" "${shlibs}"
  "libpwscramble 2 libpwscramble2 (>= ${newest})\n")
