#pragma once

// A branded file said as a publisher asks about it: who signed it and whether that holds,
// whether it is intact, what the reader is allowed, when it expires, whether it is encrypted,
// its caption and splash window, the viewer it needs. Made from inspect's data, never from its
// text listing.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "brand/listing.h"

namespace zarqenta::publisher {

// What a key derivation level costs a reader who opens the file, approximately (DEVELOPERS.md
// has the measure): "Quick: about 0.1 s and 64 MiB to open". The level as the tool names it.
std::string_view KdfLevelWords(std::string_view level);

// One thing said of the file: what it is about, and the words.
struct FileFact {
  std::string topic;  // "Signed", "Intact", "Reader", "Expires", "Encrypted", "Caption", ...
  std::string words;
  bool warning = false;  // something a publisher must look at: a signature or digest that fails
  bool operator==(const FileFact&) const = default;
};

// The file's facts, in the order a publisher asks them.
std::vector<FileFact> FileFacts(const brand::Inspection& inspection);

// What a build wrote, said in one paragraph: its name and size, then its facts but the
// digests'.
std::string BuiltWords(const std::string& name, std::int64_t bytes,
                       const brand::Inspection& inspection);

// A size as a publisher reads it: "812 KB", "12.3 MB".
std::string SizeWords(std::int64_t bytes);

}  // namespace zarqenta::publisher
