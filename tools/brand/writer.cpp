/*
 * Builds the bytes that turn a viewer image into a branded executable: the settings, the splash
 * page's region, the packager record and the trailing position. A list of settings usually starts
 * in DefaultSettings, is changed through SetSetting and the setters built on it, and is then
 * encoded entry by entry into a block, wrapped as a byte array and placed in the tail. Region
 * setters must run before the tail is made, because the encoders write the list as it stands.
 * Nothing is kept between calls. Numbers go out low byte first, and buffers used on the way to the
 * tail are overwritten because a text may be secret.
 */
#include "brand/writer.h"

#include <cstring>
#include <limits>
#include <set>
#include <stdexcept>
#include <string_view>

#include "base/names.h"
#include "container/embedded_page.h"
#include "container/settings_block.h"

namespace zarqenta::brand {

namespace {

// Low byte first on any host: 0x2011 is written as 11 20.
void PutU16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v & 0xFF));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int shift = 0; shift < 32; shift += 8) {
    out.push_back(static_cast<std::uint8_t>((v >> shift) & 0xFF));
  }
}

// Negative values go out in two's complement, so -32 becomes E0 FF FF FF; the last entry's
// backward offset relies on this.
void PutI32(std::vector<std::uint8_t>& out, std::int32_t v) {
  PutU32(out, static_cast<std::uint32_t>(v));
}

// Overwrites four bytes already in the buffer, low byte first. There is no bounds check: the
// caller must have written at least `at` + 4 bytes before.
void PatchI32(std::vector<std::uint8_t>& out, std::size_t at, std::int32_t v) {
  const auto u = static_cast<std::uint32_t>(v);
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>((u >> (8 * i)) & 0xFF);
}

// Changes ASCII letters alone, whatever the locale, so the bytes of a longer UTF-8 sequence pass
// through untouched.
char LowerAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

// Cuts the extension in any letter case: "Report.PDF" gives "Report". A name that is just ".pdf"
// is kept whole, so a name that isn't empty never yields an empty stem. The result points into the
// argument's memory.
std::string_view StripPdfExtension(std::string_view fileName) {
  constexpr std::string_view kExtension = ".pdf";
  if (fileName.size() > kExtension.size() &&
      EqualsNoCase(fileName.substr(fileName.size() - kExtension.size()), kExtension)) {
    return fileName.substr(0, fileName.size() - kExtension.size());
  }
  return fileName;
}

// FNV-1a over the name's UTF-16LE bytes. The viewer never looks at the hash; any deterministic
// value does.
std::uint32_t NameHash(const std::vector<std::uint16_t>& units) {
  // Each unit is mixed in low byte first, the order in which EncodeEntry writes the name.
  std::uint32_t h = 2166136261u;
  for (std::uint16_t u : units) {
    for (std::uint8_t b :
         {static_cast<std::uint8_t>(u & 0xFF), static_cast<std::uint8_t>(u >> 8)}) {
      h ^= b;
      h *= 16777619u;
    }
  }
  return h;
}

}  // namespace

// The lead byte gives the length and its payload bits, and each following byte adds six more. For
// E2 82 AC: 0xE2 & 0x0F is 2, then (2 << 6) | 0x02 is 0x82, then (0x82 << 6) | 0x2C is 0x20AC,
// length 3. `at` must lie inside the text, as the first byte is read unchecked.
CodePoint CodePointAt(std::string_view text, std::size_t at) {
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  const unsigned char b = s[at];
  std::uint32_t cp = 0;
  std::size_t len = 0;
  std::uint32_t min = 0;
  if (b < 0x80) {
    return {b, 1};
  } else if (b >= 0xC2 && b <= 0xDF) {
    cp = b & 0x1F;
    len = 2;
    min = 0x80;
  } else if (b >= 0xE0 && b <= 0xEF) {
    cp = b & 0x0F;
    len = 3;
    min = 0x800;
  } else if (b >= 0xF0 && b <= 0xF4) {
    cp = b & 0x07;
    len = 4;
    min = 0x10000;
  }
  // The length is compared with the end of the text before the loop, so the loop reads no byte
  // beyond it.
  if (len == 0 || at + len > n) return {};
  for (std::size_t k = 1; k < len; ++k) {
    if ((s[at + k] & 0xC0) != 0x80) return {};
    cp = (cp << 6) | (s[at + k] & 0x3F);
  }
  // `min` is the smallest value that needs this many bytes, which refuses overlong forms: E0 80 80
  // decodes to 0, below 0x800. F4 90 80 80 would give 0x110000 and ED A0 80 the surrogate 0xD800,
  // so these are refused here too.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return {};
  return {cp, len};
}

