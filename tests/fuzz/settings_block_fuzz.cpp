// Fuzzes DecodeSettingsBlock. A damaged block may only fail with a numbered Failure; a block
// that decodes must load into a SettingsStore as the same entries, and written again by the
// packaging tool's encoder it must decode to the same entries once more.

#include <cstdint>
#include <cstring>
#include <span>
#include <stdexcept>
#include <vector>

#include "base/failure.h"
#include "brand/writer.h"
#include "container/settings_block.h"
#include "container/settings_store.h"

namespace {

// Same type and content; dates and doubles compared bit for bit so that a NaN equals itself.
bool SameValue(const zarqenta::Value& a, const zarqenta::Value& b) {
  if (a.Type() != b.Type()) return false;
  if (a.Type() == zarqenta::ValueType::Date) {
    const double x = a.AsDate().days, y = b.AsDate().days;
    return std::memcmp(&x, &y, sizeof x) == 0;
  }
  if (a.Type() == zarqenta::ValueType::Double) {
    const double x = a.AsDouble(), y = b.AsDouble();
    return std::memcmp(&x, &y, sizeof x) == 0;
  }
  if (a.Type() == zarqenta::ValueType::Single) {
    const float x = a.AsSingle(), y = b.AsSingle();
    return std::memcmp(&x, &y, sizeof x) == 0;
  }
  return a == b;
}

bool SameEntries(const std::vector<zarqenta::SettingsEntry>& a,
                 const std::vector<zarqenta::SettingsEntry>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].name != b[i].name || !SameValue(a[i].value, b[i].value)) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> block(data, size);
  std::vector<zarqenta::SettingsEntry> entries;
  try {
    entries = zarqenta::DecodeSettingsBlock(block);
  } catch (const zarqenta::Failure&) {
    return 0;
  }
  for (const zarqenta::SettingsEntry& e : entries) (void)e.value.ToText();

  zarqenta::SettingsStore store;
  store.Replace(block);
  if (!SameEntries(store.Entries(), entries)) __builtin_trap();

  std::vector<zarqenta::brand::Setting> settings;
  for (const zarqenta::SettingsEntry& e : entries) settings.push_back({e.name, e.value});
  std::vector<std::uint8_t> again;
  try {
    again = zarqenta::brand::EncodeSettingsBlock(settings);
  } catch (const std::invalid_argument&) {
    return 0;  // a value of a type the packaging tool does not write
  }
  if (!SameEntries(zarqenta::DecodeSettingsBlock(again), entries)) __builtin_trap();
  return 0;
}
