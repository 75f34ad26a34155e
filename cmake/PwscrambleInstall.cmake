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
include(${CMAKE_CURRENT_LIST_DIR}/PwscrambleSourceDate.cmake)

set(PWSCRAMBLE_INSTALL_CMAKEDIR "${CMAKE_INSTALL_LIBDIR}/cmake/pwscramble"
  CACHE STRING "Where the CMake package goes, relative to the prefix")
set(PWSCRAMBLE_INSTALL_PKGCONFIGDIR "${CMAKE_INSTALL_LIBDIR}/pkgconfig"
  CACHE STRING "Where pwscramble.pc goes, relative to the prefix")
mark_as_advanced(PWSCRAMBLE_INSTALL_CMAKEDIR PWSCRAMBLE_INSTALL_PKGCONFIGDIR)

# The static codec links the runtime, platform and text archives, so a consumer needs all four;
# each keeps its own archive, as in the build tree, and is exported as pwscramble::<module>.
set(_pwscramble_static_libraries
  pwscramble_codec pwscramble_runtime pwscramble_platform pwscramble_text)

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

# pwscramble.pc names the prefix that the install goes to, chosen as late as `cmake --install
# --prefix`, and derives the other directories from it, so that pkg-config recognises and drops
# the system's own include and library directories. The prefix is filled in when installing.
foreach(dir IN ITEMS LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${dir}}")
    set(PWSCRAMBLE_PC_${dir} "${CMAKE_INSTALL_${dir}}")
  else()
    set(PWSCRAMBLE_PC_${dir} "\${prefix}/${CMAKE_INSTALL_${dir}}")
  endif()
endforeach()
set(PWSCRAMBLE_PC_PREFIX "@PWSCRAMBLE_PC_PREFIX@")
configure_file(${CMAKE_CURRENT_LIST_DIR}/pwscramble.pc.in ${PROJECT_BINARY_DIR}/pwscramble.pc.in
  @ONLY)
if(IS_ABSOLUTE "${PWSCRAMBLE_INSTALL_PKGCONFIGDIR}")
  set(_pwscramble_pc_destination "${PWSCRAMBLE_INSTALL_PKGCONFIGDIR}")
else()
  set(_pwscramble_pc_destination "\${CMAKE_INSTALL_PREFIX}/${PWSCRAMBLE_INSTALL_PKGCONFIGDIR}")
endif()
install(CODE "
  set(PWSCRAMBLE_PC_PREFIX \"\${CMAKE_INSTALL_PREFIX}\")
  configure_file(\"${PROJECT_BINARY_DIR}/pwscramble.pc.in\"
    \"${PROJECT_BINARY_DIR}/install/pwscramble.pc\" @ONLY)
  file(INSTALL DESTINATION \"${_pwscramble_pc_destination}\" TYPE FILE
    FILES \"${PROJECT_BINARY_DIR}/install/pwscramble.pc\")"
  COMPONENT Development)

# Man pages: the build's copies carry the project's version and the build's date, and are
# compressed as Debian expects them when gzip is at hand. PWSCRAMBLE_MAN_PAGES names the copies
# of the programs that this build has.
set(_pwscramble_man_programs pwscramble)
if(TARGET pwscramble-decode)
  list(APPEND _pwscramble_man_programs pwscramble-decode)
endif()
set(PWSCRAMBLE_MAN_PAGES "")
foreach(program IN LISTS _pwscramble_man_programs)
  configure_file(${PROJECT_SOURCE_DIR}/man/${program}.1 ${PROJECT_BINARY_DIR}/man/${program}.1
    @ONLY)
  list(APPEND PWSCRAMBLE_MAN_PAGES ${PROJECT_BINARY_DIR}/man/${program}.1)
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
install(FILES ${_pwscramble_installed_man_pages}
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
  COMPONENT Runtime)

include(${CMAKE_CURRENT_LIST_DIR}/PwscramblePackage.cmake)
