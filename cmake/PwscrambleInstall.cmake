# Install rules: the executables, the libraries with their CMake package and pkg-config file, the
# public headers and the man pages, all under GNUInstallDirs, and the Debian package built from
# exactly those files.
option(PWSCRAMBLE_INSTALL "Install rules and the Debian package (off when pwscramble is a subproject)"
  ${PROJECT_IS_TOP_LEVEL})
if(NOT PWSCRAMBLE_INSTALL)
  return()
endif()

include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(PWSCRAMBLE_INSTALL_CMAKEDIR "${CMAKE_INSTALL_LIBDIR}/cmake/pwscramble"
  CACHE STRING "Where the CMake package goes, relative to the prefix")
set(PWSCRAMBLE_INSTALL_PKGCONFIGDIR "${CMAKE_INSTALL_LIBDIR}/pkgconfig"
  CACHE STRING "Where pwscramble.pc goes, relative to the prefix")
mark_as_advanced(PWSCRAMBLE_INSTALL_CMAKEDIR PWSCRAMBLE_INSTALL_PKGCONFIGDIR)

# The static codec links the platform and text archives, so a consumer needs all three; each
# keeps its own archive, as in the build tree, and is exported as pwscramble::<module>.
set(_pwscramble_static_libraries
  pwscramble_codec pwscramble_platform pwscramble_text)

foreach(library IN LISTS _pwscramble_static_libraries)
  string(REGEX REPLACE "^pwscramble_" "" module "${library}")
  set_target_properties(${library} PROPERTIES EXPORT_NAME ${module})
endforeach()

set(_pwscramble_exported_libraries ${_pwscramble_static_libraries})
if(TARGET pwscramble_shared)
  set_target_properties(pwscramble_shared PROPERTIES EXPORT_NAME shared)
  list(APPEND _pwscramble_exported_libraries pwscramble_shared)
endif()

install(TARGETS ${_pwscramble_exported_libraries}
  EXPORT pwscrambleTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Development
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Runtime
    NAMELINK_COMPONENT Development
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT Runtime
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

set(_pwscramble_programs pwscramble)
if(TARGET pwscramble-decode)
  list(APPEND _pwscramble_programs pwscramble-decode)
endif()
install(TARGETS ${_pwscramble_programs}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT Runtime)

install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/pwscramble
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
  COMPONENT Development
  FILES_MATCHING PATTERN "*.h")

# The CMake package: find_package(pwscramble CONFIG) gives pwscramble::codec.
install(EXPORT pwscrambleTargets
  NAMESPACE pwscramble::
  DESTINATION ${PWSCRAMBLE_INSTALL_CMAKEDIR}
  COMPONENT Development)
configure_package_config_file(
  ${CMAKE_CURRENT_LIST_DIR}/pwscrambleConfig.cmake.in
  ${PROJECT_BINARY_DIR}/pwscrambleConfig.cmake
  INSTALL_DESTINATION ${PWSCRAMBLE_INSTALL_CMAKEDIR}
  NO_SET_AND_CHECK_MACRO)
# The encoded-text format is fixed; a new major version is the only thing that may change the API.
write_basic_package_version_file(
  ${PROJECT_BINARY_DIR}/pwscrambleConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES
  ${PROJECT_BINARY_DIR}/pwscrambleConfig.cmake
  ${PROJECT_BINARY_DIR}/pwscrambleConfigVersion.cmake
  DESTINATION ${PWSCRAMBLE_INSTALL_CMAKEDIR}
  COMPONENT Development)

# pwscramble.pc finds its prefix from its own place, so the installed tree can be moved (and
# `cmake --install --prefix` can choose it) after configuration.
if(IS_ABSOLUTE "${PWSCRAMBLE_INSTALL_PKGCONFIGDIR}")
  set(PWSCRAMBLE_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
else()
  file(RELATIVE_PATH _pwscramble_pc_up "/prefix/${PWSCRAMBLE_INSTALL_PKGCONFIGDIR}" "/prefix")
  string(REGEX REPLACE "/$" "" _pwscramble_pc_up "${_pwscramble_pc_up}")
  set(PWSCRAMBLE_PC_PREFIX "\${pcfiledir}/${_pwscramble_pc_up}")
endif()
foreach(dir IN ITEMS LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${dir}}")
    set(PWSCRAMBLE_PC_${dir} "${CMAKE_INSTALL_${dir}}")
  else()
    set(PWSCRAMBLE_PC_${dir} "\${prefix}/${CMAKE_INSTALL_${dir}}")
  endif()
endforeach()
configure_file(${CMAKE_CURRENT_LIST_DIR}/pwscramble.pc.in ${PROJECT_BINARY_DIR}/pwscramble.pc
  @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/pwscramble.pc
  DESTINATION ${PWSCRAMBLE_INSTALL_PKGCONFIGDIR}
  COMPONENT Development)

# Man pages, compressed as Debian expects them when gzip is at hand.
set(_pwscramble_man_pages ${PROJECT_SOURCE_DIR}/man/pwscramble.1)
if(TARGET pwscramble-decode)
  list(APPEND _pwscramble_man_pages ${PROJECT_SOURCE_DIR}/man/pwscramble-decode.1)
endif()
find_program(PWSCRAMBLE_GZIP gzip)
mark_as_advanced(PWSCRAMBLE_GZIP)
if(PWSCRAMBLE_GZIP)
  set(_pwscramble_installed_man_pages "")
  foreach(page IN LISTS _pwscramble_man_pages)
    get_filename_component(name ${page} NAME)
    set(compressed ${PROJECT_BINARY_DIR}/man/${name}.gz)
    # -n keeps the name and time out of the archive, so that builds are reproducible.
    add_custom_command(OUTPUT ${compressed}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
      COMMAND ${PWSCRAMBLE_GZIP} -9 -n -c ${page} > ${compressed}
      DEPENDS ${page}
      COMMENT "Compressing man page ${name}"
      VERBATIM)
    list(APPEND _pwscramble_installed_man_pages ${compressed})
  endforeach()
  add_custom_target(pwscramble_man_pages ALL DEPENDS ${_pwscramble_installed_man_pages})
else()
  set(_pwscramble_installed_man_pages ${_pwscramble_man_pages})
endif()
install(FILES ${_pwscramble_installed_man_pages}
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
  COMPONENT Runtime)

include(${CMAKE_CURRENT_LIST_DIR}/PwscramblePackage.cmake)
