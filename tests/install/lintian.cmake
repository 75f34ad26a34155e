# SPDX-License-Identifier: MIT
# lintian --pedantic on the three Debian packages reports nothing: no error, no warning, and no
# information or pedantic tag that the packages do not override with a reason (an override that
# no longer matches is reported too).
#
# Variables: PACKAGES_DIR, WORK_DIR, LINTIAN, VERSION, PYTHON_PACKAGE.
include(${CMAKE_CURRENT_LIST_DIR}/steps.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/debian_steps.cmake)

fresh_directory("${WORK_DIR}")
set(debs "")
foreach(package IN LISTS DEB_PACKAGES)
  deb_file(${package} deb)
  list(APPEND debs "${deb}")
endforeach()
# lintian ends with status 0 unless it reports an error or fails itself; every other tag is read
# from its output.
execute_process(COMMAND "${LINTIAN}" --pedantic -I --tag-display-limit 0 ${debs}
  RESULT_VARIABLE status
  OUTPUT_VARIABLE out
  ERROR_VARIABLE err)
string(REGEX MATCHALL "(^|\n)[EWIPX]: [^\n]*" tags "${out}")
if(tags OR NOT status EQUAL 0)
  message(FATAL_ERROR "lintian --pedantic -I (status ${status}):\n${out}${err}")
endif()
