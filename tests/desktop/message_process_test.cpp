// The message shown by a fresh process: when a start asks for one, and what it is handed.

#include "engine/message_process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "posix/unique_fd.h"
#include "qt_host_fixture.h"

namespace zarqenta::desktop {
namespace {

TEST(MessageProcess, OnlyTheReservedArgumentAloneAsksForIt) {
  struct Case {
    std::vector<const char*> argv;
    bool asks;
  } cases[] = {
      {{"zarqenta", "--zarqenta-show-message"}, true},
      {{"zarqenta"}, false},
      {{}, false},
      {{"zarqenta", "--zarqenta-show-message", "x"}, false},
      {{"zarqenta", "x", "--zarqenta-show-message"}, false},
      {{"zarqenta", "--zarqenta-show-messages"}, false},
      {{"zarqenta", "--ZARQENTA-SHOW-MESSAGE"}, false},
      {{"zarqenta", "manual.pdf"}, false},
  };
  for (const Case& c : cases) {
    std::vector<const char*> argv = c.argv;
    argv.push_back(nullptr);
    EXPECT_EQ(IsMessageProcess(static_cast<int>(c.argv.size()), argv.data()), c.asks)
        << (c.argv.size() > 1 ? c.argv[1] : "(no argument)");
  }
}

TEST(MessageProcess, TheTextIsReadFromAPipeAndNoMoreThanTheBound) {
  testing_support::TempFolder folder;
  const std::string plain = folder / "message.txt";
  testing_support::WriteFile(plain, "not from a pipe");
  struct Case {
    const char* what;
    std::string written;  // into a pipe, whose write end then closes
    std::optional<std::string> read;
  } cases[] = {
      {"a message", "The document can't be opened.\n\nÄrger: 1002",
       "The document can't be opened.\n\nÄrger: 1002"},
      {"an empty message", "", ""},
      {"more than the bound", std::string(kMaxMessageBytes + 100, 'x'),
       std::string(kMaxMessageBytes, 'x')},
  };
  for (const Case& c : cases) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    posix::UniqueFd readEnd(ends[0]);
    // Written from another thread: more than the bound does not fit the pipe at once.
    std::thread writer([&c, fd = ends[1]] {
      // Left with no reader, the write fails rather than ending the tests.
      sigset_t pipeSignal;
      sigemptyset(&pipeSignal);
      sigaddset(&pipeSignal, SIGPIPE);
      pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
      std::size_t at = 0;
      while (at < c.written.size()) {
        ssize_t n = ::write(fd, c.written.data() + at, c.written.size() - at);
        if (n <= 0) break;
        at += static_cast<std::size_t>(n);
      }
      ::close(fd);
    });
    EXPECT_EQ(ReadMessageFromParent(readEnd.Get()), c.read) << c.what;
    readEnd.Reset();  // the writer of more than is read finds no reader and ends
    writer.join();
  }
  posix::UniqueFd file(::open(plain.c_str(), O_RDONLY | O_CLOEXEC));
  EXPECT_EQ(ReadMessageFromParent(file.Get()), std::nullopt) << "a plain file";
  EXPECT_EQ(ReadMessageFromParent(1000), std::nullopt) << "a descriptor not open";
}

TEST(MessageProcess, TheFreshProcessGetsTheReservedArgumentTheTextAndNoOtherDescriptor) {
  testing_support::TempFolder folder;
  const std::string report = folder / "report";
  testing_support::ScopedEnvironment env(kMessageReportVariable, report);
  // A descriptor of this process's that a new program would keep, were it not closed for it.
  posix::UniqueFd open(::open("/dev/null", O_RDONLY));
  ASSERT_TRUE(open.Valid());
  posix::UniqueFd inherited(::fcntl(open.Get(), F_DUPFD, 40));
  const std::string text = "The document in this file can't be opened.\n\n(1002)";
  const pid_t pid = StartMessageProcess("/proc/self/exe", "zarqenta-message", text);
  ASSERT_GT(pid, 0);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(AwaitMessageReport(report, milliseconds(0)),
            "name zarqenta-message\ndescriptors 0 1 2 3\n" + text);
  EXPECT_EQ(StartMessageProcess((folder / "missing").c_str(), "missing", text), -1);
}

}  // namespace
}  // namespace zarqenta::desktop
