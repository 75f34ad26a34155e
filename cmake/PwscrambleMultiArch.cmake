# SPDX-License-Identifier: MIT
# Run by cpack after it has made the packages (CPACK_POST_BUILD_SCRIPTS): gives each Debian
# package named in CPACK_PWSCRAMBLE_MULTIARCH_SAME the control field "Multi-Arch: same", which
# CMake 3.25's DEB generator cannot write, by unpacking the package with dpkg-deb and packing it
# again with the field after Architecture. Nothing else changes: dpkg-deb keeps the files, their
# modes and the md5sums, dates its archives with SOURCE_DATE_EPOCH (set by the options file that
# cpack read first) and makes every entry root's, so the packages stay reproducible.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()
foreach(deb IN LISTS CPACK_PACKAGE_FILES)
  get_filename_component(name "${deb}" NAME)
  string(REGEX MATCH "^[^_]+" package "${name}")
  if(NOT package IN_LIST CPACK_PWSCRAMBLE_MULTIARCH_SAME)
    continue()
  endif()
  set(tree "${deb}.tree")
  file(REMOVE_RECURSE "${tree}")
  execute_process(COMMAND "${CPACK_PWSCRAMBLE_DPKG_DEB}" -R "${deb}" "${tree}"
    COMMAND_ERROR_IS_FATAL ANY)
  file(READ "${tree}/DEBIAN/control" control)
  string(REGEX REPLACE "(^|\n)(Architecture: [^\n]+\n)" "\\1\\2Multi-Arch: same\n"
    control "${control}")
  if(NOT control MATCHES "(^|\n)Architecture: [^\n]+\nMulti-Arch: same\n")
    message(FATAL_ERROR "${name}: no Architecture field to put Multi-Arch after:\n${control}")
  endif()
  file(WRITE "${tree}/DEBIAN/control" "${control}")
  execute_process(
    COMMAND "${CPACK_PWSCRAMBLE_DPKG_DEB}" --root-owner-group -Zgzip -b "${tree}" "${deb}"
    OUTPUT_QUIET
    COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE "${tree}")
endforeach()
