/*
 * Decides once which monolook and monosketch programs the end-to-end suites run, and how to start
 * them. Tested checks MONO_TESTED_PROGRAMS: when it is set and non-empty, Described parses that
 * file's key=value lines; otherwise Built takes paths and launcher from compile definitions.
 * Described also reads the pointer size from monolook's header through BitsOf and Le. An
 * unreadable file, a bad line or an unknown program format ends the process through Fail.
 */
#include "tested_programs.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace {

// Exits with status 2, so a misdescribed setup stops the whole test program instead of failing
// single cases.
[[noreturn]] void Fail(const std::string& why) {
  (void)std::fprintf(stderr, "MONO_TESTED_PROGRAMS: %s\n", why.c_str());
  std::exit(2);
}

// This build's own programs, as its compile definitions name them.
TestedPrograms Built() {
  TestedPrograms tested;
#ifdef MONOLOOK_PATH
  tested.monolook = MONOLOOK_PATH;
  tested.monosketch = MONOSKETCH_PATH;
  tested.monolookDrawingFails = MONOLOOK_DRAWING_FAILS_PATH;
  tested.monosketchDrawingFails = MONOSKETCH_DRAWING_FAILS_PATH;
#endif
#ifdef PROGRAM_LAUNCHER
  tested.launcher = {PROGRAM_LAUNCHER};
#endif
  return tested;
}

// Little-endian read; callers keep at + count within bytes. For bytes 0x4c 0x01 with count 2, the
// loop takes 0x01 first, then shifts it and adds 0x4c, giving 0x14c.
std::uint32_t Le(const std::string& bytes, std::size_t at, std::size_t count) {
  std::uint32_t value = 0;
  for (std::size_t i = count; i-- > 0;) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

// The pointer size of the program in `path`: an ELF file's class, or a PE file's machine.
std::size_t BitsOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string head((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Byte 4 of an ELF header is its class: 1 means 32-bit, 2 means 64-bit; other values fall
  // through to Fail.
  if (head.size() > 4 && head.compare(0, 4, "\x7f" "ELF") == 0) {
    if (head[4] == 1) return 32;
    if (head[4] == 2) return 64;
  } else if (head.size() > 0x40 && head.compare(0, 2, "MZ") == 0) {
    // The word at 0x3c is the offset of the "PE\0\0" signature, and the 2-byte machine field
    // follows at offset 4, hence the pe + 6 bound.
    const std::size_t pe = Le(head, 0x3c, 4);
    if (pe + 6 <= head.size() && head.compare(pe, 4, std::string("PE\0\0", 4)) == 0) {
      const std::uint32_t machine = Le(head, pe + 4, 2);
      if (machine == 0x14c) return 32;   // i386
      if (machine == 0x8664) return 64;  // x86-64
    }
  }
  Fail(path + " is neither a 32-bit nor a 64-bit ELF or PE program");
}

TestedPrograms Described(const char* file) {
  std::ifstream in(file);
  if (!in) Fail(std::string("cannot read ") + file);
  TestedPrograms tested;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos) Fail("not a key=value line: " + line);
    const std::string key = line.substr(0, equals);
    // Only the first '=' splits, so a value may itself hold '='.
    const std::string value = line.substr(equals + 1);
    if (key == "monolook") {
      tested.monolook = value;
    } else if (key == "monosketch") {
      tested.monosketch = value;
    } else if (key == "monolook-drawing-fails") {
      tested.monolookDrawingFails = value;
    } else if (key == "monosketch-drawing-fails") {
      tested.monosketchDrawingFails = value;
    } else if (key == "unavailable") {
      // The programs could not be had (a Debian system that could not install them for want
      // of a package its archive did not serve): the release's tests skip them.
      Fail("unavailable: " + value);
    } else if (key == "launcher") {
      // Each launcher line adds one word, kept in file order.
      tested.launcher.push_back(value);
    } else if (key == "system" && (value == "windows" || value == "linux")) {
      tested.windows = value == "windows";
    } else if (key == "link" && (value == "static" || value == "dynamic")) {
      tested.isStatic = value == "static";
    } else {
      Fail("no such setting: " + line);
    }
  }
  // The drawing-fails keys may be absent, leaving those paths empty.
  if (tested.monolook.empty() || tested.monosketch.empty()) Fail(std::string(file) + " names no monolook or monosketch");
  // Only this path measures bits; Built keeps the default sizeof(void*) * 8.
  tested.bits = BitsOf(tested.monolook);
  return tested;
}

}  // namespace

const TestedPrograms& Tested() {
  // A function-local static, so the file is read and checked once, on the first call.
  static const TestedPrograms tested = [] {
    const char* file = std::getenv("MONO_TESTED_PROGRAMS");
    return file != nullptr && *file != '\0' ? Described(file) : Built();
  }();
  return tested;
}
