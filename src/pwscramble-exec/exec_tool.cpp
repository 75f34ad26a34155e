// SPDX-License-Identifier: MIT
#include "pwscramble-exec/exec_tool.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "common/decimal.h"
#include "common/diagnostics.h"
#include "common/messages.h"
#include "common/options.h"
#include "common/program.h"
#include "common/stored_file.h"
#include "common/wipe.h"
#include "pwscramble/pwscramble.hpp"

namespace pwscramble {

namespace {

// Names the program in the messages; kNameAndVersion spells it again, because only literals can be
// joined there.
constexpr char kProgram[] = "pwscramble-exec";

constexpr char kHelp[] =
    "Usage: pwscramble-exec [OPTION]... [--] COMMAND [ARG]...\n"
    "Decode the stored password of each FILE and run COMMAND with it in its environment,\n"
    "on a pipe or in a private file, never on a command line. Each FILE holds one\n"
    "encoded line, as pwscramble-encode writes it, then nothing but blank lines; a FILE\n"
    "without one, with a blank line before it, a comment or a second line, a blank in\n"
    "the line or a line that does not decode is reported with its line number, and\n"
    "nothing is run. A FILE that others can read is warned of. COMMAND then runs in\n"
    "place of this program, with its own status and signals.\n"
    "\n"
    "      --env=NAME=FILE  the password in the environment variable NAME: ASCII letters,\n"
    "                       digits and _, not a digit first\n"
    "      --fd=N=FILE      the password on descriptor N (0, or 3 and above), a pipe\n"
    "                       that holds it, as gpg --passphrase-fd N reads it\n"
    "      --stdin=FILE     the password on standard input, a pipe (--fd=0=FILE)\n"
    "      --file-env=NAME=FILE  in the variable NAME the path of a private file that\n"
    "                       holds the password, for programs that read it from a file\n"
    "      --file-arg=FILE  the path of such a file in place of the next {} in\n"
    "                       COMMAND's arguments, alone or within one: -pass file:{}\n"
    "      --newline        a line feed after each password on a pipe or in a file\n"
    "                       (the default)\n"
    "      --no-newline     the password's bytes alone on each pipe and in each file\n"
    "      --sealed         refuse a stored line whose seal does not hold: damaged, or\n"
    "                       written by an encoder that does not seal its lines\n"
    "      --help           display this help and exit\n"
    "      --version        output version information and exit\n"
    "\n"
    "Each option may be given several times. A password on a pipe is safer than one in\n"
    "the environment, which COMMAND's processes inherit and which its user can read in\n"
    "/proc/PID/environ while it runs. A private file is in memory and never on a disk,\n"
    "of mode 0600 and sealed against change; its path, /proc/PID/fd/N, opens while\n"
    "COMMAND runs, for COMMAND and the other processes of its user.\n"
    "\n"
    "Exit status: COMMAND's own, or 125 when pwscramble-exec itself fails, 126 when\n"
    "COMMAND cannot be run, 127 when it is not found.\n";

// More than any command takes; a fixed bound keeps every password in memory this program owns
// and clears.
constexpr int kMaxPasswords = 64;

// Where one password goes.
struct Delivery {
  const char* option;  // as messages name it: "--env", "--fd", "--stdin", "--file-env"...
  const char* name;    // the variable's name, nameLength bytes; nullptr for a pipe or a {}
  std::size_t nameLength;
  Handle handle;  // the pipe's descriptor in COMMAND, -1 for a private file
  const char* file;
  bool privateFile = false;  // the path of a private file holding it, in name or for a {}
};

struct Request {
  Delivery deliveries[kMaxPasswords];
  int count = 0;
  bool newline = true;
  bool sealed = false;  // a line whose seal does not hold is refused
};

// Splits "KEY=FILE" at its first '='; false when there is no '=' or a part is empty.
bool SplitAtEquals(const char* argument, std::string_view& key, const char*& file) noexcept {
  // "A=b=c" gives the key "A" and the file "b=c", so a file name may hold '=' but a key cannot.
  // Both results point into argument, and nothing is copied.
  const char* const equals = std::strchr(argument, '=');
  if (equals == nullptr || equals == argument || equals[1] == '\0') return false;
  key = std::string_view(argument, static_cast<std::size_t>(equals - argument));
  file = equals + 1;
  return true;
}

// A descriptor number: decimal digits, at most nine of them.
bool ParseHandle(std::string_view digits, Handle& handle) noexcept {
  // Nine digits reach 999999999 at most, which a 32-bit int holds; a tenth could overflow the sum
  // below.
  if (digits.empty() || digits.size() > 9) return false;
  handle = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return false;
    // "12" goes 0, 1, 12. Leading zeros are harmless: "003" is 3.
    handle = handle * 10 + (c - '0');
  }
  return true;
}

// Adds the delivery of an option to request; false after a usage error was reported.
bool Add(Program& run, Request& request, const Delivery& delivery) noexcept {
  for (int i = 0; i < request.count; ++i) {
    const Delivery& other = request.deliveries[i];
    const bool sameVariable = delivery.name != nullptr && other.name != nullptr &&
                              std::string_view(delivery.name, delivery.nameLength) ==
                                  std::string_view(other.name, other.nameLength);
    const bool sameHandle = delivery.name == nullptr && other.name == nullptr &&
                            delivery.handle >= 0 && delivery.handle == other.handle;
    if (sameVariable || sameHandle) {
      run.UsageError(delivery.option, ": the same place is given two passwords");
      return false;
    }
  }
  if (request.count == kMaxPasswords) {
    run.UsageError("more than 64 passwords");
    return false;
  }
  request.deliveries[request.count++] = delivery;
  return true;
}

// The portable form of a variable's name, which every shell can read back: ASCII letters, digits
// and underscores, no digit first.
bool PortableName(std::string_view name) noexcept {
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
    if (!letter && (i == 0 || c < '0' || c > '9')) return false;
  }
  return !name.empty();
}

