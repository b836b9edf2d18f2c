#include "program_runner.h"

#include "tested_programs.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace {

// The command as this system runs it. A program that cannot run here by itself is
// started through the launcher of the programs under test (tested_programs.h): the
// emulator of a cross build (qemu-user), or wine for the Windows programs. A library to
// preload is the target's, for the program alone: qemu's -E hands it on, where this
// system's loader would try to preload it into qemu itself (and say so on standard error).
bool Launched() { return !Tested().launcher.empty(); }
Command Runnable(const Command& command, const Environment& env) {
  if (!Launched()) return command;
  Command words = Tested().launcher;
  for (const auto& [name, value] : env) {
    if (name == "LD_PRELOAD") words.insert(words.end(), {"-E", "LD_PRELOAD=" + value});
  }
  words.insert(words.end(), command.begin(), command.end());
  return words;
}

// Windows programs end their text lines with CR LF. What they print is kept with each
// CR LF as "\n", so that it compares with what the same run of a POSIX program prints;
// a line feed without its CR stays visible (kBareLineFeed), so it shows as a difference.
bool CrLfLines() { return Tested().windows; }
constexpr const char* kBareLineFeed = "[LF without CR]\n";

// What wine's console shows of what it wrote to a terminal. It hides the cursor while it
// draws each character (ESC [?25l, then ESC [?25h), and draws a blank by erasing to the
// end of the line and stepping right over the erased cell (ESC [K ESC [nC): each step
// over an erased cell shows a blank. Any other sequence is kept as it came, so that it
// shows as a difference; one cut off at the end waits for the rest.
std::string ConsoleText(const std::string& drawn) {
  std::string shown;
  std::size_t i = 0;
  while (i < drawn.size()) {
    if (drawn[i] != '\x1b') {
      shown += drawn[i++];
      continue;
    }
    std::size_t end = i + 1;
    if (end < drawn.size() && drawn[end] == '[') {
      ++end;
      while (end < drawn.size() && (std::isdigit(static_cast<unsigned char>(drawn[end])) || drawn[end] == '?')) ++end;
    }
    if (end >= drawn.size()) break;  // cut off: the rest comes with the next read
    const std::string sequence = drawn.substr(i, end + 1 - i);
    if (sequence == "\x1b[?25l" || sequence == "\x1b[?25h" || sequence == "\x1b[K") {
      // the cursor hidden or shown, the line's end erased: nothing drawn
    } else if (sequence.size() > 3 && sequence[1] == '[' && sequence.back() == 'C' &&
               std::isdigit(static_cast<unsigned char>(sequence[2]))) {
      shown.append(std::stoul(sequence.substr(2, sequence.size() - 3)), ' ');
    } else {
      shown += sequence;
    }
    i = end + 1;
  }
  return shown;
}

}  // namespace

TempFolder::TempFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "monotest-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

