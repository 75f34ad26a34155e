# SPDX-License-Identifier: MIT
# Builds the Debian packages as a distributor would (this source tree, Release, prefix /usr, the
# outer build's compilers) and checks them: the three packages' names and control fields, their
# dependencies, their control files (no maintainer scripts; the library's shlibs, symbols and
# ldconfig trigger), and that each holds byte for byte what `cmake --install --component --strip`
# of its component installs, owned by root. The later package tests use these packages.
#
# Variables: SOURCE_DIR, WORK_DIR, GENERATOR, MAKE_PROGRAM, C_COMPILER, CXX_COMPILER, CPACK,
# DPKG_DEB, VERSION, MULTIARCH, PROGRAMS, READELF, PYTHON_PACKAGE and PYTHON (the Python module's
# interpreter).
include(${CMAKE_CURRENT_LIST_DIR}/steps.cmake)
set(PACKAGES_DIR "${WORK_DIR}/packages")
include(${CMAKE_CURRENT_LIST_DIR}/debian_steps.cmake)

fresh_directory("${WORK_DIR}")
set(STEP_DIR "${WORK_DIR}")
set(build "${WORK_DIR}/build")
packaging_configure_command("${SOURCE_DIR}" "${build}" configure_command)
# Configured first for the default prefix, then for /usr, as by someone who installed from a
# release build before packaging it: every directory under the library directory follows.
run_step("Configuring the packaging build" COMMAND ${configure_command})
run_step("Configuring the packaging build for /usr"
  COMMAND "${CMAKE_COMMAND}" -DCMAKE_INSTALL_PREFIX=/usr "${build}")
run_step("Building the packaging build" COMMAND "${CMAKE_COMMAND}" --build "${build}")
run_step("cpack -G DEB"
  COMMAND "${CPACK}" --config "${build}/CPackConfig.cmake" -G DEB -B "${PACKAGES_DIR}")
file(GLOB all_packages "${PACKAGES_DIR}/*.deb")
list(LENGTH all_packages count)
list(LENGTH DEB_PACKAGES expected)
if(NOT count EQUAL expected)
  message(FATAL_ERROR "cpack made ${count} packages, not ${expected}: ${all_packages}")
endif()

# What the build told cpack: the maintainer and each package's description.
include("${build}/CPackConfig.cmake")
set(component_of_pwscramble Runtime)
set(component_of_libpwscramble2 Library)
set(component_of_libpwscramble-dev Development)
set(section_of_pwscramble utils)
set(section_of_libpwscramble2 libs)
set(section_of_libpwscramble-dev libdevel)
set(component_of_python3-pwscramble Python)
set(section_of_python3-pwscramble python)

set(lib "usr/lib/${MULTIARCH}")
set(needed_pwscramble usr/share/doc/pwscramble/copyright
  usr/share/doc/pwscramble/changelog.Debian.gz)
foreach(program IN LISTS PROGRAMS)
  list(APPEND needed_pwscramble usr/bin/${program} usr/share/man/man1/${program}.1.gz)
  if(NOT program STREQUAL "pwscramble")
    list(APPEND needed_pwscramble usr/share/bash-completion/completions/${program})
  endif()
endforeach()
set(needed_libpwscramble2 ${lib}/libpwscramble.so.2 ${lib}/libpwscramble.so.${VERSION}
  usr/share/doc/libpwscramble2/copyright usr/share/doc/libpwscramble2/changelog.Debian.gz)
set(needed_libpwscramble-dev usr/include/pwscramble/pwscramble.h
  usr/include/pwscramble/pwscramble.hpp usr/include/pwscramble/version.h
  ${lib}/libpwscramble.a ${lib}/libpwscramble.so ${lib}/pkgconfig/pwscramble.pc
  ${lib}/pkgconfig/pwscramble-static.pc
  ${lib}/cmake/pwscramble/pwscrambleConfig.cmake
  ${lib}/cmake/pwscramble/pwscrambleConfigVersion.cmake
  usr/share/man/man3/pwscramble.3.gz usr/share/man/man3/pwscramble.hpp.3.gz
  usr/share/man/man5/pwscramble.5.gz
  usr/share/doc/libpwscramble-dev/copyright usr/share/doc/libpwscramble-dev/changelog.Debian.gz)
