// How both programs open the picture, end to end: a FIFO whose writer waits in its own
// open is left alone, a picture under another process's write lease is drawn once that
// process lets it go, however long it takes, a picture put aside between the programs'
// look at it and their open is not read, a picture reached through symbolic links is
// drawn, and a picture whose reading fails is given up with the open message and closed.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "bmp_fixture.h"
#include "inspection.h"
#include "program_runner.h"
#include "programs.h"
#include "reference_reading.h"

namespace {

// A run that takes longer than this has hung: the programs need milliseconds.
constexpr int kTimeoutSeconds = 30;

const std::string& CannotOpen(Which which) {
  return which == Which::Sketch ? sketch_text::kCannotOpen : look_text::kCannotOpen;
}

// What a successful run prints for the sample, from the reference reading of its bytes.
std::string SampleDrawn(Which which) {
  return which == Which::Sketch ? reference::Drawing(Sample(), "@") : inspection::Inspection(Sample());
}

// A process that writes `bytes` into the FIFO at `fifo`. It waits in its open until a
// reader comes, and the moment that open returns it says so through a pipe. It ends with
// 0 once every byte is written; SIGPIPE ends it if its reader goes away first.
class WaitingWriter {
 public:
  WaitingWriter(const std::filesystem::path& fifo, const Bytes& bytes) {
    int told[2];
    if (pipe(told) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      (void)close(told[0]);
      const int fd = open(fifo.c_str(), O_WRONLY);  // waits for a reader
      if (fd < 0 || write(told[1], "o", 1) != 1) _exit(2);
      std::size_t done = 0;
      while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) _exit(1);
        done += static_cast<std::size_t>(n);
      }
      _exit(0);
    }
    (void)close(told[1]);
    told_ = told[0];
  }
  ~WaitingWriter() {
    if (pid_ > 0 && !reaped_) {
      (void)kill(pid_, SIGKILL);
      (void)waitpid(pid_, nullptr, 0);
    }
    if (told_ >= 0) (void)close(told_);
  }
  WaitingWriter(const WaitingWriter&) = delete;
  WaitingWriter& operator=(const WaitingWriter&) = delete;

  bool Started() const { return pid_ > 0 && told_ >= 0; }
  // True if its open has returned, or does within `milliseconds`.
  bool Opened(int milliseconds) const {
    pollfd ready{told_, POLLIN, 0};
    return poll(&ready, 1, milliseconds) > 0;
  }
  // Its exit status once it ends (at most `seconds` later), or -1 if it did not exit.
  int Status(int seconds) {
    for (int waited = 0; waited < seconds * 100; ++waited) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        reaped_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      const timespec pause{0, 10000000};  // 10 ms
      (void)nanosleep(&pause, nullptr);
    }
    return -1;
  }

 private:
  pid_t pid_ = -1;
  int told_ = -1;
  bool reaped_ = false;
};

// Everything a FIFO holds until its writers close it; reading stops after `seconds`
// without a byte. The open does not wait: with no writer, nothing is read.
Bytes ReadWholeFifo(const std::filesystem::path& fifo, int seconds) {
  Bytes got;
  const int fd = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  if (fd < 0) return got;
  unsigned char chunk[4096];
  pollfd ready{fd, POLLIN, 0};
  while (poll(&ready, 1, seconds * 1000) > 0) {
    const ssize_t n = read(fd, chunk, sizeof chunk);
    if (n <= 0 && !(n < 0 && errno == EAGAIN)) break;
    if (n > 0) got.insert(got.end(), chunk, chunk + n);
  }
  (void)close(fd);
  return got;
}

class OpeningThePicture : public testing::TestWithParam<Which> {};

