// SPDX-License-Identifier: MIT
// Every system call of the platform layer is written PWSCRAMBLE_POSIX_CALL(name)(arguments), so
// that a build may route the calls elsewhere by defining the macro before this header: the tests
// build the platform sources a second time with a header of their own included first, which
// points the calls at function pointers that default to the real ones.
#ifndef PWSCRAMBLE_PLATFORM_POSIX_CALL_H
#define PWSCRAMBLE_PLATFORM_POSIX_CALL_H

#ifndef PWSCRAMBLE_POSIX_CALL
#define PWSCRAMBLE_POSIX_CALL(name) ::name
#endif

#endif  // PWSCRAMBLE_PLATFORM_POSIX_CALL_H