// --env=NAME=FILE, or --file-env=NAME=FILE for privateFile: the password, or the path of a private
// file that holds it, in the variable NAME.
bool AddEnvironment(Program& run, Request& request, const char* argument,
                    bool privateFile) noexcept {
  const char* const option = privateFile ? "--file-env" : "--env";
  std::string_view name;
  const char* file = nullptr;
  if (!SplitAtEquals(argument, name, file)) {
    run.UsageError(option, " takes NAME=FILE, not ", argument);
    return false;
  }
  if (!PortableName(name)) {
    run.UsageError(option, ": NAME is ASCII letters, digits and _, not a digit first: ", argument);
    return false;
  }
  return Add(run, request, {option, name.data(), name.size(), -1, file, privateFile});
}

bool AddHandle(Program& run, Request& request, const char* argument) noexcept {
  std::string_view number;
  const char* file = nullptr;
  Handle handle = -1;
  if (!SplitAtEquals(argument, number, file) || !ParseHandle(number, handle)) {
    run.UsageError("--fd takes N=FILE, not ", argument);
    return false;
  }
  // Compared as a number, so "01" is refused like "1". COMMAND could not write to the read end of
  // a pipe.
  if (handle == kStandardOutput || handle == kStandardError) {
    run.UsageError("--fd: standard output and standard error take no password: ", argument);
    return false;
  }
  return Add(run, request, {"--fd", nullptr, 0, handle, file});
}

// True for a password given as bytes in an environment variable, which cannot hold a zero byte;
// every other password takes the newline rule.
bool InEnvironment(const Delivery& delivery) noexcept {
  return delivery.name != nullptr && !delivery.privateFile;
}

// Decodes the one encoded line of the file of the request's delivery index into password; false
// when it was reported.
bool ReadStored(const Request& request, int index, Password& password) noexcept {
  const Delivery& delivery = request.deliveries[index];
  // A file given to several options is warned of once.
  bool warned = false;
  for (int i = 0; i < index && !warned; ++i)
    warned = std::strcmp(request.deliveries[i].file, delivery.file) == 0;
  Password decoded;
  const StoredPassword stored =
      ReadStoredPassword(kProgram, delivery.file, request.sealed, decoded, warned);
  if (!stored.usable) return false;
  const std::string_view bytes = decoded.view();
  const char* refusal = nullptr;
  if (InEnvironment(delivery) && bytes.find('\0') != std::string_view::npos)
    refusal = "password holds a zero byte, which no environment variable can";
  else if (!InEnvironment(delivery) && request.newline &&
           bytes.find('\n') != std::string_view::npos)
    refusal = "password holds a line feed (--no-newline gives its bytes alone)";
  if (refusal != nullptr) {
    ReportLine(kProgram, stored.name, stored.number, refusal);
    return false;
  }
  password = decoded;
  return true;
}

