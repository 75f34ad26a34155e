# SPDX-License-Identifier: MIT
# The files that each Debian package of pwscramble carries beside what it installs: in
# /usr/share/doc/<package>, the machine-readable copyright file and changelog.Debian.gz, dated
# with the build's date; in /usr/share/lintian/overrides, its lintian overrides when
# packaging/debian has some. pwscramble_debian_files(<package> <component>) installs them with the
# component that makes up that package, only when that component is installed on its own (as
# cpack does), so that a plain `cmake --install` leaves them out.
set(PWSCRAMBLE_DEBIAN_DIR "${PROJECT_SOURCE_DIR}/packaging/debian")
# RFC 5322 date, as dpkg-parsechangelog wants it; CMake takes the time from SOURCE_DATE_EPOCH.
string(TIMESTAMP PWSCRAMBLE_DEB_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)

function(pwscramble_debian_files package component)
  set(out "${PROJECT_BINARY_DIR}/debian/${package}")
  set(PWSCRAMBLE_DEB_PACKAGE "${package}")
  configure_file("${PWSCRAMBLE_DEBIAN_DIR}/copyright" "${out}/copyright" @ONLY)
  configure_file("${PWSCRAMBLE_DEBIAN_DIR}/changelog.Debian.in" "${out}/changelog.Debian" @ONLY)
  # -n keeps the name and time out of the archive, so that builds are reproducible.
  add_custom_command(OUTPUT "${out}/changelog.Debian.gz"
    COMMAND "${PWSCRAMBLE_GZIP}" -9 -n -c "${out}/changelog.Debian" > "${out}/changelog.Debian.gz"
    DEPENDS "${out}/changelog.Debian"
    COMMENT "Compressing changelog.Debian of ${package}"
    VERBATIM)
  add_custom_target(pwscramble_debian_changelog_${package} ALL
    DEPENDS "${out}/changelog.Debian.gz")
  install(FILES "${out}/copyright" "${out}/changelog.Debian.gz"
    DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/doc/${package}"
    COMPONENT ${component}
    EXCLUDE_FROM_ALL)
  if(EXISTS "${PWSCRAMBLE_DEBIAN_DIR}/${package}.lintian-overrides")
    install(FILES "${PWSCRAMBLE_DEBIAN_DIR}/${package}.lintian-overrides"
      DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides"
      RENAME ${package}
      COMPONENT ${component}
      EXCLUDE_FROM_ALL)
  endif()
endfunction()
