#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/files.h"
#include "base/value.h"

namespace zarqenta {

class SettingsStore;

// The settings block's format word (bytes 93 B2 00 00).
inline constexpr std::uint32_t kSettingsFormatWord = 0x0000B293;
// The type code of a serialized byte array: an array (0x2000) of unsigned bytes (0x11).
inline constexpr std::uint16_t kByteArrayTypeCode = 0x2011;

// Value type codes of settings entries.
inline constexpr std::uint16_t kTypeInt16 = 2;
inline constexpr std::uint16_t kTypeInt32 = 3;
inline constexpr std::uint16_t kTypeDate = 7;
inline constexpr std::uint16_t kTypeText = 8;
inline constexpr std::uint16_t kTypeBoolean = 11;

struct SettingsEntry {
  std::string name;  // as stored (lower-case in blocks the packaging tool writes), UTF-8
  Value value;
};

// Decodes a settings block: the 8-byte header, then the ring of entries from offset 8 until a
// next offset leads back to offset 8. Fails with 321 on any damage (see settings.cpp for the
// rules). The entries come in ring order.
std::vector<SettingsEntry> DecodeSettingsBlock(std::span<const std::uint8_t> block);

// Reads the serialized byte array at the current position of an open file: its 12-byte head
// (type code 0x2011, one dimension, element count N, lower bound) and its N elements. Fails
// with 321 when the head is wrong or the array runs past the end of the file.
std::vector<std::uint8_t> ReadSerializedByteArray(Files& files, int number);

// Opens the file at `path` as file number 1, finds the settings block through the trailing
// position in its last four bytes and gives its bytes, not yet decoded. File number 1 is closed
// on every path. Format failures carry 321.
std::vector<std::uint8_t> ReadSettingsBlock(Files& files, const std::string& path);

// ReadSettingsBlock, decoded into `store`.
void LoadSettingsBlock(Files& files, const std::string& path, SettingsStore& store);

}  // namespace zarqenta
