/*
 * Holds the own file's descriptor and hands out devices over its regions, each with a duplicate
 * descriptor and a copy of the check.
 */
#include "document/region_source.h"

#include <fcntl.h>

#include <cerrno>
#include <utility>

#include "document/region_device.h"
#include "posix/errno_failure.h"

namespace zarqenta::desktop {

void RegionSource::Set(posix::UniqueFd ownFile, RegionCheck check) {
  ownFile_ = std::move(ownFile);
  check_ = std::move(check);
}

void RegionSource::Clear() {
  ownFile_.reset();
  check_ = {};
  onShown_ = nullptr;
}

void RegionSource::SetOnShown(std::function<void()> onShown) {
  onShown_ = std::move(onShown);
}

void RegionSource::DocumentShown() const {
  if (!onShown_) return;
  // Taken out and emptied before the call, so a callback that sets or clears onShown_ does not
  // destroy itself while running.
  const std::function<void()> once = std::move(onShown_);
  onShown_ = nullptr;
  once();
}

std::unique_ptr<RegionDevice> RegionSource::Open(const DocumentRegion& region) const {
  if (!ownFile_) return nullptr;
  const int fd = ::fcntl(ownFile_->Get(), F_DUPFD_CLOEXEC, 0);
  if (fd < 0) posix::FailFromErrno(errno);
  // Positions are 1-based, offsets 0-based: position 1 is offset 0.
  auto device =
      std::make_unique<RegionDevice>(posix::UniqueFd(fd), region.position - 1, region.size, check_);
  device->open(QIODevice::ReadOnly);
  return device;
}

}  // namespace zarqenta::desktop
