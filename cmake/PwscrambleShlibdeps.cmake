# SPDX-License-Identifier: MIT
# Writes the substvars file of a Debian package: its shlibs:Depends line, as dpkg-shlibdeps finds
# it for the given ELF files. Run with cmake -P.
#
# Variables: DPKG_SHLIBDEPS, OUTPUT, WORK_DIR (scratch), FILES.
# dpkg-shlibdeps reads debian/control of the directory it runs in; an empty one will do.
file(MAKE_DIRECTORY "${WORK_DIR}/debian")
file(WRITE "${WORK_DIR}/debian/control" "")
execute_process(COMMAND "${DPKG_SHLIBDEPS}" -O ${FILES}
  WORKING_DIRECTORY "${WORK_DIR}"
  RESULT_VARIABLE status
  OUTPUT_VARIABLE out
  ERROR_VARIABLE err)
if(NOT status EQUAL 0 OR NOT out MATCHES "shlibs:Depends=[^\n]+")
  message(FATAL_ERROR "dpkg-shlibdeps -O ${FILES} (status ${status}):\n${out}${err}")
endif()
file(WRITE "${OUTPUT}" "${CMAKE_MATCH_0}\n")
