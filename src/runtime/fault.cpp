/*
 * Turns a processor fault into a fatal error: once InstallFaultHandler has registered
 * OnProcessorFault, a fault's kind is mapped to an error number, which goes to FatalError with the
 * instruction's address and the fault's code.
 */
#include "runtime/runtime.h"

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
    case FaultKind::kOther:
      // Shares 217 with any value not listed above.
      break;
  }
  return 217;
}

void OnProcessorFault(const FaultReport& report) noexcept {
  FatalError(ErrorNumber(report.kind), CodeAddress(report.instruction), report.code);
}

}  // namespace

bool InstallFaultHandler() noexcept {
  return DosSetExceptionHandler(OnProcessorFault);
}

}  // namespace pwscramble
