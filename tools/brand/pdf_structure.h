#pragma once

// What a reader's PDF engine needs of a document before it can show a page: the header, the
// end mark, and the cross-reference the last startxref points at. A document cut short or
// otherwise damaged fails here, so the tool can refuse it before a reader gets an error in
// place of its pages. Standard C++ only: the bytes come through a callback.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

namespace zarqenta::brand {

// Reads exactly out.size() bytes at `offset`, which lies within the document.
using DocumentReader = std::function<void(std::int64_t offset, std::span<std::uint8_t> out)>;

// What a reader's engine would stumble on in a document of `size` bytes ("it has no %%EOF
// end mark: it may have been cut short"), or none when its structure holds: it starts with
// %PDF-, ends (give or take trailing white space and a little junk) with %%EOF after a
// startxref whose offset points at a cross-reference table (followed by a trailer) or a
// cross-reference stream.
std::optional<std::string> PdfStructureProblem(std::int64_t size, const DocumentReader& read);

// The same for the file at `path`; a file that cannot be read is for the caller's own check.
std::optional<std::string> PdfFileStructureProblem(const std::string& path);

}  // namespace zarqenta::brand