if(PYTHON_PACKAGE)
  run_step("the interpreter's suffix of extension modules" COMMAND "${PYTHON}" -c
    "import sysconfig; print(sysconfig.get_config_var('EXT_SUFFIX'), end='')"
    OUTPUT_VARIABLE ext_suffix)
  set(site usr/lib/python3/dist-packages/pwscramble)
  set(needed_python3-pwscramble ${site}/__init__${ext_suffix} ${site}/__init__.pyi
    ${site}/py.typed usr/share/doc/python3-pwscramble/copyright
    usr/share/doc/python3-pwscramble/changelog.Debian.gz)
endif()

set(architecture "")
foreach(package IN LISTS DEB_PACKAGES)
  deb_file(${package} deb)
  string(TOUPPER "${component_of_${package}}" component)

  # Control fields.
  foreach(field_value IN ITEMS "Package=${package}" "Version=${DEB_VERSION}" "Source=pwscramble"
      "Section=${section_of_${package}}" "Priority=optional"
      "Maintainer=${CPACK_DEBIAN_PACKAGE_MAINTAINER}")
    string(REGEX MATCH "^[^=]+" field "${field_value}")
    string(REGEX REPLACE "^[^=]+=" "" expected "${field_value}")
    deb_field("${deb}" ${field} value)
    expect_equal("${package}: control field ${field}" "${value}" "${expected}")
  endforeach()
  # The library and its development files install for several architectures side by side.
  set(multi_arch no)  # dpkg-deb -f gives the default of a missing field
  if(package MATCHES "^libpwscramble")
    set(multi_arch same)
  endif()
  deb_field("${deb}" Multi-Arch value)
  expect_equal("${package}: control field Multi-Arch" "${value}" "${multi_arch}")
  deb_field("${deb}" Architecture value)
  if(architecture STREQUAL "")
    set(architecture "${value}")
  endif()
  expect_equal("${package}: Architecture, the same for all three" "${value}" "${architecture}")
  # The description as the build gave it, in Debian's form: the summary line, then the long
  # description's lines indented by one blank, an empty line as " ."; lines under 80 columns.
  # (Text operations alone: the description has semicolons, which lists would split at.)
  set(expected "${CPACK_DEBIAN_${component}_DESCRIPTION}")
  string(REPLACE "\n\n" "\n.\n" expected "${expected}")
  string(REPLACE "\n" "\n " expected "${expected}")
  deb_field("${deb}" Description description)
  expect_equal("${package}: Description" "${description}" "${expected}")
  string(REPLACE ";" "," lines "${description}")
  string(REGEX MATCHALL "[^\n]+" lines "${lines}")
  foreach(line IN LISTS lines)
    string(LENGTH "${line}" length)
    if(length GREATER 79)
      message(FATAL_ERROR "${package}: Description line of ${length} columns: '${line}'")
    endif()
  endforeach()
  if(NOT description MATCHES "\n [^\n]*not encryption")
    message(FATAL_ERROR
      "${package}: the long Description does not warn that this is not encryption")
  endif()

  # Control files: no maintainer scripts, so nothing runs ldconfig but dpkg's trigger.
  set(control_dir "${WORK_DIR}/control/${package}")
  file(MAKE_DIRECTORY "${control_dir}")
  run_step("${package}: dpkg-deb -e" COMMAND "${DPKG_DEB}" -e "${deb}" "${control_dir}")
  file(GLOB control_files RELATIVE "${control_dir}" "${control_dir}/*")
  list(SORT control_files)
  if(package STREQUAL "libpwscramble2")
    expect_equal("${package}: control files" "${control_files}"
      "control;md5sums;shlibs;symbols;triggers")
  else()
    expect_equal("${package}: control files" "${control_files}" "control;md5sums")
  endif()

  # Every entry belongs to root.
  run_step("${package}: dpkg-deb -c" COMMAND "${DPKG_DEB}" -c "${deb}" OUTPUT_VARIABLE listing)
  string(REGEX MATCHALL "[^\n]+" entries "${listing}")
  foreach(entry IN LISTS entries)
    if(NOT entry MATCHES "^[^ ]+ root/root ")
      message(FATAL_ERROR "${package}: entry not owned by root/root: ${entry}")
    endif()
  endforeach()

  # The package holds what its component installs, stripped as the package is: the same names,
  # link targets and bytes, no more, no fewer.
  set(installed "${WORK_DIR}/component/${component_of_${package}}")
  set(ENV{DESTDIR} "${installed}")
  run_step("${package}: installing component ${component_of_${package}}"
    COMMAND "${CMAKE_COMMAND}" --install "${build}" --component "${component_of_${package}}"
      --prefix /usr --strip)
  unset(ENV{DESTDIR})
  set(unpacked "${WORK_DIR}/unpacked/${package}")
  file(MAKE_DIRECTORY "${unpacked}")
  run_step("${package}: dpkg-deb -x" COMMAND "${DPKG_DEB}" -x "${deb}" "${unpacked}")
  # The loader finds the library in its own folders; a run path would be lintian's concern and
  # a way around them.
  elf_files("${unpacked}" elf)
  expect_no_run_path(${elf})
  tree_listing("${installed}" installed_list)
  tree_listing("${unpacked}" packaged_list)
  expect_equal("${package}: files against component ${component_of_${package}}"
    "${packaged_list}" "${installed_list}")
  foreach(needed IN LISTS needed_${package})
    # The .so link of the development files points into the library package.
    if(NOT EXISTS "${unpacked}/${needed}" AND NOT IS_SYMLINK "${unpacked}/${needed}")
      message(FATAL_ERROR "${package} lacks ${needed}")
    endif()
  endforeach()
