# SPDX-License-Identifier: MIT
# Install rules, under GNUInstallDirs, in three components that make up the three Debian packages
# (see PwscramblePackage.cmake): Runtime, the programs, their man pages and their bash completion;
# Library, the shared library; Development, the headers and their section 3 man pages, the static
# library, the shared library's link-time name, the CMake package and the pkg-config modules. The
# library directory is lib/<multiarch> when the prefix is /usr at configure time, as
# GNUInstallDirs chooses on Debian.
option(PWSCRAMBLE_INSTALL
  "Install rules and the Debian packages (off when pwscramble is a subproject)"
  ${PROJECT_IS_TOP_LEVEL})
if(NOT PWSCRAMBLE_INSTALL)
  return()
endif()

include(GNUInstallDirs)
include(CMakePackageConfigHelpers)
include(${CMAKE_CURRENT_LIST_DIR}/PwscrambleSourceDate.cmake)

# Directories that the install creates are 0755 whatever the umask, as Debian wants them and so
# that packages built under different umasks are the same.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
  GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# Empty, they follow the library directory, which GNUInstallDirs changes with the prefix.
set(PWSCRAMBLE_INSTALL_CMAKEDIR "" CACHE STRING
  "Where the CMake package goes, relative to the prefix (empty: <libdir>/cmake/pwscramble)")
set(PWSCRAMBLE_INSTALL_PKGCONFIGDIR "" CACHE STRING
  "Where pwscramble.pc goes, relative to the prefix (empty: <libdir>/pkgconfig)")
mark_as_advanced(PWSCRAMBLE_INSTALL_CMAKEDIR PWSCRAMBLE_INSTALL_PKGCONFIGDIR)
if(PWSCRAMBLE_INSTALL_CMAKEDIR STREQUAL "")
  set(PWSCRAMBLE_INSTALL_CMAKEDIR "${CMAKE_INSTALL_LIBDIR}/cmake/pwscramble")
endif()
if(PWSCRAMBLE_INSTALL_PKGCONFIGDIR STREQUAL "")
  set(PWSCRAMBLE_INSTALL_PKGCONFIGDIR "${CMAKE_INSTALL_LIBDIR}/pkgconfig")
endif()

# The library, static and shared, from the same sources; find_package(pwscramble) gives both and
# pwscramble::pwscramble for the one a consumer asks for (see pwscrambleConfig.cmake.in).
set_target_properties(pwscramble_static PROPERTIES EXPORT_NAME pwscramble_static)
set_target_properties(pwscramble_shared PROPERTIES EXPORT_NAME pwscramble_shared)
install(TARGETS pwscramble_static pwscramble_shared
  EXPORT pwscrambleTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Development
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Library
    NAMELINK_COMPONENT Development
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

# A build of the library alone (PWSCRAMBLE_LIBRARY_ONLY) has no programs and no Runtime component.
set(PWSCRAMBLE_PROGRAMS "")
if(NOT PWSCRAMBLE_LIBRARY_ONLY)
  set(PWSCRAMBLE_PROGRAMS pwscramble pwscramble-encode pwscramble-decode pwscramble-exec)
  install(TARGETS ${PWSCRAMBLE_PROGRAMS}
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT Runtime)
endif()

# Run paths. The programs that load the shared library find it through a RUNPATH relative to
# themselves, $ORIGIN and the way from the programs' folder to the library's, so that an install
# under any prefix runs without LD_LIBRARY_PATH. The build tree lays out the programs (bin/) and
# the shared library (its install folder under the build directory) as an install does, and the
# programs are linked with the run path they are installed with: a build run path that the install
# rewrites is padded by CMake with an empty entry, which makes the loader search the current
# folder. Where that layout cannot be (a multi-configuration generator, an absolute or unusual
# folder) the install's run path is set for CMake to rewrite. An install whose library folder the
# loader searches anyway (/usr, and so the Debian packages) removes it, as Debian wants.
set(PWSCRAMBLE_SHARED_PROGRAMS "")
if(PWSCRAMBLE_PROGRAMS)
  set(PWSCRAMBLE_SHARED_PROGRAMS pwscramble-encode pwscramble-decode pwscramble-exec)
endif()
get_property(_pwscramble_multi_config GLOBAL PROPERTY GENERATOR_IS_MULTI_CONFIG)
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
  set(_pwscramble_install_rpath "${CMAKE_INSTALL_LIBDIR}")
elseif(IS_ABSOLUTE "${CMAKE_INSTALL_BINDIR}")
  set(_pwscramble_install_rpath "${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}")
else()
  file(RELATIVE_PATH _pwscramble_install_rpath "/prefix/${CMAKE_INSTALL_BINDIR}"
    "/prefix/${CMAKE_INSTALL_LIBDIR}")
  set(_pwscramble_install_rpath "$ORIGIN/${_pwscramble_install_rpath}")
endif()
if(PWSCRAMBLE_SHARED_PROGRAMS)
  set_target_properties(${PWSCRAMBLE_SHARED_PROGRAMS} PROPERTIES
    INSTALL_RPATH "${_pwscramble_install_rpath}")
  if(CMAKE_INSTALL_BINDIR STREQUAL "bin" AND NOT IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}"
      AND NOT _pwscramble_multi_config)
    set_target_properties(pwscramble_shared PROPERTIES
      LIBRARY_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}/${CMAKE_INSTALL_LIBDIR}")
    set_target_properties(${PWSCRAMBLE_SHARED_PROGRAMS} PROPERTIES BUILD_WITH_INSTALL_RPATH ON)
  endif()