std::vector<std::uint16_t> Utf8ToUtf16(std::string_view text) {
  std::vector<std::uint16_t> out;
  // A sequence never yields more units than it has bytes (four bytes give two units, a bad byte
  // gives one), so this room suffices and the vector never moves. EncodeEntry depends on that when
  // it wipes a secret text: there is one buffer to overwrite.
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const CodePoint c = CodePointAt(text, i);
    if (c.length == 0) {
      out.push_back(0xFFFD);  // one replacement character for each byte that starts no sequence
      // Moving on by a single byte lets decoding resume at the next possible start; a text ending
      // in the cut-short E2 82 gives two replacement characters.
      ++i;
      continue;
    }
    std::uint32_t cp = c.value;
    if (cp >= 0x10000) {
      // Splits the value into a surrogate pair: U+1F600 less 0x10000 is 0xF600, whose upper ten
      // bits 0x3D give D83D and lower ten bits 0x200 give DE00.
      cp -= 0x10000;
      out.push_back(static_cast<std::uint16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<std::uint16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<std::uint16_t>(cp));
    }
    i += c.length;
  }
  return out;
}

// An entry is a 12-byte head (type code, name length, hash, next offset at byte 8), then the name,
// the value and zero padding. An empty text named "exiturl" takes 12 + 14 + 4 = 30 bytes and is
// padded to 32.
std::vector<std::uint8_t> EncodeEntry(const Setting& setting, std::int32_t nextOffset) {
  const std::vector<std::uint16_t> name = Utf8ToUtf16(setting.name);
  // The length field has 16 bits; a longer name would be cut to a wrong count and the value would
  // be looked for in the wrong place.
  if (name.size() > std::numeric_limits<std::uint16_t>::max()) {
    throw std::length_error("the setting name is longer than 65535 UTF-16 code units");
  }
  std::vector<std::uint8_t> out;
  std::uint16_t code = 0;
  // The type is settled before a byte is written, so a value that can't be stored throws here and
  // the second switch meets only the five types above.
  switch (setting.value.Type()) {
    case ValueType::Int16:
      code = kTypeInt16;
      break;
    case ValueType::Int32:
      code = kTypeInt32;
      break;
    case ValueType::Date:
      code = kTypeDate;
      break;
    case ValueType::Text:
      code = kTypeText;
      break;
    case ValueType::Boolean:
      code = kTypeBoolean;
      break;
    default:
      throw std::invalid_argument("setting \"" + setting.name +
                                  "\": only int16, int32, date, text and bool can be stored");
  }
  PutU16(out, code);
  // Counted in UTF-16 units, not in bytes.
  PutU16(out, static_cast<std::uint16_t>(name.size()));
  PutU32(out, NameHash(name));
  PutI32(out, nextOffset);
  for (std::uint16_t u : name) PutU16(out, u);
  switch (setting.value.Type()) {
    case ValueType::Int16:
      PutU16(out, static_cast<std::uint16_t>(setting.value.AsInt16()));
      break;
    case ValueType::Int32:
      PutI32(out, setting.value.AsInt32());
      break;
    case ValueType::Date: {
      // A date is stored as the 64 bits of its double, low half first; memcpy takes the bits
      // without converting the number.
      const double days = setting.value.AsDate().days;
      std::uint64_t bits = 0;
      static_assert(sizeof bits == sizeof days);
      std::memcpy(&bits, &days, sizeof bits);
      PutU32(out, static_cast<std::uint32_t>(bits & 0xFFFFFFFFu));
      PutU32(out, static_cast<std::uint32_t>(bits >> 32));
      break;
    }
    case ValueType::Text: {
      // A secret takes precedence over `value`, which is why SetSetting has to drop it when it
      // gives an entry a new value.
      std::vector<std::uint16_t> text =
          Utf8ToUtf16(setting.secretText ? setting.secretText->View()
                                         : std::string_view(setting.value.AsText()));
      // Half the 32-bit maximum, since each unit takes two bytes: the text's byte count then still
      // fits a signed 32-bit number.
      if (text.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max() / 2)) {
        throw std::length_error("setting \"" + setting.name + "\": the text is too long");
      }
      // Room for the whole entry first, so that a secret text is never left behind in a buffer
      // the entry grew out of.
      out.reserve(out.size() + 4 + text.size() * 2 + 3);
      // The length is in units and there is no terminator: "600" is written as 3, then six bytes.
      PutU32(out, static_cast<std::uint32_t>(text.size()));
      for (std::uint16_t u : text) PutU16(out, u);
      WipeMemory(text.data(), text.size() * sizeof(std::uint16_t));
      break;
    }
    case ValueType::Boolean:
      // True sets all 16 bits, which is -1 when read as a signed number.
      PutU16(out, setting.value.AsBoolean() ? 0xFFFF : 0);
      break;
    default:
      break;
  }
  while (out.size() % 4 != 0) out.push_back(0);
  return out;
}

