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
#include "tested_programs.h"

// The programs under test (tested_programs.h): this build's, or a release's.
inline const std::string kMonosketch = Tested().monosketch;
inline const std::string kMonolook = Tested().monolook;
inline const std::string kFailShim = FAIL_SHIM_PATH;
// Builds of the two programs whose drawing fails; empty where the programs under test
// have none.
inline const std::string kMonosketchDrawingFails = Tested().monosketchDrawingFails;
inline const std::string kMonolookDrawingFails = Tested().monolookDrawingFails;
inline constexpr const char* kImage = "intelww4.bmp";

// Whether the programs under test are the Windows programs, run under wine. What a POSIX
// system alone has (FIFOs, leases, another user, a preloaded library, a stack limit) cannot
// reach them: the cases that need it say so and are skipped.
inline const bool kWindowsPrograms = Tested().windows;
// Skips the case, with `why`, when the programs under test are the Windows programs.
#define SKIP_FOR_WINDOWS_PROGRAMS(why) \
  if (kWindowsPrograms) GTEST_SKIP() << "not for the Windows programs: " << (why)

// Why a case that preloads the failure shim skips the Windows programs, and static ones.
inline constexpr const char* kNeedsPreloading =
    "it needs a library preloaded into the program, which a Windows program does not load";
inline constexpr const char* kStaticLoadsNothing =
    "it needs a library preloaded into the program, and a static program loads none";
inline constexpr const char* kLauncherWouldLoadIt =
    "it needs a library preloaded into the program, and the launcher (qemu-user) would load it instead";
// Skips a case that preloads the failure shim where the shim cannot reach the programs.
#define SKIP_UNLESS_PRELOADABLE()                                                      \
  if (kWindowsPrograms) GTEST_SKIP() << "not for the Windows programs: " << kNeedsPreloading; \
  else if (Tested().isStatic) GTEST_SKIP() << "not for static programs: " << kStaticLoadsNothing; \
  else if (!Tested().launcher.empty()) GTEST_SKIP() << "not for programs started by a launcher: " << kLauncherWouldLoadIt

// The programs' pointer size, in bits: the tests' own, unless they test programs built for another.
inline const std::size_t kProgramBits = Tested().bits;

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
