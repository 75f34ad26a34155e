# SPDX-License-Identifier: MIT
cmake_minimum_required(VERSION 3.21)
# The Debian symbols file of the library package holds for this build's shared library, on
# whatever architecture it was built for: dpkg-gensymbols -c4 finds no symbol that the file
# lacks and none that the library lacks. (install.debian_symbols checks the packaged library and
# the shlibs file beside it.)
#
# Variables: DPKG_GENSYMBOLS, DEB_ARCH (the library's Debian architecture), LIBRARY, SYMBOLS,
# VERSION, WORK_DIR.
file(REMOVE_RECURSE "${WORK_DIR}")
# dpkg-gensymbols wants a package build tree and reads debian/control of the directory it runs
# in; empty ones will do.
file(MAKE_DIRECTORY "${WORK_DIR}/package/DEBIAN")
file(WRITE "${WORK_DIR}/debian/control" "")
execute_process(
  COMMAND "${CMAKE_COMMAND}" -E env "DEB_HOST_ARCH=${DEB_ARCH}"
    "${DPKG_GENSYMBOLS}" -c4 -plibpwscramble2 "-v${VERSION}" "-a${DEB_ARCH}"
    "-P${WORK_DIR}/package" "-e${LIBRARY}" "-I${SYMBOLS}" "-O${WORK_DIR}/generated.symbols"
  WORKING_DIRECTORY "${WORK_DIR}"
  RESULT_VARIABLE status
  OUTPUT_VARIABLE out
  ERROR_VARIABLE out)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${SYMBOLS} does not hold for ${LIBRARY} (${DEB_ARCH}):\n${out}")
endif()
