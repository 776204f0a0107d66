#include "container/settings_block.h"

#include <cstring>
#include <iterator>
#include <map>
#include <optional>
#include <string>

#include "base/failure.h"
#include "base/little_endian.h"
#include "container/settings_store.h"
#include "container/unbranded_file.h"

namespace zarqenta {

namespace {

[[noreturn]] void Damaged(const char* what) {
  throw Failure(err::kInvalidFormat, std::string("Invalid file format: ") + what);
}

std::uint16_t U16(std::span<const std::uint8_t> b, std::int64_t at) {
  const auto i = static_cast<std::size_t>(at);
  return static_cast<std::uint16_t>(b[i] | b[i + 1] << 8);
}

std::uint32_t U32(std::span<const std::uint8_t> b, std::int64_t at) {
  return LittleEndianU32(b, static_cast<std::size_t>(at));
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// `units` UTF-16LE code units at `at` as UTF-8; a surrogate without its partner becomes
// U+FFFD. The caller has checked that the units lie inside `b`.
std::string Utf16ToUtf8(std::span<const std::uint8_t> b, std::int64_t at, std::int64_t units) {
  std::string out;
  out.reserve(static_cast<std::size_t>(units));
  for (std::int64_t i = 0; i < units; ++i) {
    const char32_t u = U16(b, at + 2 * i);
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units) {
      const char32_t low = U16(b, at + 2 * (i + 1));
      if (low >= 0xDC00 && low <= 0xDFFF) {
        AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
        ++i;
        continue;
      }
    }
    AppendUtf8(out, (u >= 0xD800 && u <= 0xDFFF) ? char32_t{0xFFFD} : u);
  }
  return out;
}

// Which parts of the block the entries read so far cover: start → end.
class Extents {
 public:
  // Adds [start, end); false when it shares a byte with an entry seen before.
  bool Add(std::int64_t start, std::int64_t end) {
    auto next = taken_.lower_bound(start);
    if (next != taken_.end() && next->first < end) return false;
    if (next != taken_.begin() && std::prev(next)->second > start) return false;
    taken_.emplace(start, end);
    return true;
  }