// A FIFO in the picture's place whose writer is waiting for a reader: the program gives
// the open message without opening it, so the writer goes on waiting, and a real reader
// that comes later gets every byte it writes.
// Catches an open without the look with stat before it: the open releases the writer.
TEST_P(OpeningThePicture, FifoWriterGoesOnWaiting) {
  SKIP_FOR_WINDOWS_PROGRAMS("no Windows folder holds a FIFO");
  const Which which = GetParam();
  TempFolder folder;
  const std::filesystem::path fifo = folder.Path() / kImage;
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
  WaitingWriter writer(fifo, Sample());
  ASSERT_TRUE(writer.Started());
  ASSERT_FALSE(writer.Opened(200)) << "the writer's open returned before any reader came";

  Program program(Executable(which), folder.Path());
  const RunResult r = program.Finish(kTimeoutSeconds);
  EXPECT_EQ(r.out, CannotOpen(which));
  EXPECT_EQ(r.status, 255);
  EXPECT_FALSE(writer.Opened(500)) << "the program opened the FIFO: its writer was released";

  EXPECT_EQ(ReadWholeFifo(fifo, 10), Sample()) << "a reader after the program did not get every byte";
  EXPECT_EQ(writer.Status(10), 0) << "the writer did not write every byte";
}

// Ignores SIGIO while it lives: the kernel sends it to a lease holder when an open breaks
// its lease, and by default it would end the test.
class SigioIgnored {
 public:
  SigioIgnored() : old_(signal(SIGIO, SIG_IGN)) {}
  ~SigioIgnored() { (void)signal(SIGIO, old_); }
  SigioIgnored(const SigioIgnored&) = delete;
  SigioIgnored& operator=(const SigioIgnored&) = delete;

 private:
  sighandler_t old_;
};

// A file descriptor, closed when it goes out of scope.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) (void)close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int Get() const { return fd_; }

 private:
  int fd_;
};

// How long the test holds the lease once the program has asked for it back.
struct LeaseCase {
  std::string name;
  int holdMilliseconds = 0;
};

void PrintTo(const LeaseCase& c, std::ostream* out) { *out << c.name; }

// How long the kernel lets a lease holder keep a file after an open asked for it back
// (/proc/sys/fs/lease-break-time, in seconds), or -1 when it cannot be read.
long LeaseBreakSeconds() {
  std::ifstream setting("/proc/sys/fs/lease-break-time");
  long seconds = -1;
  if (!(setting >> seconds)) return -1;
  return seconds;
}

class LeasedPicture : public testing::TestWithParam<std::tuple<LeaseCase, Which>> {};

// A picture under a write lease that the test holds, as a file server holds one on a
// file it has handed out. The program's open asks for the lease to be broken; while the
// test still holds it the program waits, and once the test lets it go the program draws
// the picture, as cat would read it. A file server's client can take seconds to give a
// lease back: the program must wait that long, and not give up on the picture.
// Catches an open that gives up on a leased file (EWOULDBLOCK) instead of trying again,
// and a wait for the lease cut short (the holder that keeps it 1.6 s).
TEST_P(LeasedPicture, IsDrawnOnceLetGo) {
  SKIP_FOR_WINDOWS_PROGRAMS("wine's open of a leased file fails at once, where a Windows file server breaks its lock");
  const auto& [lease, which] = GetParam();
  const long breakSeconds = LeaseBreakSeconds();
  if (breakSeconds >= 0 && breakSeconds * 1000 < lease.holdMilliseconds + 500) {
    GTEST_SKIP() << "/proc/sys/fs/lease-break-time is " << breakSeconds << " s: the kernel would take the lease "
                 << "away before the test lets it go after " << lease.holdMilliseconds << " ms";
  }
  TempFolder folder;
  folder.Write(kImage, Sample());
  const SigioIgnored sigio;
  const Descriptor held(open((folder.Path() / kImage).c_str(), O_RDONLY | O_CLOEXEC));
  ASSERT_GE(held.Get(), 0) << std::strerror(errno);
  ASSERT_EQ(fcntl(held.Get(), F_SETLEASE, F_WRLCK), 0) << "cannot take a write lease: " << std::strerror(errno);

  Program program(Executable(which), folder.Path());
  program.CloseInput();
  bool broken = false;
  for (int waited = 0; waited < kTimeoutSeconds * 100 && !broken; ++waited) {
    broken = fcntl(held.Get(), F_GETLEASE) != F_WRLCK;  // the kernel asks for it back
    if (!broken && !program.RunningAfter(10)) break;
  }
  EXPECT_TRUE(broken) << "the program did not ask for the lease to be broken";
  EXPECT_TRUE(program.RunningAfter(lease.holdMilliseconds))
      << "the program ended while the lease was still held (the test lets go after " << lease.holdMilliseconds
      << " ms)";
  EXPECT_EQ(fcntl(held.Get(), F_SETLEASE, F_UNLCK), 0) << std::strerror(errno);

  const RunResult r = program.Finish(kTimeoutSeconds);
  EXPECT_EQ(which == Which::Look ? inspection::Masked(r.out) : r.out, SampleDrawn(which));
  EXPECT_EQ(r.status, 0);
}

