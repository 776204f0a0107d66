/*
 * Hands what is to be remembered for the reader to two stores, one for reading places and one for
 * publishers' keys, and asks the preferences file whether to resume.
 */
#include "host/qt_reader_state.h"

#include "base/names.h"
#include "posix/reader_preferences.h"

namespace zarqenta::desktop {

// Both stores are given the folder ReadingPlaces names, so a change to that default moves the
// publishers' keys too.
QtReaderState::QtReaderState()
    : places_(posix::ReadingPlaces::DefaultFolder()),
      publishers_(posix::ReadingPlaces::DefaultFolder()) {}

std::optional<ReadingPlace> QtReaderState::RecallPlace(std::string_view identity) {
  return places_.Recall(identity);
}

void QtReaderState::KeepPlace(std::string_view identity, const ReadingPlace& place) {
  places_.Keep(identity, place);
}

std::vector<SeenPublisher> QtReaderState::RecallPublishers() {
  return publishers_.Recall();
}

void QtReaderState::KeepPublishers(const std::vector<SeenPublisher>& publishers) {
  publishers_.Keep(publishers);
}

bool QtReaderState::ReaderResumes() {
  return posix::ReaderPreferences(posix::ReaderPreferences::DefaultPath())
      .Truth(preference::kResume, true);
}

}  // namespace zarqenta::desktop
