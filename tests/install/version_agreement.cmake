# SPDX-License-Identifier: MIT
# Every place that states the version states project(VERSION): the man pages (with the build's
# date), the programs' --version, the installed pwscramble.pc, the CMake package's version file,
# the version macros of the installed headers, the shared library's file name and what its
# pwscramble_version() returns; and a program built against the install needs
# libpwscramble.so.2, which it finds by that name alone and which no 1.x library satisfies.
#
# Variables: BUILD_DIR, CONFIG, WORK_DIR, VERSION, DATE (the build's date, YYYY-MM-DD),
# MAN_PAGES (the build's copies), PROGRAMS (the programs that answer --version), LIBDIR
# (relative to the prefix), C_COMPILER, C_FLAGS, LINKER_FLAGS, READELF.
include(${CMAKE_CURRENT_LIST_DIR}/steps.cmake)

fresh_directory("${WORK_DIR}")
set(STEP_DIR "${WORK_DIR}")

foreach(page IN LISTS MAN_PAGES)
  file(STRINGS "${page}" title REGEX "^\\.TH ")
  if(NOT title MATCHES "^\\.TH [^ ]+ [135] ([^ ]+) \"pwscramble ([^\"]+)\"")
    message(FATAL_ERROR "${page}: no date and \"pwscramble VERSION\" in '${title}'")
  endif()
  expect_equal("version in ${page}" "${CMAKE_MATCH_2}" "${VERSION}")
  expect_equal("date in ${page}" "${CMAKE_MATCH_1}" "${DATE}")
endforeach()

foreach(program IN LISTS PROGRAMS)
  get_filename_component(name "${program}" NAME)
  run_step("${name} --version" COMMAND "${program}" --version OUTPUT_VARIABLE out)
  string(REGEX MATCH "^[^\n]*" first_line "${out}")
  expect_equal("first line of ${name} --version" "${first_line}" "${name} ${VERSION}")
endforeach()

