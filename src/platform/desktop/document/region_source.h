#pragma once

// Where the PDF control reads a working copy that is still being written: the document's region
// of the program's own file, which holds the same bytes.

#include <QIODevice>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "posix/unique_fd.h"

namespace zarqenta::desktop {

class RegionSource {
 public:
  // From now on, `path` is read as `size` bytes of `file` from 0-based `offset`.
  void Set(std::string path, posix::UniqueFd file, std::int64_t offset, std::int64_t size);
  // From now on, every path is read as itself.
  void Clear();

  // What waits for the document read from the region to be on the screen (the copy's writing):
  // called once, at the first DocumentShown after it is set; Clear drops it.
  void SetOnShown(std::function<void()> onShown);
  // Told by a control whose document shows a rendered page.
  void DocumentShown() const;

  // A device over the region that stands for `path`, open for reading, or none when `path`
  // stands for no region. The device has its own descriptor: it outlives the source.
  std::unique_ptr<QIODevice> Open(const std::string& path) const;

 private:
  struct Region {
    std::string path;
    posix::UniqueFd file;
    std::int64_t offset = 0;
    std::int64_t size = 0;
  };
  std::optional<Region> region_;
  mutable std::function<void()> onShown_;
};

}  // namespace zarqenta::desktop
