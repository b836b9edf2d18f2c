// Which programs the end-to-end suites run, and how: those of this build, described by
// its compile definitions, unless the environment names others. The suites run on
// programs built elsewhere too (tests/native_suites.cmake): the Windows builds' programs,
// under wine, and each release file's. MONO_TESTED_PROGRAMS then names a file of
// `key=value` lines that says where they are and how to start them.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct TestedPrograms {
  std::string monolook;
  std::string monosketch;
  // Builds of the two programs whose drawing fails; empty where there are none (a release
  // ships none).
  std::string monolookDrawingFails;
  std::string monosketchDrawingFails;
  // The words that start a program that cannot run here by itself (qemu-user, wine), in
  // front of the program's path; none for a program of this system.
  std::vector<std::string> launcher;
  bool windows = false;  // Windows programs: CR LF line ends, byte 219 for the block
  bool isStatic = false;  // linked statically: a preloaded library cannot reach them
  std::size_t bits = sizeof(void*) * 8;  // the programs' pointer size
};

// The programs under test, read once. With MONO_TESTED_PROGRAMS set, its file gives:
//   monolook=PATH, monosketch=PATH      the programs
//   monolook-drawing-fails=PATH,        their builds whose drawing fails, when there are
//   monosketch-drawing-fails=PATH         such builds
//   launcher=WORD                       a word of the launcher, one line each, in order
//   system=windows|linux                linux when absent
//   link=static|dynamic                 dynamic when absent
// and the pointer size is read from monolook's own file (ELF class, or PE machine). A file
// that cannot be read, or a line that makes no sense, ends the test program with a message.
const TestedPrograms& Tested();