// Entries are linked by relative offsets into a ring. With two entries of 32 bytes, they start at
// 8 and 40, the first holds 32, the last holds -32 and the total length is 72. An empty list gives
// the 8-byte header alone.
std::vector<std::uint8_t> EncodeSettingsBlock(const std::vector<Setting>& settings) {
  // Every entry first, so that the block is made in one buffer that never moves: a secret text
  // is in it and in its own entry's buffer, which is overwritten, and nowhere else.
  std::vector<std::vector<std::uint8_t>> entries;
  entries.reserve(settings.size());
  const auto wipeEntries = [&entries] {
    for (std::vector<std::uint8_t>& entry : entries) WipeMemory(entry.data(), entry.size());
  };
  // Starts with the header's two 32-bit words, so that `size` is the whole block's length.
  std::size_t size = 8;
  try {
    for (const Setting& s : settings) {
      // The offset 0 is a placeholder, replaced below by the entry's own size.
      entries.push_back(EncodeEntry(s, 0));
      // The entry is compared with the room still left instead of being added first, so the sum
      // can't pass the limit; `size` never exceeds it, and the subtraction can't wrap.
      if (entries.back().size() >
          static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()) - size) {
        throw std::length_error("the settings block is larger than 2 GiB");
      }
      size += entries.back().size();
    }
  } catch (...) {
    // Entries finished before the failure may already hold a secret text, so they are overwritten
    // before the error goes on.
    wipeEntries();
    throw;
  }
  std::vector<std::uint8_t> block;
  block.reserve(size);
  PutU32(block, kSettingsFormatWord);
  PutU32(block, 0);  // total length, patched below
  std::size_t lastStart = 0;
  for (std::vector<std::uint8_t>& entry : entries) {
    lastStart = block.size();
    // The next entry follows directly, so the distance to it is this entry's padded size. The last
    // entry's value is wrong until it is replaced after the loop.
    PatchI32(entry, 8, static_cast<std::int32_t>(entry.size()));
    block.insert(block.end(), entry.begin(), entry.end());
  }
  wipeEntries();
  // Without an entry there is no offset field: the block would be 8 bytes long and the patch would
  // land beyond its end.
  if (!settings.empty()) {
    // The last entry leads back to the first, at offset 8 (0 when it is the only one).
    PatchI32(block, lastStart + 8, -static_cast<std::int32_t>(lastStart - 8));
  }
  // The total includes the 8 bytes of the header.
  PatchI32(block, 4, static_cast<std::int32_t>(block.size()));
  return block;
}