void TempFolder::Write(const std::string& name, const Bytes& bytes) const {
  std::ofstream file(path_ / name, std::ios::binary);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Program::Program(const Command& command, const std::filesystem::path& folder, const Environment& env,
                 const Identity* as, std::size_t stackBytes) {
  Start(command, folder, env, as, stackBytes, Streams::Pipes);
}

Program::Program(const Command& command, const std::filesystem::path& folder, Streams streams, const Environment& env) {
  Start(command, folder, env, nullptr, 0, streams);
}

namespace {

// A pseudo-terminal: the master side the test holds, and the slave side, in raw mode, for
// the program. Both -1 when one cannot be opened.
struct Terminal {
  int master = -1;
  int slave = -1;
};

Terminal OpenTerminal() {
  Terminal terminal;
  terminal.master = posix_openpt(O_RDWR | O_NOCTTY);
  if (terminal.master < 0) return terminal;
  const char* name = nullptr;
  if (grantpt(terminal.master) == 0 && unlockpt(terminal.master) == 0) name = ptsname(terminal.master);
  if (name != nullptr) terminal.slave = open(name, O_RDWR | O_NOCTTY);
  termios mode{};
  if (terminal.slave < 0 || tcgetattr(terminal.slave, &mode) != 0) {
    close(terminal.master);
    if (terminal.slave >= 0) close(terminal.slave);
    return Terminal{};
  }
  // Raw before the program starts, so nothing typed early is echoed or held as a line.
  cfmakeraw(&mode);
  (void)tcsetattr(terminal.slave, TCSANOW, &mode);
  return terminal;
}

// A file for the program's output, opened for writing (the program's) and for reading
// (the test's, with an offset of its own). It has no name: it goes when both close.
std::pair<int, int> OpenOutputFile() {
  std::string pattern = (std::filesystem::temp_directory_path() / "monoout-XXXXXX").string();
  const int writing = mkstemp(pattern.data());
  if (writing < 0) return {-1, -1};
  const int reading = open(pattern.c_str(), O_RDONLY);
  (void)unlink(pattern.c_str());
  if (reading < 0) {
    close(writing);
    return {-1, -1};
  }
  return {writing, reading};
}

}  // namespace

void Program::Start(const Command& command, const std::filesystem::path& folder, const Environment& env,
                    const Identity* as, std::size_t stackBytes, Streams streams) {
  Command words = Runnable(command, env);  // execv takes its arguments as char*
  std::vector<char*> argv(words.size() + 1, nullptr);
  std::transform(words.begin(), words.end(), argv.begin(), [](std::string& word) { return word.data(); });
  int in[2] = {-1, -1};
  int out[2] = {-1, -1};  // the program's output: [1] its end, [0] the test's
  Terminal terminal;
  if (streams == Streams::Pipes) {
    if (pipe(in) != 0 || pipe(out) != 0) throw std::runtime_error("pipe failed");
  } else {
    terminal = OpenTerminal();
    if (terminal.master < 0) throw std::runtime_error("cannot open a pseudo-terminal");
    if (streams == Streams::TerminalThenPipe && pipe(out) != 0) throw std::runtime_error("pipe failed");
    if (streams == Streams::TerminalThenFile) {
      const auto [writing, reading] = OpenOutputFile();
      if (writing < 0) throw std::runtime_error("cannot make the output file");
      out[1] = writing;
      out[0] = reading;
    }
  }
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    if (streams == Streams::Pipes) {
      dup2(in[0], STDIN_FILENO);
      dup2(out[1], STDOUT_FILENO);
      dup2(out[1], STDERR_FILENO);
    } else {
      // A session of its own whose controlling terminal is the test's: the program's
      // terminal is that one, and no other. Closing the master side hangs it up, which
      // is the end of its input, not a signal that ends it.
      if (setsid() < 0 || ioctl(terminal.slave, TIOCSCTTY, 0) != 0) _exit(124);
      (void)signal(SIGHUP, SIG_IGN);
      dup2(terminal.slave, STDIN_FILENO);
      dup2(streams == Streams::Terminal ? terminal.slave : out[1], STDOUT_FILENO);
      dup2(terminal.slave, STDERR_FILENO);
    }
    for (const int fd : {in[0], in[1], out[0], out[1], terminal.master, terminal.slave}) {
      if (fd > STDERR_FILENO) close(fd);
    }
    if (as != nullptr && (setgroups(0, nullptr) != 0 || setgid(as->group) != 0 || setuid(as->user) != 0)) _exit(126);
    if (chdir(folder.c_str()) != 0) _exit(127);
    if (stackBytes != 0) {
      rlimit stack{};
      if (getrlimit(RLIMIT_STACK, &stack) != 0) _exit(125);
      stack.rlim_cur = stackBytes;
      if (setrlimit(RLIMIT_STACK, &stack) != 0) _exit(125);
    }
    for (const auto& [name, value] : env) {
      if (!Launched() || name != "LD_PRELOAD") setenv(name.c_str(), value.c_str(), 1);
    }
    execv(argv[0], argv.data());
    _exit(127);
  }
  for (const int fd : {in[0], out[1], terminal.slave}) {
    if (fd >= 0) close(fd);
  }
  (void)signal(SIGPIPE, SIG_IGN);  // a program that ends early must not take the test with it
  if (streams == Streams::Pipes) {
    input_ = in[1];
    output_ = out[0];
    return;
  }
  input_ = terminal.master;
  if (streams == Streams::Terminal) {
    output_ = terminal.master;
    consoleDrawn_ = CrLfLines();  // a Windows program's console, which wine draws on the terminal
  } else {
    output_ = out[0];
    screenIn_ = terminal.master;
    outputIsFile_ = streams == Streams::TerminalThenFile;
  }
}