// A holder that lets go at once, and one that keeps the lease for more than a second
// and a half, as a slow file server's client does.
INSTANTIATE_TEST_SUITE_P(
    Programs, LeasedPicture,
    testing::Combine(testing::Values(LeaseCase{"held_300ms", 300}, LeaseCase{"held_1600ms", 1600}),
                     testing::Values(Which::Sketch, Which::Look)),
    [](const testing::TestParamInfo<std::tuple<LeaseCase, Which>>& info) {
      return std::get<0>(info.param).name + "_" + ProgramName(std::get<1>(info.param));
    });

// What the descriptors of process `pid` name: the targets of the links in
// /proc/<pid>/fd. Empty when that folder cannot be read.
std::vector<std::filesystem::path> OpenFiles(pid_t pid) {
  std::vector<std::filesystem::path> named;
  std::error_code error;
  const std::filesystem::path folder = std::filesystem::path("/proc") / std::to_string(pid) / "fd";
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    const std::filesystem::path target = std::filesystem::read_symlink(entry.path(), error);
    if (!error) named.push_back(target);
  }
  return named;
}

// A picture whose reading fails with EIO, as on a failing disk or a network file system
// (the preloaded shim makes every read of it fail): it cannot be checked, so the program
// gives the open message. monolook closes the picture before it waits for its key: a
// file left open while the message stands on the console would keep a failing network
// file system's file busy for as long as the user takes to answer.
TEST_P(OpeningThePicture, ReadErrorGivesTheOpenMessage) {
  SKIP_UNLESS_PRELOADABLE();
  const Which which = GetParam();
  if (which == Which::Look && OpenFiles(getpid()).empty()) {
    GTEST_SKIP() << "/proc/self/fd cannot be read here: what monolook holds open cannot be seen";
  }
  TempFolder folder;
  folder.Write(kImage, Sample());
  const std::filesystem::path picture = std::filesystem::canonical(folder.Path() / kImage);
  // On the terminal, where monolook waits for its key.
  Program program({Executable(which)}, folder.Path(), Streams::Terminal, WithShim("MONO_FAIL_PICTURE_READ", "1"));
  if (which == Which::Look) {
    EXPECT_TRUE(program.WaitsAfter(look_text::kCannotOpen, kTimeoutSeconds)) << "no wait after the open message";
    const std::vector<std::filesystem::path> open = OpenFiles(program.Pid());
    EXPECT_FALSE(open.empty()) << "/proc/" << program.Pid() << "/fd lists no descriptor: cannot tell what is open";
    for (const std::filesystem::path& file : open) {
      EXPECT_NE(file, picture) << "the picture is still open while monolook waits for its key";
    }
    program.Send("\r");
  }
  // It ends before the terminal is hung up, which would lose what it has yet to write.
  EXPECT_TRUE(program.EndsWithin(kTimeoutSeconds)) << "still running" << (which == Which::Look ? " after Enter" : "");
  const RunResult r = program.Finish(kTimeoutSeconds);
  EXPECT_EQ(r.out, CannotOpen(which));
  EXPECT_EQ(r.status, 255);
}

INSTANTIATE_TEST_SUITE_P(Programs, OpeningThePicture, testing::Values(Which::Sketch, Which::Look),
                         [](const testing::TestParamInfo<Which>& info) { return ProgramName(info.param); });

// The picture is a regular file when the program looks at it, and something else by the
// time it opens it: the preloaded shim puts a FIFO without a writer (an open that waited
// would wait for ever) or a link to /dev/null (which reads as an empty file) in its place
// at the program's open. Either way the program must end at once with the open message.
struct SwapCase {
  std::string kind;  // MONO_SWAP_ON_OPEN's value, and the case's name
};

class SwappedAfterTheLook : public testing::TestWithParam<std::tuple<SwapCase, Which>> {};

