# SPDX-License-Identifier: MIT
# What the C++ interface lets a caller write, decided by the compiler: a program that uses it as
# intended compiles as C++17 without a warning, and each misuse below is refused with the
# diagnostic that names why (a discarded result, an implicit copy into a std::string, a Result
# that no function made).
#
# Variables: CXX_COMPILER, CXX_FLAGS (a list, may be empty), INCLUDE_DIR and
# GENERATED_INCLUDE_DIR (the headers and version.h), WORK_DIR; PROBE: first make sure that the
# compiler builds a program with these flags at all, and say "not available here" when not.
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
if(PROBE)
  file(WRITE "${WORK_DIR}/probe.cpp" "#include <string>\nint main() { return std::string().size() != 0; }\n")
  execute_process(COMMAND "${CXX_COMPILER}" ${CXX_FLAGS} -std=c++17 "${WORK_DIR}/probe.cpp"
      -o "${WORK_DIR}/probe"
    RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
  if(NOT status EQUAL 0)
    message("${CXX_COMPILER} ${CXX_FLAGS}: not available here")
    return()
  endif()
endif()
set(include_flags "-I${INCLUDE_DIR}" "-I${GENERATED_INCLUDE_DIR}")

set(prologue "#include <pwscramble/pwscramble.hpp>\n#include <string>\n#include <string_view>\n\
void Use(const pwscramble::Password& password, const pwscramble::Result<pwscramble::Password>& r) {\n\
  static_cast<void>(password);\n  static_cast<void>(r);\n")

# compile(<name> <body> <expected output regex or "">): an empty regex means it must compile.
function(compile name body refused_because)
  set(source "${WORK_DIR}/${name}.cpp")
  file(WRITE "${source}" "${prologue}${body}\n}\n")
  execute_process(
    COMMAND "${CXX_COMPILER}" ${CXX_FLAGS} -std=c++17 -Wall -Wextra -Wpedantic -Wconversion
      -Werror -fsyntax-only ${include_flags} "${source}"
    RESULT_VARIABLE status
    OUTPUT_VARIABLE out
    ERROR_VARIABLE out)
  if(refused_because STREQUAL "")
    if(NOT status EQUAL 0 OR NOT out STREQUAL "")
      message(FATAL_ERROR "${name}: does not compile cleanly:\n${body}\n${out}")
    endif()
  elseif(status EQUAL 0)
    message(FATAL_ERROR "${name}: compiles, but must not:\n${body}")
  elseif(NOT out MATCHES "${refused_because}")
    message(FATAL_ERROR "${name}: refused, but not for '${refused_because}':\n${body}\n${out}")
  endif()
endfunction()

compile(intended [=[
  const pwscramble::Result<pwscramble::EncodedText> text = pwscramble::Encode("x");
  const pwscramble::Result<pwscramble::EncodedText> seeded = pwscramble::EncodeSeeded("x", 1);
  const bool form = pwscramble::IsEncoderForm(seeded->view());
  const std::string copy(password);
  const std::string cast = static_cast<std::string>(password);
  const bool same = password == std::string_view("x") && "x" == password && password != copy;
  static_cast<void>(pwscramble::Decode(text->view()));
  static_cast<void>(form && same && r.ok() && !cast.empty() && pwscramble::Version().empty());
]=] "")

set(discarded "nodiscard")
compile(discarded_encode [=[ pwscramble::Encode("x"); ]=] "${discarded}")
compile(discarded_encode_seeded [=[ pwscramble::EncodeSeeded("x", 1); ]=] "${discarded}")
compile(discarded_decode [=[ pwscramble::Decode("x"); ]=] "${discarded}")
compile(discarded_is_encoder_form [=[ pwscramble::IsEncoderForm("x"); ]=] "${discarded}")
compile(discarded_status [=[ r.status(); ]=] "${discarded}")
compile(implicit_string [=[
  const std::string copy = password;
  static_cast<void>(copy);
]=] "conversion|convert")
compile(implicit_string_argument [=[
  const auto take = [](const std::string&) {};
  take(password);
]=] "no match|no matching|cannot convert|invalid initialization")
compile(made_result [=[ pwscramble::Result<pwscramble::Password> made; ]=] "private")