endforeach()

# Dependencies. The programs need the C library, pwscramble-encode and pwscramble-decode libbsd
# for their prompt, and the line programs and pwscramble-exec the shared library, at the version
# its symbols file gives; the shared library needs the C library alone; the development files need the shared
# library of exactly their own version.
deb_file(pwscramble deb)
deb_field("${deb}" Depends depends)
if(NOT depends MATCHES "(^|, )libc6 \\(>= [0-9.]+\\)(,|$)"
    OR NOT depends MATCHES "(^|, )libbsd0 \\(>= [0-9.]+\\)(,|$)"
    OR NOT depends MATCHES "(^|, )libpwscramble2 \\(>= [0-9.]+\\)(,|$)")
  message(FATAL_ERROR "pwscramble: Depends '${depends}'")
endif()
# Its description names every program; the completion it ships needs bash-completion.
deb_field("${deb}" Description description)
foreach(program IN LISTS PROGRAMS)
  if(NOT description MATCHES "(^|[ \n])${program}[ ,;.]")
    message(FATAL_ERROR "pwscramble: the Description does not name ${program}:\n${description}")
  endif()
endforeach()
deb_field("${deb}" Suggests suggests)
expect_equal("pwscramble: Suggests" "${suggests}" "bash-completion")
deb_file(libpwscramble2 deb)
deb_field("${deb}" Depends depends)
if(NOT depends MATCHES "^libc6 \\(>= [0-9.]+\\)$")
  message(FATAL_ERROR "libpwscramble2: Depends '${depends}' is not libc6 with a version alone")
endif()
deb_file(libpwscramble-dev deb)
deb_field("${deb}" Depends depends)
expect_equal("libpwscramble-dev: Depends" "${depends}" "libpwscramble2 (= ${DEB_VERSION})")
# The Python module carries the static library: it needs the C library and the interpreter of
# its own version, not libpwscramble2.
if(PYTHON_PACKAGE)
  run_step("the interpreter's version" COMMAND "${PYTHON}" -c
    "import sys; print('%d.%d %d.%d' % (sys.version_info[:2] + (sys.version_info[0], sys.version_info[1] + 1)), end='')"
    OUTPUT_VARIABLE versions)
  string(REPLACE " " ";" versions "${versions}")
  list(GET versions 0 version)
  list(GET versions 1 next)
  deb_file(python3-pwscramble deb)
  deb_field("${deb}" Depends depends)
  string(REPLACE "." "\\." version "${version}")
  string(REPLACE "." "\\." next "${next}")
  if(NOT depends MATCHES "^python3 \\(<< ${next}\\), python3 \\(>= ${version}~\\), libc6 \\(>= [0-9.]+\\)$")
    message(FATAL_ERROR "python3-pwscramble: Depends '${depends}'")
  endif()
endif()

# The library's control files: dpkg runs ldconfig once through the trigger; packages built
# against the library depend on it through shlibs and symbols (install.debian_symbols checks the
# symbols against the library).
set(control_dir "${WORK_DIR}/control/libpwscramble2")
file(READ "${control_dir}/triggers" triggers)
expect_equal("libpwscramble2: triggers" "${triggers}" "activate-noawait ldconfig\n")
file(READ "${control_dir}/shlibs" shlibs)
if(NOT shlibs MATCHES "^libpwscramble 2 libpwscramble2 \\(>= [0-9.]+\\)\n$")
  message(FATAL_ERROR "libpwscramble2: shlibs '${shlibs}'")
endif()
