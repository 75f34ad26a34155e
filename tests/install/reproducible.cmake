# SPDX-License-Identifier: MIT
# Reproducible packages: two builds of the source tree's last commit, checked out in two
# directories of different names and built there in a different time zone and locale, with no
# SOURCE_DATE_EPOCH in the environment, give the same Debian packages, byte for byte; every
# file in them is dated with the commit's time. Both run under umask 022, as dpkg-buildpackage
# does: CMake's DEB generator gives the members of the .deb archive the modes that the umask
# leaves on the files it writes.
#
# Variables: SOURCE_DIR, WORK_DIR, GIT, GENERATOR, MAKE_PROGRAM, C_COMPILER, CXX_COMPILER, CPACK,
# DPKG_DEB, VERSION, PYTHON_PACKAGE, PYTHON.
include(${CMAKE_CURRENT_LIST_DIR}/steps.cmake)

fresh_directory("${WORK_DIR}")
set(STEP_DIR "${WORK_DIR}")
unset(ENV{SOURCE_DATE_EPOCH})
run_step("the last commit" COMMAND "${GIT}" -C "${SOURCE_DIR}" rev-parse HEAD
  OUTPUT_VARIABLE commit)
string(STRIP "${commit}" commit)
run_step("the last commit's time"
  COMMAND "${GIT}" -C "${SOURCE_DIR}" log -1 --format=%ct "${commit}"
  OUTPUT_VARIABLE commit_time)
string(STRIP "${commit_time}" commit_time)

# build_packages(<name> <checkout directory> <time zone> <locale>): the packages of one build,
# in <checkout directory>/build/packages.
function(build_packages name checkout time_zone locale)
  run_step("${name}: cloning" COMMAND "${GIT}" clone --quiet --shared --no-checkout
    "${SOURCE_DIR}" "${checkout}")
  run_step("${name}: checking out ${commit}"
    COMMAND "${GIT}" -C "${checkout}" checkout --quiet --detach "${commit}")
  set(build "${checkout}/build")
  packaging_configure_command("${checkout}" "${build}" configure_command
    -DCMAKE_INSTALL_PREFIX=/usr)
  # sh sets the umask for the whole build; cmake -E env the time zone and the locale.
  set(in_environment sh -c "umask 022 && exec \"$@\"" sh
    "${CMAKE_COMMAND}" -E env "TZ=${time_zone}" "LC_ALL=${locale}")
  run_step("${name}: configuring" COMMAND ${in_environment} ${configure_command})
  run_step("${name}: building" COMMAND ${in_environment} "${CMAKE_COMMAND}" --build "${build}")
  run_step("${name}: cpack -G DEB" COMMAND ${in_environment}
    "${CPACK}" --config "${build}/CPackConfig.cmake" -G DEB -B "${build}/packages")
endfunction()

set(first "${WORK_DIR}/first/pwscramble")
set(second "${WORK_DIR}/second build/a longer directory name/pwscramble-${commit}")
build_packages("first build" "${first}" UTC0 C)
build_packages("second build" "${second}" XST-13 C.UTF-8)

file(GLOB first_packages RELATIVE "${first}/build/packages" "${first}/build/packages/*.deb")
file(GLOB second_packages RELATIVE "${second}/build/packages" "${second}/build/packages/*.deb")
list(SORT first_packages)
list(SORT second_packages)
expect_equal("packages of the second build" "${second_packages}" "${first_packages}")
list(LENGTH first_packages count)
set(expected 3)
if(PYTHON_PACKAGE)
  set(expected 4)
endif()
if(NOT count EQUAL expected)
  message(FATAL_ERROR "the builds made ${count} packages, not ${expected}: ${first_packages}")
endif()

set(ENV{SOURCE_DATE_EPOCH} "${commit_time}")
string(TIMESTAMP commit_minute "%Y-%m-%d %H:%M" UTC)
unset(ENV{SOURCE_DATE_EPOCH})
set(ENV{TZ} UTC0)
foreach(package IN LISTS first_packages)
  file(SHA256 "${first}/build/packages/${package}" first_sum)
  file(SHA256 "${second}/build/packages/${package}" second_sum)
  if(NOT first_sum STREQUAL second_sum)
    message(FATAL_ERROR "${package} differs between the builds: SHA-256 ${first_sum} in "
      "${first}/build/packages, ${second_sum} in ${second}/build/packages")
  endif()
  run_step("dpkg-deb -c ${package}" COMMAND "${DPKG_DEB}" -c "${first}/build/packages/${package}"
    OUTPUT_VARIABLE listing)
  string(REGEX MATCHALL "[^\n]+" entries "${listing}")
  foreach(entry IN LISTS entries)
    string(FIND "${entry}" " ${commit_minute} " at)
    if(at EQUAL -1)
      message(FATAL_ERROR "${package}: an entry not dated ${commit_minute}, the last commit's "
        "time: ${entry}")
    endif()
  endforeach()
endforeach()
