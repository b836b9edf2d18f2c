// The built programs, the sample picture and the programs' own texts, for end-to-end tests.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "bmp_fixture.h"
#include "program_runner.h"
#include "program_texts.h"

inline const std::string kMonosketch = MONOSKETCH_PATH;
inline const std::string kMonolook = MONOLOOK_PATH;
inline const std::string kFailShim = FAIL_SHIM_PATH;
// Builds of the two programs whose drawing fails.
inline const std::string kMonosketchDrawingFails = MONOSKETCH_DRAWING_FAILS_PATH;
inline const std::string kMonolookDrawingFails = MONOLOOK_DRAWING_FAILS_PATH;
inline constexpr const char* kImage = "intelww4.bmp";

// Whether the programs under test are the Windows programs, run under wine. What a POSIX
// system alone has (FIFOs, leases, another user, a preloaded library, a stack limit) cannot
// reach them: the cases that need it say so and are skipped.
#ifdef TESTED_PROGRAMS_ARE_WINDOWS
inline constexpr bool kWindowsPrograms = true;
#else
inline constexpr bool kWindowsPrograms = false;
#endif
// Skips the case, with `why`, when the programs under test are the Windows programs.
#define SKIP_FOR_WINDOWS_PROGRAMS(why) \
  if (kWindowsPrograms) GTEST_SKIP() << "not for the Windows programs: " << (why)

// Why a case that preloads the failure shim skips the Windows programs.
inline constexpr const char* kNeedsPreloading =
    "it needs a library preloaded into the program, which a Windows program does not load";

// The programs' pointer size, in bits: the tests' own, unless they test programs built for another.
#ifdef TESTED_PROGRAM_BITS
inline constexpr std::size_t kProgramBits = TESTED_PROGRAM_BITS;
#else
inline constexpr std::size_t kProgramBits = sizeof(void*) * 8;
#endif

// Which of the two programs a case runs, named for gtest's messages and test list.
enum class Which { Sketch, Look };
inline std::string ProgramName(Which which) { return which == Which::Sketch ? "monosketch" : "monolook"; }
inline void PrintTo(Which which, std::ostream* out) { *out << ProgramName(which); }
inline const std::string& Executable(Which which) { return which == Which::Sketch ? kMonosketch : kMonolook; }

inline Bytes Sample() {
  std::ifstream in(SAMPLE_PATH, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The environment of a run with the shim preloaded and `setting` given to it.
// In a sanitizer build the AddressSanitizer runtime insists on coming first among
// the libraries of the process, while the shim must come before it to see malloc
// and fclose first; the shim hands every call it lets through on to the runtime
// (see fail_shim.cpp), so that check is turned off for these runs alone. Options
// already given to the runtime are kept. A plain build has no runtime to read them.
inline Environment WithShim(const char* setting, const char* value) {
  std::string asanOptions = "verify_asan_link_order=0";
  const char* given = std::getenv("ASAN_OPTIONS");
  if (given != nullptr && *given != '\0') asanOptions = std::string(given) + ":" + asanOptions;
  return {{"LD_PRELOAD", kFailShim}, {"ASAN_OPTIONS", asanOptions}, {setting, value}};
}
