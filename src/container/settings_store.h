#pragma once

#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "base/value.h"
#include "container/settings_block.h"

namespace zarqenta {

// Whether two setting names are the same, letters compared without regard to case: the rule
// every lookup in the store follows.
bool SameSettingName(std::string_view a, std::string_view b);

// The settings store: names match without regard to letter case.
class SettingsStore {
 public:
  // Decodes the block and replaces the whole content. A block that fails to decode leaves the
  // content as it was.
  void Replace(std::span<const std::uint8_t> block);
  // These entries, in this ring order, in place of the whole content.
  void Assign(std::vector<SettingsEntry> entries) { entries_ = std::move(entries); }

  // The value stored under the name, else the default, else the empty value. When a name
  // occurs more than once, the first entry in ring order gives the value.
  Value Read(std::string_view name, const std::optional<Value>& byDefault = {}) const;

  // Every entry in ring order.
  const std::vector<SettingsEntry>& Entries() const { return entries_; }

 private:
  std::vector<SettingsEntry> entries_;
};

}  // namespace zarqenta
