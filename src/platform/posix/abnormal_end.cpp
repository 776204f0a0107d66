#include "posix/abnormal_end.h"

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "base/failure.h"
#include "posix/system.h"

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

// Taken as they were before the others joined them, whatever they were found set to.
constexpr int kAlwaysTaken[] = {SIGTERM, SIGINT, SIGHUP};

// The rest of the signals whose default action ends the process (with a core or without) and
// that can be caught; taken only while at their default. The real-time ones are added apart.
constexpr int kTakenAtDefault[] = {
    SIGQUIT,   SIGILL,  SIGTRAP, SIGABRT,   SIGBUS,  SIGFPE,  SIGUSR1, SIGSEGV,
    SIGUSR2,   SIGPIPE, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ, SIGSYS,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGPOLL
    SIGPOLL,  // SIGIO on Linux
#elif defined(SIGIO)
    SIGIO,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
};

bool AtDefault(int signal) {
  struct sigaction current {};
  return ::sigaction(signal, nullptr, &current) == 0 && !(current.sa_flags & SA_SIGINFO) &&
         current.sa_handler == SIG_DFL;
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
  for (int signal : kAlwaysTaken) ::sigaction(signal, &action, nullptr);
  for (int signal : kTakenAtDefault) {
    if (AtDefault(signal)) ::sigaction(signal, &action, nullptr);
  }
#ifdef SIGRTMIN
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) {
    if (AtDefault(signal)) ::sigaction(signal, &action, nullptr);
  }
#endif
  static bool atExit = false;
  if (!atExit) atExit = std::atexit(DeleteAtExit) == 0;
}

void LimitCoresToNone() noexcept {
  const struct rlimit none = {0, 0};
  ::setrlimit(RLIMIT_CORE, &none);
}

void NeverDumpCore() noexcept {
  LimitCoresToNone();
  ForbidDumping();
}

void ForgetAbnormalEndPaths() noexcept {
  gCount.store(0);
}

}  // namespace zarqenta::posix
