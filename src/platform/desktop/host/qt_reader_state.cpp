#include "host/qt_reader_state.h"

#include "base/names.h"
#include "posix/reader_preferences.h"

namespace zarqenta::desktop {

QtReaderState::QtReaderState() : places_(posix::ReadingPlaces::DefaultFolder()) {}

std::optional<ReadingPlace> QtReaderState::RecallPlace(std::string_view identity) {
  return places_.Recall(identity);
}

void QtReaderState::KeepPlace(std::string_view identity, const ReadingPlace& place) {
  places_.Keep(identity, place);
}

bool QtReaderState::ReaderResumes() {
  return posix::ReaderPreferences(posix::ReaderPreferences::DefaultPath())
      .Truth(preference::kResume, true);
}

}  // namespace zarqenta::desktop