// Catches an open that skips the look with fstat after it (/dev/null is read as an empty
// file), and a blocking open (the FIFO swap hangs until the runner's timeout).
TEST_P(SwappedAfterTheLook, IsNotRead) {
  SKIP_UNLESS_PRELOADABLE();
  const auto& [swap, which] = GetParam();
  TempFolder folder;
  folder.Write(kImage, Sample());
  Program program(Executable(which), folder.Path(), WithShim("MONO_SWAP_ON_OPEN", swap.kind.c_str()));
  const bool ended = program.EndsWithin(5);
  const RunResult r = program.Finish(kTimeoutSeconds);
  EXPECT_TRUE(ended) << "still running after 5 seconds: it waits on the " << swap.kind;
  EXPECT_EQ(r.out, CannotOpen(which));
  EXPECT_EQ(r.status, 255);
  struct stat now {};
  EXPECT_EQ(lstat((folder.Path() / kImage).c_str(), &now), 0);
  EXPECT_FALSE(S_ISREG(now.st_mode)) << "the shim did not put the " << swap.kind << " in the picture's place";
}

void PrintTo(const SwapCase& c, std::ostream* out) { *out << c.kind; }

INSTANTIATE_TEST_SUITE_P(
    Programs, SwappedAfterTheLook,
    testing::Combine(testing::Values(SwapCase{"fifo"}, SwapCase{"dev_null"}), testing::Values(Which::Sketch, Which::Look)),
    [](const testing::TestParamInfo<std::tuple<SwapCase, Which>>& info) {
      return std::get<0>(info.param).kind + "_" + ProgramName(std::get<1>(info.param));
    });

// A picture reached through symbolic links, the way a user shows a picture of their own
// under the programs' fixed name: `ln -s ~/pictures/logo.bmp intelww4.bmp`. The programs
// follow the links and draw the picture they lead to; a link whose target is missing is
// a file that cannot be opened.
struct LinkCase {
  std::string name;
  // Each link and what it points to, made in this order. A target that starts with "/"
  // is that path below the case's folder, made absolute, as ~/pictures/... is.
  std::vector<std::pair<std::string, std::string>> links;
  bool drawn = false;  // the picture is drawn; otherwise the open message
};

void PrintTo(const LinkCase& c, std::ostream* out) { *out << c.name; }

class ReachedThroughLinks : public testing::TestWithParam<std::tuple<LinkCase, Which>> {};

TEST_P(ReachedThroughLinks, IsOpenedAsItsTarget) {
  const LinkCase& chain = std::get<0>(GetParam());
  const Which which = std::get<1>(GetParam());
  TempFolder folder;
  std::filesystem::create_directory(folder.Path() / "pictures");
  folder.Write("pictures/logo.bmp", Sample());
  for (const auto& [name, target] : chain.links) {
    const std::filesystem::path to =
        target.starts_with('/') ? folder.Path() / target.substr(1) : std::filesystem::path(target);
    std::error_code error;
    std::filesystem::create_symlink(to, folder.Path() / name, error);
    ASSERT_FALSE(error) << "cannot link " << name << " to " << to << ": " << error.message();
  }

  Program program(Executable(which), folder.Path());
  const RunResult r = program.Finish(kTimeoutSeconds);
  if (chain.drawn) {
    EXPECT_EQ(which == Which::Look ? inspection::Masked(r.out) : r.out, SampleDrawn(which));
    EXPECT_EQ(r.status, 0);
  } else {
    EXPECT_EQ(r.out, CannotOpen(which));
    EXPECT_EQ(r.status, 255);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Programs, ReachedThroughLinks,
    testing::Combine(
        testing::Values(
            LinkCase{"absolute_link", {{kImage, "/pictures/logo.bmp"}}, true},
            LinkCase{"relative_link", {{kImage, "pictures/logo.bmp"}}, true},
            LinkCase{"link_to_a_link", {{"current.bmp", "/pictures/logo.bmp"}, {kImage, "current.bmp"}}, true},
            LinkCase{"link_to_a_missing_file", {{kImage, "/pictures/gone.bmp"}}, false}),
        testing::Values(Which::Sketch, Which::Look)),
    [](const testing::TestParamInfo<std::tuple<LinkCase, Which>>& info) {
      return std::get<0>(info.param).name + "_" + ProgramName(std::get<1>(info.param));
    });

}  // namespace
