# SPDX-License-Identifier: MIT
# Helpers for the tests of the Debian packages (run with cmake -P, after steps.cmake).
#
# Variables: DPKG_DEB, PACKAGES_DIR (where the packages are), VERSION.

# The package version: the release that PwscramblePackage.cmake sets is 1.
set(DEB_VERSION "${VERSION}-1")
set(DEB_PACKAGES pwscramble libpwscramble2 libpwscramble-dev)
# PYTHON_PACKAGE: the build has the Python module, and python3-pwscramble with it.
if(PYTHON_PACKAGE)
  list(APPEND DEB_PACKAGES python3-pwscramble)
endif()

# Sets var to the one .deb of package in PACKAGES_DIR, named <package>_<version>_<arch>.deb.
function(deb_file package var)
  file(GLOB found "${PACKAGES_DIR}/${package}_*.deb")
  list(LENGTH found count)
  if(NOT count EQUAL 1)
    message(FATAL_ERROR "${PACKAGES_DIR} has ${count} packages named ${package}_*.deb: ${found}")
  endif()
  get_filename_component(name "${found}" NAME)
  if(NOT name MATCHES "^${package}_${DEB_VERSION}_[a-z0-9]+\\.deb$")
    message(FATAL_ERROR "package file name '${name}' is not ${package}_${DEB_VERSION}_ARCH.deb")
  endif()
  set(${var} "${found}" PARENT_SCOPE)
endfunction()

# Sets var to the value of a control field of deb, without the trailing line end.
function(deb_field deb field var)
  run_step("dpkg-deb -f ${field}" COMMAND "${DPKG_DEB}" -f "${deb}" "${field}"
    OUTPUT_VARIABLE value)
  string(REGEX REPLACE "\n$" "" value "${value}")
  set(${var} "${value}" PARENT_SCOPE)
endfunction()

# Sets var to the files and symbolic links under dir, one a line, sorted: "path sha256" for a
# file, "path -> target" for a link. Directories are left out.
function(tree_listing dir var)
  file(GLOB_RECURSE entries LIST_DIRECTORIES false RELATIVE "${dir}" "${dir}/*")
  list(SORT entries)
  set(lines "")
  foreach(entry IN LISTS entries)
    if(IS_SYMLINK "${dir}/${entry}")
      file(READ_SYMLINK "${dir}/${entry}" target)
      list(APPEND lines "${entry} -> ${target}")
    else()
      file(SHA256 "${dir}/${entry}" sum)
      list(APPEND lines "${entry} ${sum}")
    endif()
  endforeach()
  list(JOIN lines "\n" lines)
  set(${var} "${lines}" PARENT_SCOPE)
endfunction()