// Puts 12 bytes of head before a copy of the elements; an empty span gives the head alone. The
// copy holds whatever secret the elements held, so the caller has both to wipe.
std::vector<std::uint8_t> WrapByteArray(std::span<const std::uint8_t> elements) {
  if (elements.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
    throw std::length_error("a serialized byte array holds at most 2147483647 bytes");
  }
  std::vector<std::uint8_t> out;
  out.reserve(12 + elements.size());
  PutU16(out, kByteArrayTypeCode);
  PutU16(out, 1);
  PutI32(out, static_cast<std::int32_t>(elements.size()));
  PutI32(out, 0);
  out.insert(out.end(), elements.begin(), elements.end());
  return out;
}

// Only the first match changes, and it keeps its place and the spelling of its name. Position
// matters because the list's order is the order of the entries in the block.
void SetSetting(std::vector<Setting>& settings, std::string_view name, Value value) {
  for (Setting& s : settings) {
    if (EqualsNoCase(s.name, name)) {
      s.value = std::move(value);
      // EncodeEntry would otherwise write the old secret in place of the new value.
      s.secretText.reset();
      return;
    }
  }
  std::string lower(name);
  for (char& c : lower) c = LowerAscii(c);
  settings.push_back(Setting{std::move(lower), std::move(value)});
}

// Works in two steps: SetSetting makes sure the entry exists and empties its plain value, then the
// secret is attached. Both searches stop at the first match, so they reach the same entry.
void SetSecretSetting(std::vector<Setting>& settings, std::string_view name,
                      std::shared_ptr<const Secret> text) {
  SetSetting(settings, name, Value::Text(""));
  for (Setting& s : settings) {
    if (EqualsNoCase(s.name, name)) {
      s.secretText = std::move(text);
      return;
    }
  }
}

// For "Report.PDF", exename, nameofpdf and loadingfilepath hold the full name, while formcaption
// and nameofbrand hold "Report". The three region entries stay 0 until SetDocumentRegion fills
// them. Names are lower-case here, as SetSetting makes them for new entries.
std::vector<Setting> DefaultSettings(std::string_view documentFileName) {
  const std::string name(documentFileName);
  const std::string stem(StripPdfExtension(documentFileName));
  return {
      {"protected", Value::Int16(0)},      {"password", Value::Text("")},
      {"formcaption", Value::Text(stem)},  {"splashscreen", Value::Boolean(false)},
      {"splashwidth", Value::Text("600")}, {"splashheight", Value::Text("600")},
      {"scrollbar", Value::Int16(0)},      {"rightscroll", Value::Int16(0)},
      {"bottomscroll", Value::Int16(0)},   {"splashurl", Value::Text("")},
      {"exename", Value::Text(name)},      {"filesize", Value::Int32(0)},
      {"fileposition", Value::Int32(0)},   {"exitscreen", Value::Boolean(false)},
      {"exiturl", Value::Text("")},        {"nameofpdf", Value::Text(name)},
      {"nameofbrand", Value::Text(stem)},  {"loadingfilepath", Value::Text(name)},
      {"filepos", Value::Int32(0)},
  };
}

std::vector<std::uint8_t> PackagerRecord() {
  // The view's length leaves out the literal's terminating zero, so the record is 34 bytes long.
  // AssembleTail counts on its size for the trailing position.
  constexpr std::string_view kRecord = "zarqenta-brand packager record 1\r\n";
  return std::vector<std::uint8_t>(kRecord.begin(), kRecord.end());
}