 private:
  std::map<std::int64_t, std::int64_t> taken_;
};

constexpr std::int64_t kHeaderLength = 8;
constexpr std::int64_t kEntryHeadLength = 12;

}  // namespace

std::vector<SettingsEntry> DecodeSettingsBlock(std::span<const std::uint8_t> block) {
  // Every offset and length below is a 64-bit signed number built from at most 32-bit fields,
  // so no sum can overflow; each is checked against the block's size before a byte is read.
  const auto size = static_cast<std::int64_t>(block.size());
  if (size < kHeaderLength) Damaged("the settings block is shorter than its header");
  // A block of another format is refused rather than read as this one.
  if (U32(block, 0) != kSettingsFormatWord) Damaged("unknown settings block format");
  // The header's length must agree with the array that carries the block.
  if (static_cast<std::int64_t>(U32(block, 4)) != size) {
    Damaged("the settings block's length does not match its array");
  }
  std::vector<SettingsEntry> entries;
  // A block of the header alone is an empty ring: accepted, and it empties the store.
  if (size == kHeaderLength) return entries;

  Extents seen;
  std::int64_t at = kHeaderLength;
  for (;;) {
    if (at + kEntryHeadLength > size) Damaged("a settings entry runs past the block's end");
    const std::uint16_t type = U16(block, at);
    const std::int64_t nameUnits = U16(block, at + 2);
    const auto next = static_cast<std::int32_t>(U32(block, at + 8));
    const std::int64_t nameAt = at + kEntryHeadLength;
    const std::int64_t valueAt = nameAt + 2 * nameUnits;
    if (valueAt > size) Damaged("a settings entry runs past the block's end");

    std::int64_t end = 0;
    Value value;
    // Only the types a settings block holds are read; any other code is refused, since the
    // length of its value, and so the rest of the entry, is unknown.
    switch (type) {
      case kTypeInt16:
        end = valueAt + 2;
        if (end > size) break;
        value = Value::Int16(static_cast<std::int16_t>(U16(block, valueAt)));
        break;
      case kTypeInt32:
        end = valueAt + 4;
        if (end > size) break;
        value = Value::Int32(static_cast<std::int32_t>(U32(block, valueAt)));
        break;
      case kTypeDate: {
        end = valueAt + 8;
        if (end > size) break;
        const std::uint64_t bits = static_cast<std::uint64_t>(U32(block, valueAt)) |
                                   static_cast<std::uint64_t>(U32(block, valueAt + 4)) << 32;
        double days;
        std::memcpy(&days, &bits, sizeof days);
        value = Value::FromDate(Date{days});
        break;
      }
      case kTypeText: {
        if (valueAt + 4 > size) {
          end = valueAt + 4;
          break;
        }
        const std::int64_t units = U32(block, valueAt);
        end = valueAt + 4 + 2 * units;
        if (end > size) break;
        value = Value::Text(Utf16ToUtf8(block, valueAt + 4, units));
        break;
      }
      case kTypeBoolean:
        end = valueAt + 2;
        if (end > size) break;
        // 0xFFFF is true and 0 false; any other non-zero value is read as true as well.
        value = Value::Boolean(U16(block, valueAt) != 0);
        break;
      default:
        Damaged("a settings entry has an unknown value type");
    }
    if (end > size) Damaged("a settings entry runs past the block's end");
    // An entry that shares bytes with one read before is a revisit of damaged data; this
    // also bounds the work to one pass over the block.
    if (!seen.Add(at, end)) Damaged("the settings entries overlap or repeat");

    entries.push_back({Utf16ToUtf8(block, nameAt, nameUnits), std::move(value)});

    const std::int64_t target = at + next;
    // The last entry leads back to the first: the ring is complete.
    if (target == kHeaderLength) break;
    if (target < kHeaderLength || target >= size)
      Damaged("a settings entry leads out of the block");
    at = target;
  }
  return entries;
}

std::vector<std::uint8_t> ReadSerializedByteArray(Files& files, int number) {
  constexpr std::int64_t kArrayHeadLength = 12;
  const std::int64_t length = files.Length(number);
  const std::int64_t start = files.Position(number) - 1;
  if (start > length || kArrayHeadLength > length - start) {
    Damaged("the settings array runs past the end of the file");
  }
  const std::vector<std::uint8_t> head = files.ReadBytes(number, kArrayHeadLength);
  const std::uint16_t type = U16(head, 0);
  const std::uint16_t dimensions = U16(head, 2);
  const auto count = static_cast<std::int32_t>(U32(head, 4));
  if (type != kByteArrayTypeCode) Damaged("the settings are not stored as an array of bytes");
  if (dimensions != 1) Damaged("the settings array does not have one dimension");
  if (count < 0) Damaged("the settings array has a negative length");
  // The lower bound (bytes 8 to 11) does not affect the reading.
  if (count > length - start - kArrayHeadLength) {
    Damaged("the settings array runs past the end of the file");
  }
  return files.ReadBytes(number, static_cast<std::size_t>(count));
}

std::vector<std::uint8_t> ReadSettingsBlock(Files& files, const std::string& path) {
  files.Open(kOwnFile, path, FileMode::Read);
  FileGuard own(files, kOwnFile);
  const std::int64_t length = files.Length(kOwnFile);
  try {
    // Too short to hold a trailing position is a format failure like any other.
    if (length < 4) Damaged("the file is too short to carry settings");
    files.Seek(kOwnFile, length - 3);
    const std::int32_t position = files.ReadInt32(kOwnFile);
    if (position < 1) Damaged("the trailing position is below 1");
    if (position > length) Damaged("the trailing position lies past the end of the file");
    files.Seek(kOwnFile, position);
    return ReadSerializedByteArray(files, kOwnFile);
  } catch (const Failure& failure) {
    if (failure.Number() != err::kInvalidFormat && failure.Number() != err::kInputPastEnd) throw;
    // A file that can't be a branded one at all (a plain PDF given to the installed viewer) is
    // told as such, not as damaged.
    if (std::optional<Failure> unbranded = UnbrandedFileFailure(files, kOwnFile, length)) {
      throw *unbranded;
    }
    throw;
  }
}

void LoadSettingsBlock(Files& files, const std::string& path, SettingsStore& store) {
  store.Replace(ReadSettingsBlock(files, path));
}

}  // namespace zarqenta
