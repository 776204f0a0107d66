#include "web/process/web_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>
#include <vector>

#include "engine/spawn_setup.h"

extern char** environ;

namespace zarqenta::desktop::web_process {

namespace {

// The first descriptor the web process does not keep.
constexpr int kFirstClosed = kOwnFileDescriptor + 1;

bool Named(const char* entry, std::string_view name) {
  return std::strncmp(entry, name.data(), name.size()) == 0 && entry[name.size()] == '=';
}

// This process's environment with the web process's mark, and the X11 platform the view is
// embedded through.
std::vector<std::string> WebProcessEnvironment() {
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (Named(*entry, kMarkVariable) || Named(*entry, "QT_QPA_PLATFORM")) continue;
    entries.emplace_back(*entry);
  }
  entries.push_back(std::string(kMarkVariable) + "=" + std::to_string(::getpid()));
  entries.emplace_back("QT_QPA_PLATFORM=xcb");
  return entries;
}

// A descriptor placed above those the web process keeps, so that moving it there is a real
// move that clears close-on-exec.
posix::UniqueFd AboveKept(int fd) {
  return posix::UniqueFd(::fcntl(fd, F_DUPFD_CLOEXEC, kFirstClosed));
}

}  // namespace

std::unique_ptr<Process> Process::Start(const char* program, const char* name,
                                        const std::string& ownFile, posix::UniqueFd& socket) {
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) return nullptr;
  posix::UniqueFd mine(ends[0]), theirs(ends[1]);
  posix::UniqueFd file(::open(ownFile.c_str(), O_RDONLY | O_CLOEXEC));
  if (!file.Valid()) return nullptr;
  posix::UniqueFd socketSource = AboveKept(theirs.Get());
  posix::UniqueFd fileSource = AboveKept(file.Get());
  if (!socketSource.Valid() || !fileSource.Valid()) return nullptr;
  theirs.Reset();
  file.Reset();

  const SpawnSetup setup(
      {{socketSource.Get(), kSocketDescriptor}, {fileSource.Get(), kOwnFileDescriptor}},
      kFirstClosed);
  if (!setup.Ready()) return nullptr;
  std::vector<std::string> environment = WebProcessEnvironment();
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  char* argv[] = {const_cast<char*>(name), nullptr};
  pid_t pid = -1;
  if (posix_spawn(&pid, program, setup.Actions(), setup.Attributes(), argv, envp.data()) != 0) {
    return nullptr;
  }
  socket = std::move(mine);
  return std::unique_ptr<Process>(new Process(pid));
}

Process::~Process() {
  if (reaped_) return;
  Kill();
  while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
  }
}

bool Process::Ended() {
  if (reaped_) return true;
  pid_t got;
  do {
    got = ::waitpid(pid_, nullptr, WNOHANG);
  } while (got < 0 && errno == EINTR);
  // Gone already (ECHILD) counts as ended.
  reaped_ = got == pid_ || got < 0;
  return reaped_;
}

void Process::Kill() {
  // Not yet reaped: the number is still this process's.
  if (!reaped_) ::kill(pid_, SIGKILL);
}

}  // namespace zarqenta::desktop::web_process
