// What Linux supplies of posix/system.h.

#include "posix/system.h"

#include <linux/magic.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

namespace zarqenta::posix {

std::string OwnFilePath() {
  return "/proc/self/exe";
}

std::string OwnFileLocation() {
  std::string target(4096, '\0');
  const ssize_t n = ::readlink(OwnFilePath().c_str(), target.data(), target.size());
  if (n < 0) return {};
  if (static_cast<std::size_t>(n) >= target.size()) {
    errno = ENAMETOOLONG;
    return {};
  }
  target.resize(static_cast<std::size_t>(n));
  // A program file removed while it runs reads back with this mark.
  constexpr std::string_view kDeleted = " (deleted)";
  if (target.size() > kDeleted.size() &&
      std::string_view(target).substr(target.size() - kDeleted.size()) == kDeleted) {
    target.resize(target.size() - kDeleted.size());
  }
  return target;
}

bool IsInMemory(const std::string& path) {
  struct statfs fs {};
  if (::statfs(path.c_str(), &fs) != 0) return false;
  return fs.f_type == TMPFS_MAGIC || fs.f_type == RAMFS_MAGIC;
}

std::int64_t KernelCopy(int in, std::int64_t* inOffset, int out, std::int64_t* outOffset,
                        std::size_t count) {
  off_t inOff = static_cast<off_t>(*inOffset);
  off_t outOff = static_cast<off_t>(*outOffset);
  const ssize_t n = ::copy_file_range(in, &inOff, out, &outOff, count, 0);
  *inOffset = inOff;
  *outOffset = outOff;
  return n;
}

// A thread may leave the idle policy only where the nice limit allows the usual priority
// (RLIMIT_NICE of 20 or more, or the privilege to raise priorities); elsewhere it could never
// be hurried again, and it takes the batch policy, which yields to woken threads.
void RunOnlyWhenIdle(pthread_t thread) {
  rlimit nice{};
  const bool canComeBack =
      ::geteuid() == 0 || (::getrlimit(RLIMIT_NICE, &nice) == 0 && nice.rlim_cur >= 20);
  sched_param parameters{};
  ::pthread_setschedparam(thread, canComeBack ? SCHED_IDLE : SCHED_BATCH, &parameters);
}

void ForbidDumping() {
  ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
}

}  // namespace zarqenta::posix
