#include "win32/abnormal_end.h"

#include <windows.h>

#include <cstdlib>
#include <mutex>
#include <vector>

#include "base/failure.h"
#include "win32/wide_text.h"

namespace zarqenta::win32 {

namespace {

constexpr std::size_t kMostPaths = 8;

// The console's handler runs on a thread of its own: the list is reached under a lock.
std::mutex gLock;
std::vector<std::wstring>& Paths() {
  static auto* paths = new std::vector<std::wstring>();  // never destroyed: exit() reads it
  return *paths;
}

BOOL WINAPI OnConsoleEvent(DWORD event) {
  (void)event;
  RunAbnormalEndDeletion();
  return FALSE;  // the next handler, Windows' own, ends the process as it would have
}

void DeleteAtExit() {
  RunAbnormalEndDeletion();
}

}  // namespace

void DeleteAtAbnormalEnd(const std::string& path) {
  if (path.empty()) throw Failure(err::kInvalidCall);
  const std::wstring wide = Wide(path);
  const std::lock_guard lock(gLock);
  std::vector<std::wstring>& paths = Paths();
  for (const std::wstring& p : paths) {
    if (p == wide) return;
  }
  if (paths.size() >= kMostPaths) throw Failure(err::kInvalidCall);
  paths.push_back(wide);
}

void RunAbnormalEndDeletion() noexcept {
  const std::lock_guard lock(gLock);
  for (const std::wstring& p : Paths()) ::DeleteFileW(p.c_str());
}

void DeleteAtConsoleEventsAndExit() {
  static bool registered = false;
  if (registered) return;
  ::SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
  registered = std::atexit(DeleteAtExit) == 0;
}

void ForgetAbnormalEndPaths() noexcept {
  const std::lock_guard lock(gLock);
  Paths().clear();
}

}  // namespace zarqenta::win32
