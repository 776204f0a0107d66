/*
 * Checks a PDF's outline through the caller's read callback, in up to three short ranges: the
 * first five bytes, the tail of the document and the bytes at the offset startxref gives. Each
 * step rests on the one before: the end mark, the startxref ahead of it, the number behind that,
 * then what stands at that position. The first step that fails returns its message, and none means
 * they all held. The file variant runs the same check with a callback onto an opened file.
 */
#include "brand/pdf_structure.h"

#include <algorithm>
#include <exception>
#include <string_view>
#include <vector>

#include "brand/input_file.h"

namespace zarqenta::brand {

namespace {

// How much of the end the marks are looked for in, and how much is read at the offset.
constexpr std::int64_t kTailBytes = 4096;
constexpr std::int64_t kAtOffsetBytes = 4096;

// The callback must fill the whole span, so callers keep offset and count inside the document
// first.
std::string Read(const DocumentReader& read, std::int64_t offset, std::int64_t count) {
  std::string bytes(static_cast<std::size_t>(count), '\0');
  read(offset, std::span(reinterpret_cast<std::uint8_t*>(bytes.data()), bytes.size()));
  return bytes;
}

bool IsWhite(char c) {
  return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0';
}
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

std::size_t SkipWhite(std::string_view text, std::size_t at) {
  while (at < text.size() && IsWhite(text[at])) ++at;
  return at;
}

// The digits at `at` as a number, and where they end; none without a digit or past 2^53.
std::optional<std::int64_t> NumberAt(std::string_view text, std::size_t& at) {
  std::int64_t value = 0;
  const std::size_t start = at;
  while (at < text.size() && IsDigit(text[at])) {
    // Tested before the digit goes in: at most 2^53 times ten plus nine is about 9 * 10^16, far
    // inside 64 bits, so a long run of digits ends here and not in an overflow.
    if (value > (std::int64_t{1} << 53)) return std::nullopt;
    value = value * 10 + (text[at] - '0');
    ++at;
  }
  if (at == start) return std::nullopt;
  return value;
}

// "N G obj" at `at`, as a cross-reference stream begins.
bool ObjectAt(std::string_view text, std::size_t at) {
  // "12 0 obj" passes with 12 and its space in the first round, 0 and its space in the second; "12
  // 0obj" fails, as each number needs white space behind it.
  for (int number = 0; number < 2; ++number) {
    if (!NumberAt(text, at)) return false;
    const std::size_t before = at;
    at = SkipWhite(text, at);
    if (at == before) return false;
  }
  return text.substr(at, 3) == "obj";
}

}  // namespace

std::optional<std::string> PdfStructureProblem(std::int64_t size, const DocumentReader& read) {
  constexpr std::string_view kHeader = "%PDF-";
  if (size < static_cast<std::int64_t>(kHeader.size()) ||
      Read(read, 0, static_cast<std::int64_t>(kHeader.size())) != kHeader) {
    return "it does not start with \"%PDF-\"";
  }
  // A document of 10000 bytes is read from 5904 on; one shorter than kTailBytes is read whole.
  const std::int64_t tailStart = std::max<std::int64_t>(0, size - kTailBytes);
  const std::string tail = Read(read, tailStart, size - tailStart);
  const std::size_t eof = tail.rfind("%%EOF");
  if (eof == std::string::npos) {
    return "it has no %%EOF end mark: it may have been cut short";
  }
  // A PDF updated by appending holds several of these marks, and the last pair is the one in
  // force, so both searches run backwards.
  const std::size_t startxref = tail.rfind("startxref", eof);
  if (startxref == std::string::npos) {
    return "it has no startxref before its end mark, so its pages cannot be found";
  }
  std::size_t at = SkipWhite(tail, startxref + std::string_view("startxref").size());
  const std::optional<std::int64_t> offset = NumberAt(tail, at);
  if (!offset) return "its startxref gives no position of its cross-reference";
  // Past this test at least one byte lies at the offset, so the read below stays within the
  // document.
  if (*offset >= size) {
    return "its startxref points at byte " + std::to_string(*offset) +
           ", past its end: it may have been cut short";
  }
  const std::string there = Read(read, *offset, std::min(kAtOffsetBytes, size - *offset));
  const std::size_t start = SkipWhite(there, 0);
  const std::string_view rest = std::string_view(there).substr(start);
  if (rest.starts_with("xref")) {
    // A table is followed by its trailer before the startxref that names it.
    const bool trailer = tail.rfind("trailer", startxref) != std::string::npos ||
                         there.find("trailer") != std::string::npos;
    // Either window will do: a long table pushes its trailer out of the bytes read at the offset,
    // and a long trailer dictionary can push the word out of the tail.
    if (!trailer) return "its cross-reference table has no trailer";
    return std::nullopt;
  }
  if (ObjectAt(rest, 0)) {
    if (rest.find("/XRef") == std::string_view::npos) {
      return "its startxref points at an object that is no cross-reference stream";
    }
    return std::nullopt;
  }
  return "its startxref points at byte " + std::to_string(*offset) +
         ", where no cross-reference is";
}

std::optional<std::string> PdfFileStructureProblem(const std::string& path) {
  try {
    const InputFile document = InputFile::Open(path, "--document");
    return PdfStructureProblem(document.Size(),
                               [&document](std::int64_t offset, std::span<std::uint8_t> out) {
                                 document.ReadAt(offset, out);
                               });
  } catch (const std::exception&) {
    return std::nullopt;  // not readable: the caller's own check tells it
  }
}

}  // namespace zarqenta::brand