namespace {

// A region's place as 32-bit settings hold it; `what` names the region in the message.
void CheckRegionFits(std::string_view what, std::int64_t position, std::int64_t size) {
  constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
  // Positions count from 1, the first byte of the file, so 0 is refused; a size of 0 is allowed.
  if (position < 1 || position > kMax || size < 0 || size > kMax) {
    throw std::length_error(std::string(what) + " region (position " + std::to_string(position) +
                            ", size " + std::to_string(size) +
                            ") does not fit the 32-bit settings, which hold at most " +
                            std::to_string(kMax));
  }
}

}  // namespace

void SetDocumentRegion(std::vector<Setting>& settings, std::int64_t position, std::int64_t size) {
  // Checked before the first change, so a region that doesn't fit leaves the list as it was and
  // the casts below lose nothing.
  CheckRegionFits("the document's", position, size);
  SetSetting(settings, "filesize", Value::Int32(static_cast<std::int32_t>(size)));
  SetSetting(settings, "fileposition", Value::Int32(static_cast<std::int32_t>(position)));
  SetSetting(settings, "filepos", Value::Int32(static_cast<std::int32_t>(position)));
}

// `documentSize` must cover everything between the image and the record; Assemble adds the page's
// bytes to it.
std::vector<std::uint8_t> AssembleTail(std::int64_t imageSize, std::int64_t documentSize,
                                       const std::vector<Setting>& settings) {
  constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
  const std::vector<std::uint8_t> record = PackagerRecord();
  // Each size is held to the 32-bit maximum before the two are added, so the 64-bit sum can't
  // overflow.
  if (imageSize < 0 || documentSize < 0 || imageSize > kMax || documentSize > kMax ||
      imageSize + documentSize + static_cast<std::int64_t>(record.size()) + 1 > kMax) {
    throw std::length_error(
        "the viewer and the document together are too large: the settings block would start "
        "beyond position 2147483647, which its 32-bit trailing position cannot hold");
  }
  // The 1-based place of the wrapped array's first byte, not of the block 12 bytes further on. An
  // image of 4096 bytes, a document of 1000 and the 34-byte record give 5131.
  const auto position = static_cast<std::int32_t>(imageSize + documentSize +
                                                  static_cast<std::int64_t>(record.size()) + 1);
  std::vector<std::uint8_t> block = EncodeSettingsBlock(settings);
  std::vector<std::uint8_t> array;
  try {
    array = WrapByteArray(block);
  } catch (...) {
    // The block may hold a secret text, so it is overwritten on failure as well as after the copy.
    WipeMemory(block.data(), block.size());
    throw;
  }
  WipeMemory(block.data(), block.size());
  // One buffer that never moves, as the block's.
  std::vector<std::uint8_t> tail;
  tail.reserve(record.size() + array.size() + 4);
  tail.insert(tail.end(), record.begin(), record.end());
  tail.insert(tail.end(), array.begin(), array.end());
  WipeMemory(array.data(), array.size());
  // Written last, so that the position is the file's final four bytes.
  PutI32(tail, position);
  return tail;
}

void SetEmbeddedPageRegion(std::vector<Setting>& settings, std::string_view pageName,
                           std::int64_t position, std::int64_t size) {
  // As with the document, the check comes before any setting changes; a refused page doesn't turn
  // the splash window on.
  CheckRegionFits("the splash page's", position, size);
  SetSetting(settings, setting::kSplash, Value::Boolean(true));
  SetSetting(settings, setting::kSplashAddress, Value::Text(EmbeddedPageAddress(pageName)));
  SetSetting(settings, setting::kEmbeddedPagePosition,
             Value::Int32(static_cast<std::int32_t>(position)));
  SetSetting(settings, setting::kEmbeddedPageSize, Value::Int32(static_cast<std::int32_t>(size)));
}

