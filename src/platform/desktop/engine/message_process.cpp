#include "engine/message_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "engine/spawn_setup.h"
#include "posix/unique_fd.h"

extern char** environ;

namespace zarqenta::desktop {

namespace {

// The first descriptor the message process does not keep.
constexpr int kFirstClosed = kMessageDescriptor + 1;

// Writes what the pipe takes now, without waiting: the process that reads it is not there yet,
// and the caller may be about to end.
void FillPipe(int fd, std::string_view text) {
  const char* at = text.data();
  std::size_t left = std::min(text.size(), kMaxMessageBytes);
  while (left > 0) {
    const ssize_t n = ::write(fd, at, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    at += n;
    left -= static_cast<std::size_t>(n);
  }
}

}  // namespace

bool IsMessageProcess(int argc, const char* const* argv) {
  return argc == 2 && argv[1] != nullptr && std::string_view(argv[1]) == kShowMessageArgument;
}

pid_t StartMessageProcess(const char* program, const char* name, std::string_view text) {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return -1;
  posix::UniqueFd readEnd(ends[0]), writeEnd(ends[1]);
  if (::fcntl(writeEnd.Get(), F_SETFL, O_NONBLOCK) != 0) return -1;
  FillPipe(writeEnd.Get(), text);
  writeEnd.Reset();  // the reader finds the end of the text once it has read it
  // The read end goes to kMessageDescriptor in the new process. Placed above it first, so that
  // the move is a real one that clears close-on-exec, whatever descriptor the pipe was given.
  posix::UniqueFd source(::fcntl(readEnd.Get(), F_DUPFD_CLOEXEC, kFirstClosed));
  if (!source.Valid()) return -1;
  readEnd.Reset();

  const SpawnSetup setup({{source.Get(), kMessageDescriptor}}, kFirstClosed);
  if (!setup.Ready()) return -1;
  char* argv[] = {const_cast<char*>(name), const_cast<char*>(kShowMessageArgument.data()), nullptr};
  pid_t pid = -1;
  if (posix_spawn(&pid, program, setup.Actions(), setup.Attributes(), argv, environ) != 0) {
    return -1;
  }
  return pid;
}

std::optional<std::string> ReadMessageFromParent(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISFIFO(st.st_mode)) return std::nullopt;
  std::string text(kMaxMessageBytes, '\0');
  std::size_t got = 0;
  while (got < text.size()) {
    const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  text.resize(got);
  return text;
}

}  // namespace zarqenta::desktop
