#include "document/region_source.h"

#include <fcntl.h>

#include <cerrno>

#include "document/region_device.h"
#include "posix/errno_failure.h"

namespace zarqenta::desktop {

void RegionSource::Set(std::string path, posix::UniqueFd file, std::int64_t offset,
                       std::int64_t size) {
  region_ = Region{std::move(path), std::move(file), offset, size};
}

void RegionSource::Clear() {
  region_.reset();
  onShown_ = nullptr;
}

void RegionSource::SetOnShown(std::function<void()> onShown) {
  onShown_ = std::move(onShown);
}

void RegionSource::DocumentShown() const {
  if (!onShown_) return;
  const std::function<void()> once = std::move(onShown_);
  onShown_ = nullptr;
  once();
}

std::unique_ptr<QIODevice> RegionSource::Open(const std::string& path) const {
  if (!region_ || region_->path != path) return nullptr;
  const int fd = ::fcntl(region_->file.Get(), F_DUPFD_CLOEXEC, 0);
  if (fd < 0) posix::FailFromErrno(errno);
  auto device = std::make_unique<RegionDevice>(posix::UniqueFd(fd), region_->offset, region_->size);
  device->open(QIODevice::ReadOnly);
  return device;
}

}  // namespace zarqenta::desktop
