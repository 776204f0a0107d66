#pragma once

// The process on Qt: the single-instance lock of the file it shows and the window a second start
// raises, the date, the end, and the web addresses it hands to the desktop.

#include <QWidget>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/host.h"
#include "posix/file_lock.h"

namespace zarqenta::desktop {

class QtProcess : public Process {
 public:
  QtProcess() = default;
  // The window named for a second start goes before the lock.
  ~QtProcess() override;
  QtProcess(const QtProcess&) = delete;
  QtProcess& operator=(const QtProcess&) = delete;

  bool PreviousInstance(std::string_view identity) override;
  void RaisePreviousInstance() override;
  Date Now() override;
  [[noreturn]] void EndProcess(int exitStatus) override;
  void ShellOpen(std::int64_t ownerWindow, std::string_view verb,
                 std::string_view address) override;

  // A window was shown: once this process is the file's instance, a second start raises the
  // window shown last.
  void WindowShown(const QWidget& window);

 private:
  std::optional<posix::FileLock> instanceLock_;
  std::string instanceLockPath_;
};

}  // namespace zarqenta::desktop