set(prefix "${WORK_DIR}/prefix")
run_step("Installing the build"
  COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${prefix}" ${CONFIG_OPTION})

file(GLOB_RECURSE pc_files "${prefix}/*/pwscramble.pc")
if(NOT pc_files)
  message(FATAL_ERROR "the install has no pwscramble.pc")
endif()
file(STRINGS "${pc_files}" pc_version REGEX "^Version:")
expect_equal("Version line of pwscramble.pc" "${pc_version}" "Version: ${VERSION}")

file(GLOB_RECURSE version_files "${prefix}/*/pwscrambleConfigVersion.cmake")
if(NOT version_files)
  message(FATAL_ERROR "the install has no pwscrambleConfigVersion.cmake")
endif()
set(PACKAGE_FIND_VERSION "${VERSION}")
string(REPLACE "." ";" parts "${VERSION}")
list(GET parts 0 PACKAGE_FIND_VERSION_MAJOR)
list(GET parts 1 PACKAGE_FIND_VERSION_MINOR)
list(GET parts 2 PACKAGE_FIND_VERSION_PATCH)
set(CMAKE_SIZEOF_VOID_P 8)
include("${version_files}")
expect_equal("PACKAGE_VERSION of the CMake package" "${PACKAGE_VERSION}" "${VERSION}")
if(NOT PACKAGE_VERSION_EXACT)
  message(FATAL_ERROR "the CMake package does not take ${VERSION} as its exact version")
endif()

# Each header that defines a version macro defines all three, and they make up VERSION.
file(GLOB_RECURSE headers "${prefix}/include/*.h")
foreach(header IN LISTS headers)
  file(STRINGS "${header}" defines REGEX "^#define PWSCRAMBLE_VERSION_(MAJOR|MINOR|PATCH) ")
  if(NOT defines)
    continue()
  endif()
  set(found "")
  foreach(part IN ITEMS MAJOR MINOR PATCH)
    if(NOT defines MATCHES "#define PWSCRAMBLE_VERSION_${part} +\\(?([0-9]+)")
      message(FATAL_ERROR "${header} defines a version macro but not PWSCRAMBLE_VERSION_${part}")
    endif()
    list(APPEND found "${CMAKE_MATCH_1}")
  endforeach()
  list(JOIN found "." found)
  expect_equal("version macros of ${header}" "${found}" "${VERSION}")
endforeach()

# pwscramble_version() of the installed shared library, from a program that loads it.
if(NOT EXISTS "${prefix}/${LIBDIR}/libpwscramble.so.${VERSION}")
  message(FATAL_ERROR "the install has no ${LIBDIR}/libpwscramble.so.${VERSION}")
endif()
separate_arguments(c_flags UNIX_COMMAND "${C_FLAGS}")
separate_arguments(linker_flags UNIX_COMMAND "${LINKER_FLAGS}")
set(program "${WORK_DIR}/library_version")
run_step("Building a program that asks the shared library for its version"
  COMMAND "${C_COMPILER}" ${c_flags} -std=c99 "-I${prefix}/include"
    "${CMAKE_CURRENT_LIST_DIR}/library_version.c" -o "${program}" ${linker_flags}
    "-L${prefix}/${LIBDIR}" -lpwscramble)
run_step("readelf -d library_version" COMMAND "${READELF}" -d "${program}"
  OUTPUT_VARIABLE dynamic)
string(FIND "${dynamic}" "[libpwscramble.so.2]" needed)
if(needed EQUAL -1)
  message(FATAL_ERROR "library_version does not load libpwscramble.so.2:\n${dynamic}")
endif()
run_step("library_version"
  COMMAND "${CMAKE_COMMAND}" -E env "LD_LIBRARY_PATH=${prefix}/${LIBDIR}" "${program}"
  OUTPUT_VARIABLE versions)
expect_equal("pwscramble_version() of the shared library, then PWSCRAMBLE_VERSION_STRING"
  "${versions}" "${VERSION}\n${VERSION}\n")

# The program runs with the library found by its soname alone, libpwscramble.so.2, in a
# directory that holds nothing else.
set(soname_dir "${WORK_DIR}/soname_2")
file(MAKE_DIRECTORY "${soname_dir}")
file(COPY_FILE "${prefix}/${LIBDIR}/libpwscramble.so.${VERSION}" "${soname_dir}/libpwscramble.so.2")
run_step("library_version with libpwscramble.so.2 alone"
  COMMAND "${CMAKE_COMMAND}" -E env "LD_LIBRARY_PATH=${soname_dir}" "${program}"
  OUTPUT_VARIABLE versions)
expect_equal("pwscramble_version() of libpwscramble.so.2 alone" "${versions}"
  "${VERSION}\n${VERSION}\n")

# A 1.x library does not stand in for it, neither under its own soname nor renamed to
# libpwscramble.so.2: the program records that it needs the file libpwscramble.so.2 and, from it,
# the symbol version PWSCRAMBLE_2.0, which the installed library defines and a 1.x library, of
# soname libpwscramble.so.1 and version PWSCRAMBLE_1.0, lacks; the loader refuses a library that
# misses either. These are read from the files rather than tried with the loader, which would
# fall back to a libpwscramble.so.2 installed on the machine.
run_step("readelf -V library_version" COMMAND "${READELF}" -V "${program}"
  OUTPUT_VARIABLE program_versions)
if(NOT program_versions MATCHES
    "File: libpwscramble\\.so\\.2 +Cnt: [0-9]+\n( +0x[0-9a-f]+: +Name: [^\n]*\n)*"
    OR NOT CMAKE_MATCH_0 MATCHES "Name: PWSCRAMBLE_2\\.0 ")
  message(FATAL_ERROR "library_version does not need PWSCRAMBLE_2.0 of libpwscramble.so.2:\n"
    "${program_versions}")
endif()
run_step("readelf -V of the installed library" COMMAND "${READELF}" -V
  "${prefix}/${LIBDIR}/libpwscramble.so.${VERSION}" OUTPUT_VARIABLE library_versions)
if(NOT library_versions MATCHES "Name: PWSCRAMBLE_2\\.0\n")
  message(FATAL_ERROR "the installed library does not define PWSCRAMBLE_2.0:\n${library_versions}")
endif()

set(old_dir "${WORK_DIR}/soname_1")
file(MAKE_DIRECTORY "${old_dir}")
file(WRITE "${old_dir}/old.c" "const char* pwscramble_version(void) { return \"1.1.0\"; }\n")
file(WRITE "${old_dir}/old.map" "PWSCRAMBLE_1.0 { global: pwscramble_*; local: *; };\n")
run_step("Building a stand-in for libpwscramble.so.1"
  COMMAND "${C_COMPILER}" -shared -fPIC "${old_dir}/old.c" -o "${old_dir}/libpwscramble.so.1"
    -Wl,-soname,libpwscramble.so.1 "-Wl,--version-script=${old_dir}/old.map")
run_step("readelf -d -V of the stand-in" COMMAND "${READELF}" -d -V
  "${old_dir}/libpwscramble.so.1" OUTPUT_VARIABLE old_dynamic)
if(NOT old_dynamic MATCHES "\\(SONAME\\)[^\n]*\\[libpwscramble\\.so\\.1\\]"
    OR NOT old_dynamic MATCHES "Name: PWSCRAMBLE_1\\.0\n"
    OR old_dynamic MATCHES "PWSCRAMBLE_2\\.0")
  message(FATAL_ERROR "the stand-in is not a 1.x library:\n${old_dynamic}")
endif()
