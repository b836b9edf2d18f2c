// Runs the built programs in a folder of their own and collects what they print.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "bmp_fixture.h"

// A fresh folder below the system's temporary folder, removed with all it holds.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  void Write(const std::string& name, const Bytes& bytes) const;

 private:
  std::filesystem::path path_;
};

struct RunResult {
  std::string out;      // standard output and standard error, as printed (a Windows program's CR LF as "\n")
  int status = -1;      // exit status 0..255, or -1 when it did not exit normally
  bool timedOut = false;
};

using Environment = std::vector<std::pair<std::string, std::string>>;

// A user and group to run a program as; only a process run by root can change to them.
struct Identity {
  uid_t user = 0;
  gid_t group = 0;
};

// The unprivileged user and group most systems have ("nobody", "nogroup").
inline constexpr Identity kNobody{65534, 65534};

// A program and its arguments.
using Command = std::vector<std::string>;

// Where a program's standard input, output and error lead.
enum class Streams {
  // Input a pipe the test writes; output and error one pipe the test reads.
  Pipes,
  // All three a pseudo-terminal the test opens, the program's controlling terminal, in
  // raw mode: output arrives byte for byte as written, and input is not echoed.
  Terminal,
  // Input and error that terminal; output a pipe the test reads.
  TerminalThenPipe,
  // Input and error that terminal; output a file of the test's, read back as it grows.
  TerminalThenFile,
};

// One run of a program whose standard input is a pipe or a terminal the test holds.
class Program {
 public:
  // With `as`, the program runs as that user and group, with no supplementary groups
  // (a program that cannot be made to is ended with status 126 before it starts).
  // With `stackBytes`, the program's stack is limited to that many bytes (RLIMIT_STACK).
  Program(const std::string& executable, const std::filesystem::path& folder, const Environment& env = {},
          const Identity* as = nullptr)
      : Program(Command{executable}, folder, env, as) {}
  Program(const Command& command, const std::filesystem::path& folder, const Environment& env = {},
          const Identity* as = nullptr, std::size_t stackBytes = 0);
  // A run whose streams lead as `streams` says. On a terminal, Send types on it, and
  // CloseInput hangs it up: the program, which ignores the hangup signal, reads the end of
  // its input, and whatever it writes to the terminal afterwards is lost.
  Program(const Command& command, const std::filesystem::path& folder, Streams streams,
          const Environment& env = {});
  ~Program();
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  void Send(const std::string& text);
  void CloseInput();
  // Collects output for `milliseconds`; true if the program is still running afterwards.
  bool RunningAfter(int milliseconds);
  // Collects output until the program ends, standard input left open; false if it is
  // still running after `seconds`.
  bool EndsWithin(int seconds) { return !RunningAfter(seconds * 1000); }
  // Collects output until it ends with `text` (at most `seconds`); true if it does and
  // the program is still running a moment (200 ms) after it: it waits for its input.
  bool WaitsAfter(const std::string& text, int seconds);
  // Collects output until `bytes` of it have come, the program ends, or `seconds` pass;
  // returns all output so far.
  const std::string& OutputOnceItHolds(std::size_t bytes, int seconds);
  // Closes standard input and waits for the end, at most `seconds`; kills the program then.
  RunResult Finish(int seconds = 60);
  // The program's process id (in a cross build, that of the emulator running it).
  pid_t Pid() const { return pid_; }
  // What reached the terminal while output went to a pipe or a file (TerminalThenPipe,
  // TerminalThenFile): the program's standard error, and anything its launcher wrote there.
  const std::string& Screen() const { return screen_; }

 private:
  void Start(const Command& command, const std::filesystem::path& folder, const Environment& env,
             const Identity* as, std::size_t stackBytes, Streams streams);
  bool Pump(int milliseconds);  // true once the program has ended
  void ReadFileOutput();        // adds what the output file gained to out_
  void ReadScreen();            // adds to screen_ what the terminal holds now, without waiting
  void Append(const char* bytes, std::size_t count);  // adds what the program printed to out_
  void AppendText(const char* bytes, std::size_t count);  // adds text to out_, a Windows program's CR LF as "\n"
  void OutputEnded();           // output_ has ended: closes it
  pid_t pid_ = -1;
  int input_ = -1;     // what Send writes to: a pipe, or the terminal's master side
  int output_ = -1;    // what output is read from: a pipe, the terminal or the output file
  int screenIn_ = -1;  // the terminal, when output goes elsewhere
  bool outputIsFile_ = false;
  bool consoleDrawn_ = false;  // output is what wine's console drew on the terminal, kept whole in drawn_
  std::string drawn_;
  std::string screen_;
  bool ended_ = false;
  int status_ = -1;
  std::string out_;
  bool pendingCr_ = false;  // a Windows program's CR, kept until what follows it comes
};

// Runs `executable` in `folder` with `input` on standard input (then end of input).
RunResult RunProgram(const std::string& executable, const std::filesystem::path& folder,
              const std::string& input = "", const Environment& env = {});

// Splits output into lines without their "\n"; a last unterminated line is kept.
std::vector<std::string> Lines(const std::string& text);