// Puts password on a new pipe that COMMAND finds as delivery's handle; all of it fits the pipe's
// buffer, so the write completes before anyone reads. False when it was reported.
bool DeliverOnPipe(const Request& request, const Delivery& delivery,
                   const Password& password) noexcept {
  // The literal's size counts its zero byte, so the digits start over that byte, at index 11, and
  // the array still has room for a new one. Descriptor 3 gives "descriptor 3".
  char label[sizeof "descriptor " + kMaxDecimalDigits] = "descriptor ";
  *AppendDecimal(label + sizeof "descriptor " - 1, static_cast<std::uint64_t>(delivery.handle)) =
      '\0';
  const PipeResult pipe = OpenPipe();
  std::uint32_t error = pipe.error;
  if (error == 0) {
    // One byte more than the longest password, for the line feed.
    char bytes[kMaxDecodedLength + 1];
    std::memcpy(bytes, password.data(), password.size());
    std::size_t count = password.size();
    if (request.newline) bytes[count++] = '\n';
    error = WriteAll(pipe.write, bytes, count);
    Wipe(bytes, sizeof bytes);
    // Closed before the read end is placed, for two reasons. COMMAND sees the end of the data only
    // when no write end is open. And the write end may itself have the wanted number: with a pipe
    // on 3 and 4 and --fd=4, closing 4 after placing would close the placed descriptor.
    CloseHandle(pipe.write);
    if (error == 0) error = PlaceHandle(pipe.read, delivery.handle);
    if (error != 0) CloseHandle(pipe.read);
  }
  if (error != 0) ReportFileError(kProgram, label, error);
  return error == 0;
}

// Puts password, with the line feed of the newline rule, in a new private file and seals it;
// false when it was reported. Where no such file can be made nothing runs: a file on a disk
// instead would keep the password after COMMAND, in blocks that no wipe reaches.
bool DeliverInFile(const Request& request, const Delivery& delivery, const Password& password,
                   PrivateFileResult& file) noexcept {
  file = MakePrivateFile();
  std::uint32_t error = file.error;
  if (error == 0) {
    error = WriteAll(file.handle, password.data(), password.size());
    if (error == 0 && request.newline) error = WriteAll(file.handle, "\n", 1);
    if (error == 0) error = SealPrivateFile(file.handle);
    if (error != 0) CloseHandle(file.handle);
  }
  if (error != 0)
    Report(kProgram, delivery.file, ": no private file for its password: ", ErrorText(error));
  return error == 0;
}

// The environment block COMMAND gets: the process's own without the variables named, then
// NAME=password for each (NAME=path for a private file). Lives until the exec, or until
// ReleaseEnvironment.
struct Environment {
  // RunExecTool tests this to choose which block to pass on.
  char** entries = nullptr;  // nullptr: the process's own environment, unchanged
  char* texts = nullptr;     // the NAME=password texts, one after the other
  // Also the length that ReleaseEnvironment wipes.
  std::size_t textBytes = 0;
};

// Tells whether an inherited entry is replaced by a delivery. The '=' right after the name is
// required, so PASS matches "PASS=x" but not "PASSWORD=x"; equal bytes up to nameLength mean the
// entry reaches at least that index.
bool Named(const Request& request, const char* entry) noexcept {
  for (int i = 0; i < request.count; ++i) {
    const Delivery& delivery = request.deliveries[i];
    if (delivery.name != nullptr && std::strncmp(entry, delivery.name, delivery.nameLength) == 0 &&
        entry[delivery.nameLength] == '=')
      return true;
  }
  return false;
}

bool BuildEnvironment(const Request& request, const Password* passwords,
                      const PrivateFileResult* files, Environment& environment) noexcept {
  const auto value = [&](int i) {
    return request.deliveries[i].privateFile ? std::string_view(files[i].path)
                                             : passwords[i].view();
  };
  std::size_t variables = 0;
  for (int i = 0; i < request.count; ++i) {
    const Delivery& delivery = request.deliveries[i];
    if (delivery.name == nullptr) continue;
    ++variables;
    environment.textBytes += delivery.nameLength + 1 + value(i).size() + 1;
  }
  if (variables == 0) return true;
  char* const* const inherited = ProcessEnvironment();
  std::size_t kept = 0;
  while (inherited != nullptr && inherited[kept] != nullptr)
    ++kept;
  environment.entries = static_cast<char**>(AllocateMemory((kept + variables + 1) * sizeof(char*)));
  environment.texts = static_cast<char*>(AllocateMemory(environment.textBytes));
  if (environment.entries == nullptr || environment.texts == nullptr) {
    Report(kProgram, "no memory for COMMAND's environment");
    return false;
  }
  std::size_t next = 0;
  for (std::size_t i = 0; i < kept; ++i)
    if (!Named(request, inherited[i])) environment.entries[next++] = inherited[i];
  char* text = environment.texts;
  for (int i = 0; i < request.count; ++i) {
    const Delivery& delivery = request.deliveries[i];
    if (delivery.name == nullptr) continue;
    environment.entries[next++] = text;
    std::memcpy(text, delivery.name, delivery.nameLength);
    text += delivery.nameLength;
    *text++ = '=';
    std::memcpy(text, value(i).data(), value(i).size());
    text += value(i).size();
    *text++ = '\0';
  }
  environment.entries[next] = nullptr;
  return true;
}

