// SPDX-License-Identifier: MIT
// Every system call of the platform layer is written PWSCRAMBLE_POSIX_CALL(name)(arguments), so
// that the tests can build the same sources a second time with the calls routed to the function
// pointers of tests/platform/posix_mock.h, which default to the real calls.
#ifndef PWSCRAMBLE_PLATFORM_POSIX_CALL_H
#define PWSCRAMBLE_PLATFORM_POSIX_CALL_H

#ifdef PWSCRAMBLE_POSIX_MOCK
#include "posix_mock.h"
#define PWSCRAMBLE_POSIX_CALL(name) ::posix_mock::name
#else
#define PWSCRAMBLE_POSIX_CALL(name) ::name
#endif

#endif  // PWSCRAMBLE_PLATFORM_POSIX_CALL_H
