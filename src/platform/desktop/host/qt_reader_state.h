#pragma once

// What the desktop keeps for the reader between runs: the reading places and the publishers'
// keys seen in the reader's own folder, and the reader's preferences file.

#include <optional>
#include <string_view>

#include "base/host.h"
#include "posix/publisher_keys.h"
#include "posix/reading_places.h"

namespace zarqenta::desktop {

class QtReaderState : public ReaderState {
 public:
  QtReaderState();

  std::optional<ReadingPlace> RecallPlace(std::string_view identity) override;
  void KeepPlace(std::string_view identity, const ReadingPlace& place) override;
  std::vector<SeenPublisher> RecallPublishers() override;
  void KeepPublishers(const std::vector<SeenPublisher>& publishers) override;
  // Read from the preferences file each time it is asked.
  bool ReaderResumes() override;

 private:
  posix::ReadingPlaces places_;
  posix::PublisherKeys publishers_;
};

}  // namespace zarqenta::desktop