// Also takes a block that was built only in part. The texts are wiped before they are freed, while
// the memory still belongs to the program; the inherited strings that entries points to are left
// alone.
void ReleaseEnvironment(Environment& environment) noexcept {
  if (environment.texts != nullptr) Wipe(environment.texts, environment.textBytes);
  FreeMemory(environment.texts);
  FreeMemory(environment.entries);
  environment = {};
}

// Reads every password, then puts them in place: nothing is placed unless all could be read.
// Every copy of a password but the environment's and the private files' is cleared on return.
bool Prepare(const Request& request, Environment& environment, PrivateFileResult* files) noexcept {
  Password passwords[kMaxPasswords];
  bool allRead = true;
  for (int i = 0; i < request.count; ++i)
    allRead = ReadStored(request, i, passwords[i]) && allRead;
  if (!allRead) return false;
  for (int i = 0; i < request.count; ++i) {
    const Delivery& delivery = request.deliveries[i];
    if (delivery.name == nullptr && !delivery.privateFile &&
        !DeliverOnPipe(request, delivery, passwords[i]))
      return false;
  }
  // After the pipes, whose places dup2 would take from a file that had got one of them.
  for (int i = 0; i < request.count; ++i) {
    if (request.deliveries[i].privateFile &&
        !DeliverInFile(request, request.deliveries[i], passwords[i], files[i]))
      return false;
  }
  return BuildEnvironment(request, passwords, files, environment);
}

constexpr std::string_view kPlaceholder = "{}";

// Writes argument into out (nullptr: counts only) with the next of the paths in place of each
// {} while paths are left; returns the bytes, without a zero.
std::size_t Substitute(std::string_view argument, const char* const* paths, int pathCount,
                       int& next, char* out) noexcept {
  std::size_t bytes = 0;
  const auto put = [&](std::string_view part) {
    if (out != nullptr) std::memcpy(out + bytes, part.data(), part.size());
    bytes += part.size();
  };
  std::size_t at;
  while (next < pathCount && (at = argument.find(kPlaceholder)) != std::string_view::npos) {
    put(argument.substr(0, at));
    put(paths[next++]);
    argument.remove_prefix(at + kPlaceholder.size());
  }
  put(argument);
  return bytes;
}

// The {} in COMMAND's arguments after its name.
int CountPlaceholders(char* const* command, int count) noexcept {
  int found = 0;
  for (int i = 1; i < count; ++i) {
    const std::string_view argument = command[i];
    for (std::size_t at = 0; (at = argument.find(kPlaceholder, at)) != std::string_view::npos;
         at += kPlaceholder.size())
      ++found;
  }
  return found;
}

// False, after a usage error, when COMMAND's arguments have fewer {} than there are --file-arg
// options: each takes one, so one short would run COMMAND without a password it expects.
bool CheckPlaceholders(Program& run, const Request& request, char* const* command,
                       int count) noexcept {
  int left = CountPlaceholders(command, count);
  for (int i = 0; i < request.count; ++i) {
    const Delivery& delivery = request.deliveries[i];
    if (!delivery.privateFile || delivery.name != nullptr) continue;
    if (left-- == 0) {
      run.UsageError("--file-arg: no {} left in COMMAND's arguments for ", delivery.file);
      return false;
    }
  }
  return true;
}

// COMMAND's arguments with the path of each --file-arg's private file, in the options' order, in
// place of the next {} (in an argument of its own or within one, as in file:{}); the {} left
// over stay. Lives until the exec, or until ReleaseArguments.
struct Arguments {
  char** entries = nullptr;  // nullptr: COMMAND's own, unchanged
  char* texts = nullptr;
};

bool BuildArguments(const Request& request, const PrivateFileResult* files, char* const* command,
                    int count, Arguments& arguments) noexcept {
  const char* paths[kMaxPasswords];
  int pathCount = 0;
  for (int i = 0; i < request.count; ++i)
    if (request.deliveries[i].privateFile && request.deliveries[i].name == nullptr)
      paths[pathCount++] = files[i].path;
  if (pathCount == 0) return true;
  std::size_t textBytes = 0;
  for (int i = 1, next = 0; i < count; ++i)
    textBytes += Substitute(command[i], paths, pathCount, next, nullptr) + 1;
  arguments.entries =
      static_cast<char**>(AllocateMemory((static_cast<std::size_t>(count) + 1) * sizeof(char*)));
  arguments.texts = static_cast<char*>(AllocateMemory(textBytes));
  if (arguments.entries == nullptr || arguments.texts == nullptr) {
    Report(kProgram, "no memory for COMMAND's arguments");
    return false;
  }
  char* text = arguments.texts;
  // COMMAND's name is a program, never a file's path: the {} are its arguments'.
  arguments.entries[0] = command[0];
  for (int i = 1, next = 0; i < count; ++i) {
    arguments.entries[i] = text;
    text += Substitute(command[i], paths, pathCount, next, text);
    *text++ = '\0';
  }
  arguments.entries[count] = nullptr;
  return true;
}

