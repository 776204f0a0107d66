#include "document/region_device.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace zarqenta::desktop {

RegionDevice::RegionDevice(posix::UniqueFd file, std::int64_t offset, std::int64_t size)
    : file_(std::move(file)), offset_(offset), size_(size) {}

qint64 RegionDevice::readData(char* data, qint64 maxSize) {
  const qint64 at = pos();
  const qint64 n = std::min<qint64>(maxSize, size_ - at);
  if (n <= 0) return 0;
  qint64 done = 0;
  while (done < n) {
    const ssize_t r = ::pread(file_.Get(), data + done, static_cast<std::size_t>(n - done),
                              static_cast<off_t>(offset_ + at + done));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return done > 0 ? done : -1;
    done += r;
  }
  return done;
}

}  // namespace zarqenta::desktop
