#pragma once

// A read-only device over a region of a file: the PDF engine reads the document straight from
// the branded file while its working copy is still being written.

#include <QIODevice>
#include <cstdint>

#include "posix/unique_fd.h"

namespace zarqenta::desktop {

class RegionDevice : public QIODevice {
 public:
  // `size` bytes of `file` from 0-based `offset`; the device owns the descriptor.
  RegionDevice(posix::UniqueFd file, std::int64_t offset, std::int64_t size);

  bool isSequential() const override { return false; }
  qint64 size() const override { return size_; }

 protected:
  qint64 readData(char* data, qint64 maxSize) override;
  qint64 writeData(const char*, qint64) override { return -1; }

 private:
  posix::UniqueFd file_;
  std::int64_t offset_;
  std::int64_t size_;
};

}  // namespace zarqenta::desktop
