# SPDX-License-Identifier: MIT
# The build's date, for reproducible builds: SOURCE_DATE_EPOCH from the environment when it is
# set, else the time of the last commit, else (in an unpacked release without git) the time of
# this project's top CMakeLists.txt. Everything that carries a date takes it from here: the man
# pages and, through CPack, the times of the files in the Debian packages.
if(DEFINED ENV{SOURCE_DATE_EPOCH} AND "$ENV{SOURCE_DATE_EPOCH}" MATCHES "^[0-9]+$")
  set(PWSCRAMBLE_SOURCE_DATE_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
else()
  set(PWSCRAMBLE_SOURCE_DATE_EPOCH "")
  find_package(Git QUIET)
  if(Git_FOUND)
    execute_process(COMMAND "${GIT_EXECUTABLE}" log -1 --format=%ct
      WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}"
      RESULT_VARIABLE _pwscramble_git_status
      OUTPUT_VARIABLE _pwscramble_git_time
      ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(_pwscramble_git_status EQUAL 0 AND _pwscramble_git_time MATCHES "^[0-9]+$")
      set(PWSCRAMBLE_SOURCE_DATE_EPOCH "${_pwscramble_git_time}")
    endif()
  endif()
  if(PWSCRAMBLE_SOURCE_DATE_EPOCH STREQUAL "")
    file(TIMESTAMP "${PROJECT_SOURCE_DIR}/CMakeLists.txt" PWSCRAMBLE_SOURCE_DATE_EPOCH "%s" UTC)
  endif()
  # string(TIMESTAMP) below, and any later step of this configuration, read it from here.
  set(ENV{SOURCE_DATE_EPOCH} "${PWSCRAMBLE_SOURCE_DATE_EPOCH}")
endif()
string(TIMESTAMP PWSCRAMBLE_SOURCE_DATE "%Y-%m-%d" UTC)
message(STATUS "Build date (SOURCE_DATE_EPOCH ${PWSCRAMBLE_SOURCE_DATE_EPOCH}): "
  "${PWSCRAMBLE_SOURCE_DATE}")