Program::~Program() {
  if (!ended_ && pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  CloseInput();
  if (output_ >= 0) close(output_);
}

void Program::Send(const std::string& text) {
  std::size_t done = 0;
  while (input_ >= 0 && done < text.size()) {
    const ssize_t n = write(input_, text.data() + done, text.size() - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
}

void Program::CloseInput() {
  if (input_ < 0) return;
  if (input_ == output_ || input_ == screenIn_) {
    // The terminal: what it holds is read first, as hanging it up throws that away.
    char chunk[65536];
    pollfd p{input_, POLLIN, 0};
    while (poll(&p, 1, 0) > 0) {
      const ssize_t n = read(input_, chunk, sizeof chunk);
      if (n <= 0) break;
      if (input_ == output_) {
        Append(chunk, static_cast<std::size_t>(n));
      } else {
        screen_.append(chunk, static_cast<std::size_t>(n));
      }
    }
    if (input_ == output_) OutputEnded();
    screenIn_ = -1;
  }
  close(input_);
  input_ = -1;
}

void Program::OutputEnded() {
  if (output_ >= 0 && output_ != input_) close(output_);
  output_ = -1;
  if (pendingCr_) out_ += '\r';
  pendingCr_ = false;
}

void Program::ReadFileOutput() {
  char chunk[65536];
  ssize_t n = 0;
  while (output_ >= 0 && (n = read(output_, chunk, sizeof chunk)) > 0) Append(chunk, static_cast<std::size_t>(n));
}

bool Program::Pump(int milliseconds) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  char chunk[65536];
  for (;;) {
    if (outputIsFile_ && output_ >= 0) {
      // A file does not end when the program does: the program's end is its end.
      ReadFileOutput();
      int raw = 0;
      if (waitpid(pid_, &raw, WNOHANG) == pid_) {
        ended_ = true;
        status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        ReadFileOutput();
        OutputEnded();
        break;
      }
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    const bool outputToPoll = output_ >= 0 && !outputIsFile_;
    if (!outputToPoll && !(outputIsFile_ && output_ >= 0)) break;  // output has ended
    pollfd p[2]{};
    nfds_t count = 0;
    if (outputToPoll) p[count++] = pollfd{output_, POLLIN, 0};
    if (screenIn_ >= 0) p[count++] = pollfd{screenIn_, POLLIN, 0};
    // A file is read again every 10 ms; a pipe or a terminal says when it has more.
    const std::chrono::milliseconds wait = outputToPoll ? left : std::min(left, std::chrono::milliseconds(10));
    const int ready = poll(p, count, static_cast<int>(wait.count()));
    if (ready < 0 || (ready == 0 && outputToPoll)) break;
    bool outputEnded = false;
    for (nfds_t i = 0; i < count; ++i) {
      if (p[i].revents == 0) continue;
      const ssize_t n = read(p[i].fd, chunk, sizeof chunk);
      if (p[i].fd == screenIn_) {
        if (n > 0) {
          screen_.append(chunk, static_cast<std::size_t>(n));
        } else {
          screenIn_ = -1;  // the program and all it started have let go of the terminal
        }
      } else if (n > 0) {
        Append(chunk, static_cast<std::size_t>(n));
      } else {
        OutputEnded();
        outputEnded = true;
      }
    }
    if (outputEnded) break;
  }
  if (!ended_) {
    if (output_ < 0) {
      // Output is closed: the program has ended or is about to.
      int raw = 0;
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
      while (waitpid(pid_, &raw, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      ended_ = true;
      status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    } else {
      int raw = 0;
      if (waitpid(pid_, &raw, WNOHANG) == pid_) {
        ended_ = true;
        status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
      }
    }
  }
  return ended_;
}

void Program::Append(const char* bytes, std::size_t count) {
  if (!consoleDrawn_) {
    AppendText(bytes, count);
    return;
  }
  // A sequence may be split between two reads: the whole is read again each time.
  drawn_.append(bytes, count);
  out_.clear();
  pendingCr_ = false;
  const std::string shown = ConsoleText(drawn_);
  AppendText(shown.data(), shown.size());
}

void Program::AppendText(const char* bytes, std::size_t count) {
  if (!CrLfLines()) {
    out_.append(bytes, count);
    return;
  }
  for (std::size_t i = 0; i < count; ++i) {
    const char c = bytes[i];
    if (pendingCr_) {
      pendingCr_ = false;
      if (c == '\n') {
        out_ += '\n';
        continue;
      }
      out_ += '\r';
    }
    if (c == '\r') {
      pendingCr_ = true;
    } else if (c == '\n') {
      out_ += kBareLineFeed;
    } else {
      out_ += c;
    }
  }
}

bool Program::RunningAfter(int milliseconds) { return !Pump(milliseconds); }

const std::string& Program::OutputOnceItHolds(std::size_t bytes, int seconds) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (out_.size() < bytes && !Pump(10) && std::chrono::steady_clock::now() < until) {
  }
  return out_;
}

bool Program::WaitsAfter(const std::string& text, int seconds) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!out_.ends_with(text) && !Pump(10) && std::chrono::steady_clock::now() < until) {
  }
  return out_.ends_with(text) && RunningAfter(200);
}

RunResult Program::Finish(int seconds) {
  CloseInput();
  RunResult result;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!Pump(100)) {
    if (std::chrono::steady_clock::now() > until) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      ended_ = true;
      result.timedOut = true;
      break;
    }
  }
  // Whatever the program started may still hold its output; that is read until the same deadline.
  while (output_ >= 0 && !result.timedOut && std::chrono::steady_clock::now() < until) Pump(100);
  result.out = out_;
  result.status = status_;
  return result;
}

RunResult RunProgram(const std::string& executable, const std::filesystem::path& folder, const std::string& input,
              const Environment& env) {
  Program program(executable, folder, env);
  program.Send(input);
  return program.Finish();
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}
