#pragma once

// Where the PDF control reads the document's region of the program's own file while the working
// copy is still being written (base/document_control.h: a DocumentRegion source): a descriptor
// of the own file of its own, held from the fill's start until it is stopped, and the check of
// the document's chunks each device over it makes (document/region_device.h).

#include <QIODevice>
#include <functional>
#include <memory>
#include <optional>

#include "base/document_control.h"
#include "document/region_device.h"
#include "posix/unique_fd.h"

namespace zarqenta::desktop {

class RegionSource {
 public:
  // From now on, regions are read from `ownFile`, checked by `check` when it has chunks.
  void Set(posix::UniqueFd ownFile, RegionCheck check = {});
  // From now on, no region is read.
  void Clear();

  // What waits for the document read from the region to be on the screen (the copy's writing):
  // called once, at the first DocumentShown after it is set; Clear drops it.
  void SetOnShown(std::function<void()> onShown);
  // Told by a control whose document shows a rendered page.
  void DocumentShown() const;

  // A device over `region` of the own file, open for reading, or none while no own file is
  // held. The device has its own descriptor: it outlives the source.
  std::unique_ptr<RegionDevice> Open(const DocumentRegion& region) const;

 private:
  std::optional<posix::UniqueFd> ownFile_;
  RegionCheck check_;
  mutable std::function<void()> onShown_;
};

}  // namespace zarqenta::desktop
