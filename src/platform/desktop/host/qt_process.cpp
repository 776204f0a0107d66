#include "host/qt_process.h"

#include <unistd.h>

#include <QDate>
#include <QDateTime>
#include <cstdio>

#include "bench/start_phases.h"
#include "posix/abnormal_end.h"
#include "posix/runtime_folders.h"
#include "posix/working_folders.h"
#include "reader/desktop_open.h"
#include "x11/instance_raise.h"

namespace zarqenta::desktop {

QtProcess::~QtProcess() {
  if (instanceLock_) ForgetInstanceWindow(instanceLockPath_);
}

bool QtProcess::PreviousInstance(std::string_view identity) {
  // The signature, the splash page's digest and the identity are behind the start by now.
  MarkStartPhase("identity");
  if (instanceLock_) return false;
  // One lock per file identity, held until the process ends, however it ends: the system lets
  // go of it with the process. The locks have a folder of their own, apart from the copies:
  // the first of the instance folders that is the reader's.
  instanceLockPath_ =
      posix::InstanceLockPath(posix::PrepareFirstFolder(posix::DefaultInstanceFolders()), identity);
  instanceLock_ =
      posix::FileLock::TryAcquire(instanceLockPath_, posix::FileLock::Kind::Exclusive, true);
  if (!instanceLock_) return true;
  // A run that was killed may have left the name of a window that is gone, or someone else's
  // by now.
  ForgetInstanceWindow(instanceLockPath_);
  MarkStartPhase("instance-check");
  return false;
}

void QtProcess::RaisePreviousInstance() {
  RaiseWindowOfInstance(instanceLockPath_);
}

Date QtProcess::Now() {
  // An Automation date: days since 30 December 1899, the time of day as the fraction.
  const QDateTime now = QDateTime::currentDateTime();
  const qint64 days = QDate(1899, 12, 30).daysTo(now.date());
  return Date{static_cast<double>(days) +
              static_cast<double>(now.time().msecsSinceStartOfDay()) / 86'400'000.0};
}

void QtProcess::EndProcess(int exitStatus) {
  posix::RunAbnormalEndDeletion();
  std::fflush(nullptr);
  _exit(exitStatus);
}

void QtProcess::ShellOpen(std::int64_t, std::string_view, std::string_view address) {
  OpenWebAddress(address);
}

void QtProcess::WindowShown(const QWidget& window) {
  if (instanceLock_) PublishInstanceWindow(instanceLockPath_, window);
}

}  // namespace zarqenta::desktop