// `settings` is taken by value, so filling in the region doesn't alter the caller's list. The
// image is used as given: padding up to DocumentStart must already be in it.
std::vector<std::uint8_t> Assemble(std::span<const std::uint8_t> image,
                                   std::span<const std::uint8_t> document,
                                   std::vector<Setting> settings, bool setRegion,
                                   std::span<const std::uint8_t> page) {
  const auto imageSize = static_cast<std::int64_t>(image.size());
  const auto documentSize = static_cast<std::int64_t>(document.size());
  // The document's first byte follows the image, hence the + 1 for a position counted from 1. An
  // embedded page starts at image size + document size + 1, which the caller has to set
  // beforehand.
  if (setRegion) SetDocumentRegion(settings, imageSize + 1, documentSize);
  const std::vector<std::uint8_t> tail =
      AssembleTail(imageSize, documentSize + static_cast<std::int64_t>(page.size()), settings);
  std::vector<std::uint8_t> out;
  out.reserve(image.size() + document.size() + page.size() + tail.size());
  out.insert(out.end(), image.begin(), image.end());
  out.insert(out.end(), document.begin(), document.end());
  out.insert(out.end(), page.begin(), page.end());
  out.insert(out.end(), tail.begin(), tail.end());
  return out;
}

// The index holds, for each file, a 16-bit name length, the name and a 32-bit size: 16 bytes for
// "index.html". Files keep the order given, which decides which one is the page.
std::vector<std::uint8_t> EncodeEmbeddedPage(const std::vector<EmbeddedPageFile>& files) {
  if (files.empty()) throw std::invalid_argument("an embedded page needs its page");
  if (files.size() > kMostEmbeddedFiles) {
    throw std::length_error("an embedded page holds at most " + std::to_string(kMostEmbeddedFiles) +
                            " files");
  }
  std::vector<std::uint8_t> index;
  // Holds views into the names in `files`, which outlive it. Names are compared byte for byte, so
  // two that differ in letter case count as different.
  std::set<std::string_view> names;
  std::int64_t total = 0;
  for (const EmbeddedPageFile& file : files) {
    if (!IsEmbeddedFileName(file.name)) {
      throw std::invalid_argument("\"" + file.name + "\" can't name a file of an embedded page");
    }
    if (!names.insert(file.name).second) {
      throw std::invalid_argument("\"" + file.name + "\" is given twice");
    }
    PutU16(index, static_cast<std::uint16_t>(file.name.size()));
    index.insert(index.end(), file.name.begin(), file.name.end());
    total += static_cast<std::int64_t>(file.bytes.size());
    // Tested after each file, so the size fits its 32-bit field before it is written.
    if (file.bytes.size() > std::numeric_limits<std::uint32_t>::max() ||
        total > kMostEmbeddedPageBytes) {
      throw std::length_error("an embedded page holds at most " +
                              std::to_string(kMostEmbeddedPageBytes) + " bytes");
    }
    PutU32(index, static_cast<std::uint32_t>(file.bytes.size()));
  }
  // The loop counted the files' bytes alone; the header and the index count toward the same limit.
  if (total + static_cast<std::int64_t>(kEmbeddedPageHeaderSize + index.size()) >
      kMostEmbeddedPageBytes) {
    throw std::length_error("an embedded page holds at most " +
                            std::to_string(kMostEmbeddedPageBytes) + " bytes");
  }
  std::vector<std::uint8_t> region(kEmbeddedPageMagic.begin(), kEmbeddedPageMagic.end());
  PutU32(region, static_cast<std::uint32_t>(index.size()));
  region.insert(region.end(), index.begin(), index.end());
  // Bytes follow in the order of the index with nothing between them, because no offsets are
  // stored: a file's place is the sum of the sizes before it.
  for (const EmbeddedPageFile& file : files) {
    region.insert(region.end(), file.bytes.begin(), file.bytes.end());
  }
  return region;
}

}  // namespace zarqenta::brand
