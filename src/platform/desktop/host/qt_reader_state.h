#pragma once

// What the desktop keeps for the reader between runs: the reading places in the reader's own
// folder and the reader's preferences file.

#include <optional>
#include <string_view>

#include "base/host.h"
#include "posix/reading_places.h"

namespace zarqenta::desktop {

class QtReaderState : public ReaderState {
 public:
  QtReaderState();

  std::optional<ReadingPlace> RecallPlace(std::string_view identity) override;
  void KeepPlace(std::string_view identity, const ReadingPlace& place) override;
  // Read from the preferences file each time it is asked.
  bool ReaderResumes() override;

 private:
  posix::ReadingPlaces places_;
};

}  // namespace zarqenta::desktop
