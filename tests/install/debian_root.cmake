# SPDX-License-Identifier: MIT
# Installs the three Debian packages with dpkg into a scratch root, runs the programs from there,
# builds examples/consumer against the installed development files (consumer_steps.cmake), then
# purges the packages and checks that dpkg took every file away again.
#
# Variables: PACKAGES_DIR, WORK_DIR, DPKG, DPKG_DEB, DPKG_QUERY, VERSION, MULTIARCH,
# PYTHON_PACKAGE and PYTHON (the interpreter, for python3-pwscramble), and those of
# consumer_steps.cmake.
include(${CMAKE_CURRENT_LIST_DIR}/steps.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/debian_steps.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/consumer_steps.cmake)

fresh_directory("${WORK_DIR}")
set(STEP_DIR "${WORK_DIR}")
set(root "${WORK_DIR}/root")
set(admin "${root}/var/lib/dpkg")
foreach(dir IN ITEMS info updates triggers)
  file(MAKE_DIRECTORY "${admin}/${dir}")
endforeach()

# The scratch root's dpkg database holds stand-ins for the packages outside pwscramble that the
# three depend on, at the versions this system has, so that dpkg checks every dependency: among
# the three and on the system.
set(debs "")
set(others "")
foreach(package IN LISTS DEB_PACKAGES)
  deb_file(${package} deb)
  list(APPEND debs "${deb}")
  deb_field("${deb}" Depends depends)
  string(REGEX MATCHALL "(^|[,|] *)[a-z0-9][a-z0-9+.-]+" names "${depends}")
  foreach(name IN LISTS names)
    string(REGEX REPLACE "^[,| ]+" "" name "${name}")
    if(NOT name IN_LIST DEB_PACKAGES AND NOT name IN_LIST others)
      list(APPEND others "${name}")
    endif()
  endforeach()
endforeach()
run_step("dpkg --print-architecture" COMMAND "${DPKG}" --print-architecture
  OUTPUT_VARIABLE architecture)
string(STRIP "${architecture}" architecture)
set(status "")
foreach(name IN LISTS others)
  run_step("version of ${name} on this system"
    COMMAND "${DPKG_QUERY}" -W "-f=\${Version}" "${name}" OUTPUT_VARIABLE version)
  string(APPEND status "Package: ${name}\nStatus: install ok installed\nPriority: optional\n"
    "Section: libs\nMaintainer: stand-in\nArchitecture: ${architecture}\nVersion: ${version}\n"
    "Description: stand-in for the system's ${name}\n\n")
  file(WRITE "${admin}/info/${name}.list" "")
endforeach()
file(WRITE "${admin}/status" "${status}")
file(WRITE "${admin}/available" "")

# dpkg looks for ldconfig and the like on the PATH, which lacks the sbin directories for users.
set(ENV{PATH} "$ENV{PATH}:/usr/sbin:/sbin")
set(dpkg_command "${DPKG}" "--root=${root}" --log=/dev/null --force-not-root)
run_step("dpkg --root -i the three packages" COMMAND ${dpkg_command} -i ${debs})
run_step("dpkg-query in the scratch root"
  COMMAND "${DPKG_QUERY}" "--admindir=${admin}" -W "-f=\${Package} \${db:Status-Abbrev}\n"
    ${DEB_PACKAGES}
  OUTPUT_VARIABLE installed)
foreach(package IN LISTS DEB_PACKAGES)
  if(NOT installed MATCHES "(^|\n)${package} ii ")
    message(FATAL_ERROR "${package} is not installed in the scratch root:\n${installed}")
  endif()
endforeach()

# The installed programs; pwscramble-encode and pwscramble-decode load the packaged shared
# library, which the loader finds in the scratch root only when told. A blank before the
# password is a separator, so the password is "okay.".
set(bin "${root}/usr/bin")
set(ENV{LD_LIBRARY_PATH} "${root}/usr/lib/${MULTIARCH}")
run_step("installed pwscramble" COMMAND "${bin}/pwscramble" " okay."
  OUTPUT_VARIABLE output OUTPUT_HEX output_hex)
hex_of("testing:  okay.\r\n" verdict_hex)
if(NOT output_hex MATCHES "^((3[0-9])+)0d0a${verdict_hex}$")
  message(FATAL_ERROR "installed pwscramble printed '${output}' (${output_hex})")
endif()
string(LENGTH "${CMAKE_MATCH_1}" hex_digits)
math(EXPR digits "${hex_digits} / 2")
expect_equal("digits for a password of 5 bytes" "${digits}" "24")
# The stored line as pwscramble printed it, CR LF included.
string(REGEX MATCH "^[0-9]+" line "${output}")
file(WRITE "${WORK_DIR}/stored.txt" "${line}\r\n")
run_step("installed pwscramble-decode" COMMAND "${bin}/pwscramble-decode"
  INPUT_FILE "${WORK_DIR}/stored.txt" OUTPUT_HEX password_hex)
hex_of("okay.\n" expected_hex)
expect_equal("bytes decoded by the installed pwscramble-decode" "${password_hex}"
  "${expected_hex}")

# pwscramble-encode reads one password a line from standard input when that is not a terminal.
file(WRITE "${WORK_DIR}/passwords.txt" "okay.\n")
run_step("installed pwscramble-encode" COMMAND "${bin}/pwscramble-encode"
  INPUT_FILE "${WORK_DIR}/passwords.txt" OUTPUT_VARIABLE encoded OUTPUT_HEX encoded_hex)
if(NOT encoded_hex MATCHES "^(3[0-9])+0a$")
  message(FATAL_ERROR "installed pwscramble-encode printed '${encoded}', not one line of digits")
endif()
file(WRITE "${WORK_DIR}/encoded.txt" "${encoded}")
run_step("installed pwscramble-decode on the line of pwscramble-encode"
  COMMAND "${bin}/pwscramble-decode" INPUT_FILE "${WORK_DIR}/encoded.txt"
  OUTPUT_HEX password_hex)
expect_equal("bytes decoded from the line of the installed pwscramble-encode" "${password_hex}"
  "${expected_hex}")

# The Python module, where the package put it, imported by a clean interpreter: no environment,
# no site directories, the root's dist-packages first on sys.path, and no bytecode written into
# the root. It decodes the line that the installed pwscramble wrote, CR LF included.
if(PYTHON_PACKAGE)
  set(site "${root}/usr/lib/python3/dist-packages")
  run_step("installed Python module" COMMAND env -i "${PYTHON}" -I -S -B -c [=[
import sys
site = sys.argv[1]
sys.path.insert(0, site)
import pwscramble
assert pwscramble.__file__.startswith(site + "/pwscramble/"), pwscramble.__file__
with open(sys.argv[2], "rb") as stored:
    sys.stdout.write(pwscramble.decode_str(stored.read()))
]=] "${site}" "${WORK_DIR}/stored.txt"
    OUTPUT_VARIABLE decoded)
  expect_equal("the stored line decoded by the installed Python module" "${decoded}" "okay.")
endif()

# The development files, where the package put them.
build_consumers("${WORK_DIR}/consumer" "${root}/usr" "lib/${MULTIARCH}" "lib/${MULTIARCH}/pkgconfig"
  "${bin}/pwscramble-decode" RELOCATED)

run_step("dpkg --root --purge the three packages" COMMAND ${dpkg_command} --purge ${DEB_PACKAGES})
file(GLOB_RECURSE left LIST_DIRECTORIES false RELATIVE "${root}" "${root}/usr/*")
if(left)
  list(JOIN left "\n  " left)
  message(FATAL_ERROR "files left in the scratch root after purging the packages:\n  ${left}")
endif()