endif()
# The folders that the loader searches without being told, as the install script compares them.
set(_pwscramble_loader_dirs ${CMAKE_PLATFORM_IMPLICIT_LINK_DIRECTORIES})
if(CMAKE_LIBRARY_ARCHITECTURE)
  list(APPEND _pwscramble_loader_dirs /lib/${CMAKE_LIBRARY_ARCHITECTURE}
    /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE})
endif()
# The install script decides by the prefix of the install, which `cmake --install --prefix` and
# cpack choose after configuring.
set(_pwscramble_drop_rpath [=[
  set(_pwscramble_dirs "")
  foreach(_pwscramble_dir IN ITEMS "@CMAKE_INSTALL_LIBDIR@" "@CMAKE_INSTALL_BINDIR@")
    if(NOT IS_ABSOLUTE "${_pwscramble_dir}")
      set(_pwscramble_dir "${CMAKE_INSTALL_PREFIX}/${_pwscramble_dir}")
    endif()
    cmake_path(NORMAL_PATH _pwscramble_dir)
    string(REGEX REPLACE "(.)/$" "\\1" _pwscramble_dir "${_pwscramble_dir}")
    list(APPEND _pwscramble_dirs "${_pwscramble_dir}")
  endforeach()
  list(GET _pwscramble_dirs 0 _pwscramble_libdir)
  list(GET _pwscramble_dirs 1 _pwscramble_bindir)
  set(_pwscramble_loader_dirs "@_pwscramble_loader_dirs@")
  list(FIND _pwscramble_loader_dirs "${_pwscramble_libdir}" _pwscramble_found)
  if(NOT _pwscramble_found EQUAL -1)
    foreach(_pwscramble_program IN ITEMS @PWSCRAMBLE_SHARED_PROGRAMS@)
      file(RPATH_REMOVE FILE "$ENV{DESTDIR}${_pwscramble_bindir}/${_pwscramble_program}")
    endforeach()
  endif()
]=])
if(PWSCRAMBLE_SHARED_PROGRAMS)
  string(CONFIGURE "${_pwscramble_drop_rpath}" _pwscramble_drop_rpath @ONLY)
  install(CODE "${_pwscramble_drop_rpath}" COMPONENT Runtime)
endif()

