// The end of a process that holds a working copy: every signal that ends a process and can be
// caught deletes the copy and still ends the process by that signal, a signal the process
// ignores stays ignored, and no core file is ever written of the process once it says so.

#include "posix/abnormal_end.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/test_helpers.h"

namespace zarqenta {
namespace {

using testing_support::FileExists;
using testing_support::TempFolder;
using testing_support::WriteFile;

// How the signal reaches the child.
enum class Cause {
  kSent,    // by another process, kill()
  kRaised,  // by the child itself, raise()
  kAbort,   // abort(), as a failed assertion or std::terminate
  kFault,   // a read of a page that may not be read
  kPipe,    // a write to a pipe nobody reads any longer
};

struct SignalCase {
  const char* what;
  int signal;
  Cause cause;
};

// The parent waits for this byte before it sends the signal: the child has set up by then.
constexpr char kReady = 'r';

[[noreturn]] void ChildEnds(const SignalCase& c, int ready) {
  switch (c.cause) {
    case Cause::kSent:
      (void)!::write(ready, &kReady, 1);
      for (;;) ::pause();
    case Cause::kRaised:
      ::raise(c.signal);
      break;
    case Cause::kAbort:
      std::abort();
    case Cause::kFault: {
      void* page = ::mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
      if (page == MAP_FAILED) break;
      (void)*static_cast<volatile int*>(page);
      break;
    }
    case Cause::kPipe: {
      int ends[2];
      if (::pipe(ends) != 0) break;
      ::close(ends[0]);
      (void)!::write(ends[1], "x", 1);
      break;
    }
  }
  ::_exit(7);  // the signal did not end the process
}

class AbnormalEndSignals : public ::testing::Test {
 protected:
  AbnormalEndSignals() { posix::ForgetAbnormalEndPaths(); }
  ~AbnormalEndSignals() override { posix::ForgetAbnormalEndPaths(); }
  TempFolder folder_;
};

TEST_F(AbnormalEndSignals, EverySignalThatEndsTheProcessDeletesTheCopyAndStillEndsIt) {
  const std::vector<SignalCase> cases = {
      {"TERM sent", SIGTERM, Cause::kSent},
      {"INT sent", SIGINT, Cause::kSent},
      {"HUP sent", SIGHUP, Cause::kSent},
      {"QUIT sent", SIGQUIT, Cause::kSent},
      {"USR1 sent", SIGUSR1, Cause::kSent},
      {"USR2 sent", SIGUSR2, Cause::kSent},
      {"ALRM sent", SIGALRM, Cause::kSent},
      {"VTALRM sent", SIGVTALRM, Cause::kSent},
      {"PROF sent", SIGPROF, Cause::kSent},
      {"XCPU sent", SIGXCPU, Cause::kSent},
      {"XFSZ sent", SIGXFSZ, Cause::kSent},
      {"SEGV sent", SIGSEGV, Cause::kSent},
      {"POLL sent", SIGPOLL, Cause::kSent},
#ifdef SIGPWR
      {"PWR sent", SIGPWR, Cause::kSent},
#endif
#ifdef SIGSTKFLT
      {"STKFLT raised", SIGSTKFLT, Cause::kRaised},
#endif
      {"TRAP raised", SIGTRAP, Cause::kRaised},
      {"BUS raised", SIGBUS, Cause::kRaised},
      {"FPE raised", SIGFPE, Cause::kRaised},
      {"ILL raised", SIGILL, Cause::kRaised},
      {"SYS raised", SIGSYS, Cause::kRaised},
      {"the first real-time signal sent", SIGRTMIN, Cause::kSent},
      {"the last real-time signal sent", SIGRTMAX, Cause::kSent},
      {"ABRT of abort()", SIGABRT, Cause::kAbort},
      {"SEGV of a page that may not be read", SIGSEGV, Cause::kFault},
      {"PIPE of a write nobody reads", SIGPIPE, Cause::kPipe},
  };
  for (const SignalCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string copy = folder_ / "copy.pdf";
    WriteFile(copy, "document");
    int ready[2];
    ASSERT_EQ(::pipe2(ready, O_CLOEXEC), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(ready[0]);
      // As a program started afresh finds it: a sanitizer's own handler put back to the
      // default, and no core of the child.
      ::signal(c.signal, SIG_DFL);
      const struct rlimit none = {0, 0};
      ::setrlimit(RLIMIT_CORE, &none);
      posix::DeleteAtAbnormalEnd(copy);
      posix::DeleteAtSignalsAndExit();
      ChildEnds(c, ready[1]);
    }
    ::close(ready[1]);
    if (c.cause == Cause::kSent) {
      char byte = 0;
      ASSERT_EQ(::read(ready[0], &byte, 1), 1);
      ASSERT_EQ(::kill(child, c.signal), 0);
    }
    ::close(ready[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_FALSE(FileExists(copy)) << "the working copy is still there";
    ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
    EXPECT_EQ(WTERMSIG(status), c.signal) << strsignal(WTERMSIG(status));
  }
}

// The brand tool runs under a file size limit with XFSZ ignored, so that a write past it fails
// and is reported; a shell's job in the background
// has QUIT ignored. A signal found ignored ends nothing, and the
// copy stays while the process goes on.
TEST_F(AbnormalEndSignals, ASignalTheProcessIgnoresStaysIgnored) {
  for (int signal : {SIGXFSZ, SIGQUIT, SIGPIPE, SIGUSR1}) {
    SCOPED_TRACE(strsignal(signal));
    const std::string copy = folder_ / "copy.pdf";
    WriteFile(copy, "document");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::signal(signal, SIG_IGN);
      posix::DeleteAtAbnormalEnd(copy);
      posix::DeleteAtSignalsAndExit();
      ::raise(signal);
      const bool kept = FileExists(copy);
      posix::ForgetAbnormalEndPaths();  // the exit below is not to delete it
      ::_exit(kept ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by " << strsignal(WTERMSIG(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the copy went while the process went on";
    EXPECT_TRUE(FileExists(copy));
  }
}

// In a child: whether the process may raise its limit on cores and is marked dumpable, as
// exit status bits, the core limit's hard part first.
TEST(NeverDumpCore, TheLimitOnCoresIsNoneAndTheProcessIsNotDumpable) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    posix::NeverDumpCore();
    struct rlimit limit {};
    int wrong = 0;
    if (::getrlimit(RLIMIT_CORE, &limit) != 0 || limit.rlim_cur != 0) wrong |= 1;
    if (limit.rlim_max != 0) wrong |= 2;
    if (::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0) != 0) wrong |= 4;
    ::_exit(wrong);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  const int wrong = WEXITSTATUS(status);
  EXPECT_FALSE(wrong & 1) << "cores may still be written";
  EXPECT_FALSE(wrong & 2) << "the limit on cores may be raised again";
  EXPECT_FALSE(wrong & 4) << "the process is still dumpable";
}

// A process whose limit allows any core, in a folder a core would land in (a core_pattern of
// a plain name), ends by QUIT without a core.
TEST(NeverDumpCore, AQuitWithCoresAllowedWritesNoCore) {
  TempFolder folder;
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    struct rlimit limit {};
    ::getrlimit(RLIMIT_CORE, &limit);
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_CORE, &limit);
    if (::chdir(folder.Path().c_str()) != 0) ::_exit(1);
    posix::NeverDumpCore();
    ::raise(SIGQUIT);
    ::_exit(1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
  EXPECT_EQ(WTERMSIG(status), SIGQUIT);
  EXPECT_FALSE(WCOREDUMP(status)) << "the system dumped a core";
  std::vector<std::string> left;
  if (DIR* dir = ::opendir(folder.Path().c_str())) {
    while (const dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") left.push_back(name);
    }
    ::closedir(dir);
  }
  EXPECT_TRUE(left.empty()) << "left in the folder: " << left.front();
}

// The mark makes /proc/<pid> root's; the process itself still reads what the program reads
// of it: its own file's link, its descriptors' folder and a descriptor by path (the launcher
// loads a module from a memory file so, the web process reads its own file so). Checked as a
// user who is not root when the tests run as root, since root may read any process's entries.
TEST(NeverDumpCore, TheProcessStillReadsItsOwnProcEntries) {
  TempFolder folder;
  const std::string file = folder / "held";
  WriteFile(file, "held");
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const int held = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (held < 0) ::_exit(10);
    if (::geteuid() == 0) {
      constexpr uid_t kNobody = 65534;
      if (::setresgid(kNobody, kNobody, kNobody) != 0 ||
          ::setresuid(kNobody, kNobody, kNobody) != 0) {
        ::_exit(11);
      }
      // Changing users marked the process already; the call below is to do it.
      ::prctl(PR_SET_DUMPABLE, 1, 0, 0, 0);
    }
    posix::NeverDumpCore();
    int wrong = 0;
    char target[4096];
    if (::readlink("/proc/self/exe", target, sizeof target) <= 0) wrong |= 1;
    if (DIR* fds = ::opendir("/proc/self/fd")) {
      ::closedir(fds);
    } else {
      wrong |= 2;
    }
    const std::string byPath = "/proc/self/fd/" + std::to_string(held);
    const int again = ::open(byPath.c_str(), O_RDONLY | O_CLOEXEC);
    char byte = 0;
    if (again < 0 || ::read(again, &byte, 1) != 1 || byte != 'h') wrong |= 4;
    ::_exit(wrong);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  const int wrong = WEXITSTATUS(status);
  ASSERT_LT(wrong, 10) << "the child could not set up (" << wrong << ")";
  EXPECT_FALSE(wrong & 1) << "/proc/self/exe can't be read";
  EXPECT_FALSE(wrong & 2) << "/proc/self/fd can't be listed";
  EXPECT_FALSE(wrong & 4) << "/proc/self/fd/N can't be opened";
}

}  // namespace
}  // namespace zarqenta
