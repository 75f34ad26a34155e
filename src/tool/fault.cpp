// SPDX-License-Identifier: MIT
#include "tool/runtime.h"

namespace pwscramble {

namespace {

int ErrorNumber(FaultKind kind) noexcept {
  switch (kind) {
    case FaultKind::kIntegerDivide:
    case FaultKind::kFloatDivide:
      return 200;
    case FaultKind::kFloatSubscript:
      return 201;
    case FaultKind::kStackOverflow:
      return 202;
    case FaultKind::kFloatOverflow:
      return 205;
    case FaultKind::kFloatUnderflow:
      return 206;
    case FaultKind::kFloatInvalid:
      return 207;
    case FaultKind::kFloatInexact:
      return 208;
    case FaultKind::kIntegerOverflow:
      return 215;
    case FaultKind::kAccessViolation:
      return 216;
    // Falls to the 217 below, as does a value outside the enumeration.
    case FaultKind::kOther:
      break;
  }
  return 217;
}

// Runs inside the fault handler and does not return, because FatalError ends the process.
void OnProcessorFault(const FaultReport& report) noexcept {
  FatalError(ErrorNumber(report.kind), FaultAddress(report.instruction), report.code);
}

}  // namespace

std::uint32_t FaultAddress(std::uintptr_t instruction) noexcept {
  const MappedPlace place = FindMappedPlace(instruction);
  if (place.found) {
    const MappedPlace image = FindMappedPlace(ImageStart());
    // Device and inode identify the mapped file, so an instruction in one segment of the
    // executable matches the ELF header in another.
    const bool inImage = image.found && place.device == image.device && place.inode == image.inode;
    if (!inImage) return static_cast<std::uint32_t>(place.offset);
  }
  // Also reached when no mapping holds the instruction. An instruction 0x1234 bytes past
  // ImageStart() gives 00001234 in the report.
  return CodeAddress(instruction);
}

bool InstallFaultHandler() noexcept {
  return CatchProcessorFaults(OnProcessorFault);
}

}  // namespace pwscramble
