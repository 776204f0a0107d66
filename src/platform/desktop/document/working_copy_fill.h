#pragma once

// The working copy written while the document is shown: the fill's thread started once the
// first page is on the screen (or after a bound), the PDF control reading the document from the
// own file's region meanwhile, and a fill's failure brought to the user-interface thread, held
// while a message of the program's is up.

#include <QObject>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/host.h"
#include "document/region_source.h"
#include "posix/background_fill.h"
#include "posix/posix_files.h"

namespace zarqenta::desktop {

class WorkingCopyFill {
 public:
  // `failed` is called on the user-interface thread with the failure number of a fill that
  // ended in failure and was not stopped since, once no message is up.
  explicit WorkingCopyFill(std::function<void(int)> failed);
  ~WorkingCopyFill();
  WorkingCopyFill(const WorkingCopyFill&) = delete;
  WorkingCopyFill& operator=(const WorkingCopyFill&) = delete;

  // Writes `size` bytes from 1-based `position` of the table's own file to its working copy;
  // meanwhile the PDF control reads that region of the own file (Regions()), checking each
  // chunk it reads against the check's chunk digests: a chunk that differs fails the read and
  // ends the run as a failed fill does (321). The table's
  // descriptors are duplicated: the table may close its own.
  void Start(posix::PosixFiles& files, std::int64_t position, std::int64_t size, DigestCheck check);
  // Stops the fill (what is copied stays incomplete); no region is read any more.
  void Stop();

  // A message box of the program's goes up, or comes down: a failure waits for the last one.
  void MessageShown();
  void MessageAnswered();

  RegionSource& Regions() { return regions_; }

 private:
  void Failed(const posix::BackgroundFill* fill, int failureNumber);

  // Where a device over the region tells of a changed chunk, from any thread, until the fill
  // it was made for stops.
  class DamageRelay;

  std::function<void(int)> failed_;
  std::shared_ptr<DamageRelay> relay_;
  RegionSource regions_;
  // The context of the queued calls: they go with the fill.
  std::unique_ptr<QObject> context_;
  int messagesShown_ = 0;
  std::optional<int> failureHeld_;
  // Last: it stops before anything it calls on goes.
  std::unique_ptr<posix::BackgroundFill> fill_;
};

}  // namespace zarqenta::desktop