# The stripping of `cmake --install --strip`, which the packages get, also drops the compiler's
# identification (.comment) and the .note section, as Debian's dh_strip does; the static library
# keeps its symbols, which the linker needs, and loses only its debugging information.
# pwscramble_strip_more(<component> <directory, relative to the prefix or absolute> <options>
# <file>...)
function(pwscramble_strip_more component directory options)
  if(NOT IS_ABSOLUTE "${directory}")
    set(directory "\${CMAKE_INSTALL_PREFIX}/${directory}")
  endif()
  list(JOIN options " " options)
  set(commands "")
  foreach(file IN LISTS ARGN)
    string(APPEND commands "
  execute_process(COMMAND \"${CMAKE_STRIP}\" ${options}
    \"\$ENV{DESTDIR}${directory}/${file}\" COMMAND_ERROR_IS_FATAL ANY)")
  endforeach()
  install(CODE "if(CMAKE_INSTALL_DO_STRIP)${commands}\nendif()" COMPONENT ${component})
endfunction()
set(_pwscramble_unneeded --remove-section=.comment --remove-section=.note)
pwscramble_strip_more(Runtime "${CMAKE_INSTALL_BINDIR}" "${_pwscramble_unneeded}"
  ${PWSCRAMBLE_PROGRAMS})
pwscramble_strip_more(Library "${CMAKE_INSTALL_LIBDIR}" "${_pwscramble_unneeded}"
  $<TARGET_FILE_NAME:pwscramble_shared>)
pwscramble_strip_more(Development "${CMAKE_INSTALL_LIBDIR}"
  "--strip-debug;${_pwscramble_unneeded};--enable-deterministic-archives"
  $<TARGET_FILE_NAME:pwscramble_static>)

# The Python package (python/CMakeLists.txt): the module, not executable, as Debian installs shared
# objects, and its type stubs.
if(TARGET pwscramble_python)
  install(TARGETS pwscramble_python
    LIBRARY DESTINATION "${PWSCRAMBLE_PYTHON_SITE_DIR}/pwscramble" COMPONENT Python
    PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  install(FILES ${PWSCRAMBLE_PYTHON_FILES}
    DESTINATION "${PWSCRAMBLE_PYTHON_SITE_DIR}/pwscramble" COMPONENT Python)
  pwscramble_strip_more(Python "${PWSCRAMBLE_PYTHON_SITE_DIR}/pwscramble"
    "${_pwscramble_unneeded}" $<TARGET_FILE_NAME:pwscramble_python>)
endif()

install(FILES
  ${PROJECT_SOURCE_DIR}/include/pwscramble/pwscramble.h
  ${PROJECT_SOURCE_DIR}/include/pwscramble/pwscramble.hpp
  ${PROJECT_BINARY_DIR}/include/pwscramble/version.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/pwscramble
  COMPONENT Development)

# The CMake package.
install(EXPORT pwscrambleTargets
  NAMESPACE pwscramble::
  DESTINATION ${PWSCRAMBLE_INSTALL_CMAKEDIR}
  COMPONENT Development)
configure_package_config_file(
  ${CMAKE_CURRENT_LIST_DIR}/pwscrambleConfig.cmake.in
  ${PROJECT_BINARY_DIR}/pwscrambleConfig.cmake
  INSTALL_DESTINATION ${PWSCRAMBLE_INSTALL_CMAKEDIR}
  NO_SET_AND_CHECK_MACRO)
# An incompatible change moves the major version and with it the soname (docs/ARCHITECTURE.md),
# so a package of the same major version is one that a consumer's code builds and runs with.
write_basic_package_version_file(
  ${PROJECT_BINARY_DIR}/pwscrambleConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES
  ${PROJECT_BINARY_DIR}/pwscrambleConfig.cmake
  ${PROJECT_BINARY_DIR}/pwscrambleConfigVersion.cmake
  DESTINATION ${PWSCRAMBLE_INSTALL_CMAKEDIR}
  COMPONENT Development)

# Two pkg-config modules: pwscramble, whose -lpwscramble the linker takes as the shared library
# where there is one, and pwscramble-static, which names libpwscramble.a (-l:libpwscramble.a).
# The library has no dependencies of its own, so --static changes neither. Each names the prefix
# that the install goes to, chosen as late as `cmake --install --prefix`, and derives the other
# directories from it, so that pkg-config recognises and drops the system's own include and
# library directories. The prefix is filled in when installing.
foreach(dir IN ITEMS LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${dir}}")
    set(PWSCRAMBLE_PC_${dir} "${CMAKE_INSTALL_${dir}}")
  else()
    set(PWSCRAMBLE_PC_${dir} "\${prefix}/${CMAKE_INSTALL_${dir}}")
  endif()
endforeach()
set(PWSCRAMBLE_PC_PREFIX "@PWSCRAMBLE_PC_PREFIX@")
if(IS_ABSOLUTE "${PWSCRAMBLE_INSTALL_PKGCONFIGDIR}")
  set(_pwscramble_pc_destination "${PWSCRAMBLE_INSTALL_PKGCONFIGDIR}")
else()
  set(_pwscramble_pc_destination "\${CMAKE_INSTALL_PREFIX}/${PWSCRAMBLE_INSTALL_PKGCONFIGDIR}")
endif()
foreach(module IN ITEMS pwscramble pwscramble-static)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/${module}.pc.in ${PROJECT_BINARY_DIR}/${module}.pc.in
    @ONLY)
  install(CODE "
    set(PWSCRAMBLE_PC_PREFIX \"\${CMAKE_INSTALL_PREFIX}\")
    configure_file(\"${PROJECT_BINARY_DIR}/${module}.pc.in\"
      \"${PROJECT_BINARY_DIR}/install/${module}.pc\" @ONLY)
    file(INSTALL DESTINATION \"${_pwscramble_pc_destination}\" TYPE FILE
      FILES \"${PROJECT_BINARY_DIR}/install/${module}.pc\")"
    COMPONENT Development)
endforeach()

# Man pages: the build's copies carry the project's version and the build's date, and are
# compressed as Debian expects them when gzip is at hand. Section 1, the programs, goes with
# them; section 3, the library's C and C++ interfaces, and section 5, the format of the lines,
# with the headers, since every build has the library and its writers.
set(PWSCRAMBLE_MAN_PAGES "")
set(_pwscramble_man_sources pwscramble.3 pwscramble.hpp.3 pwscramble.5)
foreach(program IN LISTS PWSCRAMBLE_PROGRAMS)
  list(APPEND _pwscramble_man_sources ${program}.1)
endforeach()
foreach(source IN LISTS _pwscramble_man_sources)
  configure_file(${PROJECT_SOURCE_DIR}/man/${source} ${PROJECT_BINARY_DIR}/man/${source} @ONLY)
  list(APPEND PWSCRAMBLE_MAN_PAGES ${PROJECT_BINARY_DIR}/man/${source})
endforeach()
find_program(PWSCRAMBLE_GZIP gzip)
mark_as_advanced(PWSCRAMBLE_GZIP)
if(PWSCRAMBLE_GZIP)
  set(_pwscramble_installed_man_pages "")
  foreach(page IN LISTS PWSCRAMBLE_MAN_PAGES)
    set(compressed ${page}.gz)
    get_filename_component(name ${page} NAME)
    # -n keeps the name and time out of the archive, so that builds are reproducible.
    add_custom_command(OUTPUT ${compressed}
      COMMAND ${PWSCRAMBLE_GZIP} -9 -n -c ${page} > ${compressed}
      DEPENDS ${page}
      COMMENT "Compressing man page ${name}"
      VERBATIM)
    list(APPEND _pwscramble_installed_man_pages ${compressed})
  endforeach()
  add_custom_target(pwscramble_man_pages ALL DEPENDS ${_pwscramble_installed_man_pages})
else()
  set(_pwscramble_installed_man_pages ${PWSCRAMBLE_MAN_PAGES})
endif()
foreach(page IN LISTS _pwscramble_installed_man_pages)
  if(page MATCHES "\\.1(\\.gz)?$")
    install(FILES ${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT Runtime)
  elseif(page MATCHES "\\.5(\\.gz)?$")
    install(FILES ${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man5 COMPONENT Development)
  else()
    install(FILES ${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man3 COMPONENT Development)
  endif()
endforeach()

# Bash completion: one file, under each name of a program that takes options, in the folder from
# which Debian's bash-completion loads a command's completion by the command's name.
foreach(program IN LISTS PWSCRAMBLE_PROGRAMS)
  if(NOT program STREQUAL "pwscramble")
    install(FILES ${PROJECT_SOURCE_DIR}/completions/pwscramble.bash
      DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
      RENAME ${program}
      COMPONENT Runtime)
  endif()
endforeach()

include(${CMAKE_CURRENT_LIST_DIR}/PwscramblePackage.cmake)
