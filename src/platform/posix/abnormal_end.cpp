#include "posix/abnormal_end.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "base/failure.h"

namespace zarqenta::posix {

namespace {

constexpr int kMostPaths = 8;
constexpr std::size_t kPathBytes = 4096;

// Written on the user-interface thread; a path is counted only once it is complete.
char gPaths[kMostPaths][kPathBytes];
std::atomic<int> gCount{0};

extern "C" void EndBySignal(int signal) {
  RunAbnormalEndDeletion();
  // Ended as the signal would end it, so the exit status still tells which.
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

extern "C" void DeleteAtExit() {
  RunAbnormalEndDeletion();
}

}  // namespace

void DeleteAtAbnormalEnd(const std::string& path) {
  const int count = gCount.load();
  if (count >= kMostPaths || path.empty() || path.size() >= kPathBytes) {
    throw Failure(err::kInvalidCall);
  }
  for (int i = 0; i < count; ++i) {
    if (path == gPaths[i]) return;
  }
  std::memcpy(gPaths[count], path.c_str(), path.size() + 1);
  gCount.store(count + 1);
}

void RunAbnormalEndDeletion() noexcept {
  const int count = gCount.load();
  for (int i = 0; i < count; ++i) ::unlink(gPaths[i]);
}

void DeleteAtSignalsAndExit() {
  struct sigaction action {};
  action.sa_handler = EndBySignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESETHAND;
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(signal, &action, nullptr);
  static bool atExit = false;
  if (!atExit) atExit = std::atexit(DeleteAtExit) == 0;
}

void ForgetAbnormalEndPaths() noexcept {
  gCount.store(0);
}

}  // namespace zarqenta::posix
