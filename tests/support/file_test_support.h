#pragma once

// A small hand-written encoder of settings blocks and branded files for the tests that work on
// real files; it shares no code with the program's own reader or with the packaging tool. The
// folder and file helpers come from sim/test_helpers.h.

#include <cstdint>
#include <string_view>
#include <vector>

#include "support/test_helpers.h"

namespace zarqenta::testing_support {

inline void Append(Bytes& to, const Bytes& more) {
  to.insert(to.end(), more.begin(), more.end());
}

inline Bytes Le16(std::uint16_t v) {
  return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)};
}

inline Bytes Le32(std::uint32_t v) {
  return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
          static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
}

// ASCII text as UTF-16LE code units.
inline Bytes Utf16(std::string_view ascii) {
  Bytes out;
  for (char c : ascii) Append(out, Le16(static_cast<std::uint8_t>(c)));
  return out;
}

// One entry: head, name, value, zero fill to a multiple of 4.
inline Bytes Entry(std::uint16_t type, const Bytes& nameUnits, const Bytes& value,
                   std::int32_t next, std::uint32_t hash = 0) {
  Bytes out = Le16(type);
  Append(out, Le16(static_cast<std::uint16_t>(nameUnits.size() / 2)));
  Append(out, Le32(hash));
  Append(out, Le32(static_cast<std::uint32_t>(next)));
  Append(out, nameUnits);
  Append(out, value);
  while (out.size() % 4 != 0) out.push_back(0);
  return out;
}

inline Bytes TextValue(const Bytes& units) {
  Bytes out = Le32(static_cast<std::uint32_t>(units.size() / 2));
  Append(out, units);
  return out;
}

// A block of entries written back to back, the last leading back to the first.
class BlockBuilder {
 public:
  BlockBuilder& Raw(std::uint16_t type, std::string_view name, const Bytes& value) {
    items_.push_back({type, Utf16(name), value});
    return *this;
  }
  BlockBuilder& Int16(std::string_view name, std::int16_t v) {
    return Raw(2, name, Le16(static_cast<std::uint16_t>(v)));
  }
  BlockBuilder& Int32(std::string_view name, std::int32_t v) {
    return Raw(3, name, Le32(static_cast<std::uint32_t>(v)));
  }
  BlockBuilder& Text(std::string_view name, std::string_view ascii) {
    return Raw(8, name, TextValue(Utf16(ascii)));
  }
  BlockBuilder& Boolean(std::string_view name, bool v) {
    return Raw(11, name, Le16(v ? 0xFFFF : 0));
  }

  Bytes Build() const {
    std::vector<Bytes> entries;
    std::size_t offset = 8;
    for (std::size_t i = 0; i < items_.size(); ++i) {
      const Bytes probe = Entry(items_[i].type, items_[i].name, items_[i].value, 0);
      const bool last = i + 1 == items_.size();
      const auto next = last ? static_cast<std::int32_t>(8 - static_cast<std::int64_t>(offset))
                             : static_cast<std::int32_t>(probe.size());
      entries.push_back(Entry(items_[i].type, items_[i].name, items_[i].value, next));
      offset += probe.size();
    }
    Bytes block = Le32(0x0000B293);
    Append(block, Le32(static_cast<std::uint32_t>(offset)));
    for (const Bytes& e : entries) Append(block, e);
    return block;
  }

 private:
  struct Item {
    std::uint16_t type;
    Bytes name;
    Bytes value;
  };
  std::vector<Item> items_;
};

// A block with the given entry bytes after a correct header.
inline Bytes BlockOf(const std::vector<Bytes>& entries) {
  Bytes body;
  for (const Bytes& e : entries) Append(body, e);
  Bytes block = Le32(0x0000B293);
  Append(block, Le32(static_cast<std::uint32_t>(8 + body.size())));
  Append(block, body);
  return block;
}

// The serialized byte array that carries a block.
inline Bytes WrapArray(const Bytes& block, std::uint16_t type = 0x2011,
                       std::uint16_t dimensions = 1) {
  Bytes out = Le16(type);
  Append(out, Le16(dimensions));
  Append(out, Le32(static_cast<std::uint32_t>(block.size())));
  Append(out, Le32(0));
  Append(out, block);
  return out;
}

// A branded file: image, document, packager record, wrapped block, trailing position.
inline Bytes BrandedFile(const Bytes& image, const Bytes& document, const Bytes& block) {
  Bytes file = image;
  Append(file, document);
  Append(file, Bytes{'z', 'q', '-', 'r', 'e', 'c', 'o', 'r', 'd'});
  const auto position = static_cast<std::uint32_t>(file.size() + 1);
  Append(file, WrapArray(block));
  Append(file, Le32(position));
  return file;
}

}  // namespace zarqenta::testing_support
