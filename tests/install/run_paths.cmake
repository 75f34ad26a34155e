# SPDX-License-Identifier: MIT
# The executables and shared objects of the build tree have no run path entry that depends on the
# current folder (an empty one, or one neither absolute nor relative to $ORIGIN): the loader would
# load a library of that name from wherever the program is started.
#
# Variables: READELF, WORK_DIR, FILES (every executable and shared object the build made).
include(${CMAKE_CURRENT_LIST_DIR}/steps.cmake)

fresh_directory("${WORK_DIR}")
set(STEP_DIR "${WORK_DIR}")
set(checked "")
foreach(file IN LISTS FILES)
  # Targets that only some tests build may be missing.
  if(EXISTS "${file}")
    list(APPEND checked "${file}")
  endif()
endforeach()
expect_safe_run_paths(${checked})
# The programs that load the shared library must be among them.
foreach(program IN ITEMS pwscramble-encode pwscramble-decode pwscramble-exec)
  if(NOT checked MATCHES "/${program}(;|$)")
    message(FATAL_ERROR "${program} is not among the files checked: ${checked}")
  endif()
endforeach()
