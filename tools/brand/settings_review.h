#pragma once

// The settings a build writes, read back as the viewer reads them (its own store, its own rules
// for what is true and what is a number): what the summary line tells, and what the tool warns
// about when --set has written something it would refuse from an option.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "brand/writer.h"
#include "container/settings_store.h"

namespace zarqenta::brand {

// A store of the settings for looking at, not for writing: a password is replaced by a stand-in
// of the same emptiness, so that no second copy of it is made.
SettingsStore ReviewStore(const std::vector<Setting>& settings);

// The Expires setting (the first in ring order, as the store reads it): whether there is one
// and, when it is a date of a day from year 1 to 9999, the last day the document may be read.
struct Expiry {
  bool present = false;
  std::optional<std::int32_t> lastDay;
};
Expiry ExpiryOf(const std::vector<SettingsEntry>& entries);
// "at the end of YYYY-MM-DD", or "invalid" for an Expires that gives no day.
std::string ExpiryText(const Expiry& expiry);

// What a reader of the file will meet.
struct Outcome {
  bool protectedDocument = false;            // the viewer asks for a password
  std::optional<std::string> splashAddress;  // the splash window shows this address first
  Expiry expiry;
};
Outcome OutcomeOf(const SettingsStore& store);

// What the tool knows about the file besides its settings.
struct BuildFacts {
  std::uint32_t viewerFormat = 0;  // the format version the --viewer reads
  std::int64_t documentStart = 0;  // the bytes before the document: the viewer image, padded
  std::int64_t documentSize = 0;
  std::int32_t today = 0;  // a day number (options.h)
};

// Everything in the settings that the tool refuses when an option asks for it, or that the
// viewer will not do as asked: one line each, the setting, what is wrong and what follows.
std::vector<std::string> SettingsWarnings(const SettingsStore& store, const BuildFacts& facts);

}  // namespace zarqenta::brand
