// SPDX-License-Identifier: MIT
// Runs a fuzz target once on every file of each directory named on the command line (or on a
// named file), so that the committed corpus is an ordinary test with any compiler. Fails when a
// name cannot be read or a directory holds no input, so that a lost corpus never passes quietly.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "forced_implementation.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

bool ReadWhole(const std::filesystem::path& path, std::vector<std::uint8_t>& bytes) {
  bytes.clear();
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  std::uint8_t chunk[4096];
  std::size_t got = 0;
  while ((got = std::fread(chunk, 1, sizeof chunk, file)) != 0)
    bytes.insert(bytes.end(), chunk, chunk + got);
  const bool ok = std::ferror(file) == 0;
  std::fclose(file);
  return ok;
}

// The regular files of a directory in name order, or the name itself when it is no directory.
bool ListInputs(const char* name, std::vector<std::filesystem::path>& inputs) {
  inputs.clear();
  std::error_code error;
  if (!std::filesystem::is_directory(name, error)) {
    inputs.emplace_back(name);
    return true;
  }
  for (std::filesystem::directory_iterator it(name, error), end; !error && it != end;
       it.increment(error)) {
    if (it->is_regular_file(error)) inputs.push_back(it->path());
  }
  std::sort(inputs.begin(), inputs.end());
  return !error;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s CORPUS_DIRECTORY_OR_FILE...\n", argv[0]);
    return 2;
  }
  // The codec's implementation that the test names, or its own choice.
  if (pwscramble_test_force_implementation() == PWSCRAMBLE_TEST_SKIPPED)
    return PWSCRAMBLE_TEST_SKIPPED;
  std::size_t total = 0;
  std::vector<std::filesystem::path> inputs;
  std::vector<std::uint8_t> bytes;
  for (int a = 1; a < argc; ++a) {
    if (!ListInputs(argv[a], inputs)) {
      std::fprintf(stderr, "%s: cannot list the directory\n", argv[a]);
      return 1;
    }
    if (inputs.empty()) {
      std::fprintf(stderr, "%s: no inputs\n", argv[a]);
      return 1;
    }
    for (const auto& input : inputs) {
      if (!ReadWhole(input, bytes)) {
        std::fprintf(stderr, "%s: cannot read\n", input.c_str());
        return 1;
      }
      // The name goes out before the run, so that a trapping input is named in the log.
      std::printf("%s (%zu bytes)\n", input.c_str(), bytes.size());
      std::fflush(stdout);
      LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    }
    total += inputs.size();
  }
  std::printf("replayed %zu inputs\n", total);
  return 0;
}