void ReleaseArguments(Arguments& arguments) noexcept {
  FreeMemory(arguments.texts);
  FreeMemory(arguments.entries);
  arguments = {};
}

// Lets COMMAND inherit every private file, which was close-on-exec as every handle this program
// opens, once all else is in place. False when it was reported.
bool HandOverFiles(const Request& request, const PrivateFileResult* files) noexcept {
  for (int i = 0; i < request.count; ++i) {
    if (!request.deliveries[i].privateFile) continue;
    const std::uint32_t error = PlaceHandle(files[i].handle, files[i].handle);
    if (error != 0) {
      Report(kProgram, request.deliveries[i].file,
             ": no private file for its password: ", ErrorText(error));
      return false;
    }
  }
  return true;
}

}  // namespace

int RunExecTool(CommandLineArea& area) noexcept {
  Program run(kProgram, kExecFailed);
  constexpr int kEnv = 'e';
  constexpr int kFd = 'f';
  constexpr int kStdin = 's';
  constexpr int kNewline = 'n';
  constexpr int kNoNewline = 'N';
  constexpr int kFileEnv = 'E';
  constexpr int kFileArg = 'A';
  constexpr int kSealed = 'S';
  static constexpr struct option kOptions[] = {{"env", required_argument, nullptr, kEnv},
                                               {"fd", required_argument, nullptr, kFd},
                                               {"stdin", required_argument, nullptr, kStdin},
                                               {"newline", no_argument, nullptr, kNewline},
                                               {"no-newline", no_argument, nullptr, kNoNewline},
                                               {"file-env", required_argument, nullptr, kFileEnv},
                                               {"file-arg", required_argument, nullptr, kFileArg},
                                               {"sealed", no_argument, nullptr, kSealed},
                                               PWSCRAMBLE_STANDARD_OPTIONS};
  Request request;
  // "+": the options end at COMMAND, whose own options are its own.
  OptionReader options(kProgram, area, "+", kOptions);
  for (int key; (key = options.Next()) != OptionReader::kEnd;) {
    bool added = true;
    switch (key) {
      case kEnv:
        added = AddEnvironment(run, request, options.argument(), false);
        break;
      case kFd:
        added = AddHandle(run, request, options.argument());
        break;
      case kStdin:
        added = Add(run, request, {"--stdin", nullptr, 0, kStandardInput, options.argument()});
        break;
      case kFileEnv:
        added = AddEnvironment(run, request, options.argument(), true);
        break;
      case kFileArg:
        added = Add(run, request, {"--file-arg", nullptr, 0, -1, options.argument(), true});
        break;
      case kNewline:
        request.newline = true;
        break;
      case kNoNewline:
        request.newline = false;
        break;
      case kSealed:
        request.sealed = true;
        break;
      default:
        return run.FinishOnCommonOption(key, kHelp);
    }
    if (!added) return run.status();
  }
  if (options.operandCount() == 0) {
    run.UsageError("no COMMAND to run");
    return run.status();
  }

  char** const command = options.operands();
  if (!CheckPlaceholders(run, request, command, options.operandCount())) return run.status();

  Environment environment;
  Arguments arguments;
  PrivateFileResult files[kMaxPasswords];
  if (!Prepare(request, environment, files) ||
      !BuildArguments(request, files, command, options.operandCount(), arguments) ||
      !HandOverFiles(request, files)) {
    ReleaseArguments(arguments);
    ReleaseEnvironment(environment);
    run.Raise(kExecFailed);
    return run.Finish();
  }
  const std::uint32_t error =
      ReplaceProcess(command[0], arguments.entries != nullptr ? arguments.entries : command,
                     environment.entries != nullptr ? environment.entries : ProcessEnvironment());
  ReleaseArguments(arguments);
  ReleaseEnvironment(environment);
  Report(kProgram, command[0], ": ", ErrorText(error));
  run.Raise(error == ENOENT ? kCommandNotFound : kCommandNotRun);
  return run.Finish();
}

}  // namespace pwscramble
