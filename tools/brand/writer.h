#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/secret.h"
#include "base/value.h"

namespace zarqenta::brand {

struct Setting {
  Setting() = default;
  Setting(std::string n, Value v) : name(std::move(n)), value(std::move(v)) {}
  std::string name;  // written as given; the tool writes names lower-case
  Value value;       // Int16, Int32, Date, Text or Boolean
  // A text held as a Secret (the password --legacy-password stores), written in place of
  // `value` (then an empty text): shared by the copies of the settings, never copied itself.
  std::shared_ptr<const Secret> secretText;
};

// Encodes a settings block: header, then the entries back to back, the last one's next offset
// leading back to the first entry. Names and texts are written as UTF-16LE. The buffers it made
// on the way are overwritten; the block itself may hold a secret text, for the caller to wipe.
std::vector<std::uint8_t> EncodeSettingsBlock(const std::vector<Setting>& settings);

// Wraps bytes as a serialized byte array (type code 0x2011, one dimension, N, lower bound 0).
std::vector<std::uint8_t> WrapByteArray(std::span<const std::uint8_t> elements);

// Adds the setting, or replaces the value of one whose name matches in any letter case.
// A new entry gets the name in lower case.
void SetSetting(std::vector<Setting>& settings, std::string_view name, Value value);
// The same with a text held as a Secret (Setting::secretText).
void SetSecretSetting(std::vector<Setting>& settings, std::string_view name,
                      std::shared_ptr<const Secret> text);

// Every key a branded executable carries, with the tool's defaults: protected 0,
// splashscreen False, splashwidth/splashheight "600", the scroll flags 0, exitscreen False,
// exename and formcaption from the document's file name, empty texts for the addresses and the
// password, filesize and fileposition 0 (filled in by Assemble), and the four keys the viewer
// never reads.
std::vector<Setting> DefaultSettings(std::string_view documentFileName);

// The packager record written between the document and the settings.
std::vector<std::uint8_t> PackagerRecord();

// A whole branded executable in memory: image, document, the region of an embedded splash page
// when one is given (EncodeEmbeddedPage), packager record, serialized byte array of the settings
// block, trailing position. When `setRegion` is true the filesize and fileposition entries are
// set to the document's real region first (the page's region is the caller's to set).
std::vector<std::uint8_t> Assemble(std::span<const std::uint8_t> image,
                                   std::span<const std::uint8_t> document,
                                   std::vector<Setting> settings, bool setRegion = true,
                                   std::span<const std::uint8_t> page = {});

// Added for the tool, which streams large files instead of holding them in memory.

// The code point that starts at `at` in UTF-8 text and its length in bytes; a length of 0 when
// the byte there starts no valid sequence (a stray or overlong byte, a surrogate, beyond
// U+10FFFF, or cut short).
struct CodePoint {
  char32_t value = 0;
  std::size_t length = 0;
};
CodePoint CodePointAt(std::string_view text, std::size_t at);

// UTF-8 to UTF-16 code units; a byte that starts no valid sequence becomes U+FFFD.
std::vector<std::uint16_t> Utf8ToUtf16(std::string_view text);

// One entry of a settings block with the given next offset, made up to a multiple of 4 bytes.
// Fails with std::invalid_argument for a value of a type a block cannot hold, and with
// std::length_error for a name longer than 65535 code units.
std::vector<std::uint8_t> EncodeEntry(const Setting& setting, std::int32_t nextOffset);

// Sets filesize, fileposition and filepos to the document's region. Fails with
// std::length_error when the position or the size lies outside 1..2147483647 (0.. for size).
void SetDocumentRegion(std::vector<Setting>& settings, std::int64_t position, std::int64_t size);

// Shows the splash window with the embedded page named `pageName`, whose region of `size` bytes
// starts at `position`: Splashscreen, SplashURL, SplashPagePosition and SplashPageSize. Fails
// with std::length_error when the region does not fit the 32-bit settings.
void SetEmbeddedPageRegion(std::vector<Setting>& settings, std::string_view pageName,
                           std::int64_t position, std::int64_t size);

// Where the tool puts the document behind a viewer image of `imageSize` bytes: at the next
// multiple of 4096 bytes, zeros between, so that the document's pages are the file system's
// pages and the viewer's copy of it moves whole ones. FilePosition says where it starts, so a
// viewer finds it there as anywhere else.
inline constexpr std::int64_t kDocumentAlignment = 4096;
constexpr std::int64_t DocumentStart(std::int64_t imageSize) {
  return (imageSize + kDocumentAlignment - 1) / kDocumentAlignment * kDocumentAlignment;
}

// Everything behind the document: the packager record, the serialized byte array of the
// settings (as given; the region is not touched; a secret text is the caller's to wipe from the
// result, the buffers on the way are overwritten) and the trailing position, for `imageSize`
// bytes (the image and what pads it) followed by a document of `documentSize` bytes. Fails with
// std::length_error when the settings would start beyond position 2147483647.
std::vector<std::uint8_t> AssembleTail(std::int64_t imageSize, std::int64_t documentSize,
                                       const std::vector<Setting>& settings);

// One file of an embedded splash page (container/embedded_page.h).
struct EmbeddedPageFile {
  std::string name;  // an EmbeddedFileName
  std::vector<std::uint8_t> bytes;
};

// The region of an embedded splash page: header, index, then the files' bytes, the first file
// being the page. Fails with std::invalid_argument for no files, a name that is no
// EmbeddedFileName or one given twice, and with std::length_error beyond the region's bounds.
std::vector<std::uint8_t> EncodeEmbeddedPage(const std::vector<EmbeddedPageFile>& files);

}  // namespace zarqenta::brand
