/*
 * Finds a page's region through the settings, splits it into named files and checks its bytes
 * against a stored digest. EmbeddedPageRegionOf turns two settings into a bounded region,
 * ReadEmbeddedPageIndex reads the header and then the index from the open file, and
 * ParseEmbeddedPageIndex works out each file's offset from memory alone. CheckEmbeddedPage runs
 * these steps in that order on the program's own file and ends with the digest. Broken contents
 * end in Damaged, while a region outside the file has failure codes of its own.
 */
#include "container/embedded_page.h"

#include "base/failure.h"
#include "base/file_name.h"
#include "base/names.h"
#include "container/content_digests.h"

namespace zarqenta {

namespace {

[[noreturn]] void Damaged() {
  throw Failure(err::kInvalidFormat);
}

// Little-endian reads within `bytes`; any read past its end is damage.
class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  // The width is compared with the bytes left, not added to at_, so the test can't wrap; at_ never
  // passes the size. The lowest byte comes first: 34 12 (hex) reads as 0x1234. Widths stay at 4 or
  // less, since a shift by 32 or more would be undefined.
  std::uint32_t Unsigned(std::size_t width) {
    if (bytes_.size() - at_ < width) Damaged();
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < width; ++i) v |= std::uint32_t{bytes_[at_ + i]} << (8 * i);
    at_ += width;
    return v;
  }

  // The length usually comes from the file itself, so it is checked before the string is built and
  // a false one allocates nothing.
  std::string Text(std::size_t length) {
    if (bytes_.size() - at_ < length) Damaged();
    std::string s(reinterpret_cast<const char*>(bytes_.data() + at_), length);
    at_ += length;
    return s;
  }

  std::size_t At() const { return at_; }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t at_ = 0;
};

}  // namespace

bool IsEmbeddedFileName(std::string_view name) {
  if (name.empty() || name.size() > kMostEmbeddedNameBytes) return false;
  for (const char c : name) {
    // Where char is signed, UTF-8 bytes from 0x80 up are negative; without the cast they would be
    // refused as control characters.
    if (static_cast<unsigned char>(c) < 0x20 || c == '\\' || c == '?' || c == '#') return false;
  }
  // "css/a.css" is tested as "css" and then "a.css". "/a" gives an empty first part and "a/" an
  // empty last one, so both are refused.
  std::size_t start = 0;
  while (true) {
    const std::size_t end = name.find('/', start);
    const std::string_view part =
        name.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (part.empty() || !IsPlainFileName(part)) return false;
    if (end == std::string_view::npos) return true;
    start = end + 1;
  }
}

const EmbeddedFile* EmbeddedPageIndex::Find(std::string_view name) const {
  for (const EmbeddedFile& file : files) {
    if (file.name == name) return &file;
  }
  return nullptr;
}

std::optional<DocumentRegion> EmbeddedPageRegionOf(const SettingsStore& settings,
                                                   std::int64_t fileLength) {
  const Value size = settings.Read(setting::kEmbeddedPageSize);
  const Value position = settings.Read(setting::kEmbeddedPagePosition);
  // Only the absence of both settings means no page; with one of them present the checks below
  // decide.
  if (size.IsEmpty() && position.IsEmpty()) return std::nullopt;
  DocumentRegion region;
  region.size = size.ToInt32();
  region.position = position.ToInt32();
  if (region.size < 0) throw Failure(err::kInvalidCall);
  if (region.position < 1) throw Failure(err::kBadRecordNumber);
  // The position counts from 1, so position - 1 bytes lie before the region. The first test keeps
  // the subtraction in the second from going negative. In a file of 100 bytes, position 91 leaves
  // 10: a size of 10 passes, 11 fails.
  if (region.position - 1 > fileLength || region.size > fileLength - (region.position - 1)) {
    throw Failure(err::kInputPastEnd);
  }
  if (region.size < static_cast<std::int64_t>(kEmbeddedPageHeaderSize) ||
      region.size > kMostEmbeddedPageBytes) {
    Damaged();
  }
  return region;
}

std::size_t EmbeddedIndexLength(std::span<const std::uint8_t> header, std::int64_t regionSize) {
  Reader in(header);
  if (in.Text(kEmbeddedPageMagic.size()) != kEmbeddedPageMagic) Damaged();
  const std::uint32_t length = in.Unsigned(4);
  // The header takes 12 bytes, so a region of 100 bytes can hold an index of at most 88.
  if (static_cast<std::int64_t>(length) >
      regionSize - static_cast<std::int64_t>(kEmbeddedPageHeaderSize)) {
    Damaged();
  }
  return length;
}

EmbeddedPageIndex ParseEmbeddedPageIndex(std::span<const std::uint8_t> head,
                                         std::int64_t regionSize) {
  const std::size_t indexLength = EmbeddedIndexLength(head, regionSize);
  if (head.size() < kEmbeddedPageHeaderSize + indexLength) Damaged();
  // The reader sees the index alone, so a record that runs over its end fails instead of taking
  // file contents for a name or size.
  Reader in(head.subspan(kEmbeddedPageHeaderSize, indexLength));
  EmbeddedPageIndex index;
  // File contents start right after the index: with an index of 20 bytes the first file lies at
  // offset 32, and if it has 100 bytes the second lies at 132.
  std::int64_t offset = static_cast<std::int64_t>(kEmbeddedPageHeaderSize + indexLength);
  while (in.At() < indexLength) {
    if (index.files.size() == kMostEmbeddedFiles) Damaged();
    EmbeddedFile file;
    file.name = in.Text(in.Unsigned(2));
    file.size = in.Unsigned(4);
    if (!IsEmbeddedFileName(file.name) || index.Find(file.name) != nullptr) Damaged();
    // Comparing with what is left keeps offset from passing regionSize, so this difference is
    // never negative in the next round.
    if (file.size > regionSize - offset) Damaged();
    file.offset = offset;
    offset += file.size;
    index.files.push_back(std::move(file));
  }
  // Bytes that no listed file accounts for make the region invalid too.
  if (index.files.empty() || offset != regionSize) Damaged();
  return index;
}

EmbeddedPageIndex ReadEmbeddedPageIndex(Files& files, int number, const DocumentRegion& region) {
  files.Seek(number, region.position);
  std::vector<std::uint8_t> head = files.ReadBytes(number, kEmbeddedPageHeaderSize);
  // The length is checked against the region before it decides how much the second read asks for.
  // That read goes on where the header's ended, without another seek.
  const std::size_t indexLength = EmbeddedIndexLength(head, region.size);
  const std::vector<std::uint8_t> index = files.ReadBytes(number, indexLength);
  head.insert(head.end(), index.begin(), index.end());
  return ParseEmbeddedPageIndex(head, region.size);
}

std::string EmbeddedPageAddress(std::string_view name) {
  std::string address =
      std::string(kEmbeddedPageScheme) + "://" + std::string(kEmbeddedPageHost) + "/";
  constexpr std::string_view kHex = "0123456789ABCDEF";
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
    if (plain) {
      address += c;
    } else {
      // Each byte is escaped on its own, so a letter of two UTF-8 bytes, C3 A9, becomes "%C3%A9",
      // and a space "%20".
      address += '%';
      address += kHex[byte >> 4];
      address += kHex[byte & 0xF];
    }
  }
  return address;
}

void CheckEmbeddedPageDigest(Files& files, int number, Cryptography& crypto,
                             const SettingsStore& settings, const DocumentRegion& region) {
  // DigestMatches also returns false when no digest is stored, so that case has to be told apart
  // first or a file without one would fail.
  if (!StoredDigest(settings, setting::kEmbeddedPageDigest)) return;
  if (!DigestMatches(files, number, crypto, settings, setting::kEmbeddedPageDigest, region.position,
                     region.size)) {
    Damaged();
  }
}

void CheckEmbeddedPageDigest(std::span<const std::uint8_t> region, Cryptography& crypto,
                             const SettingsStore& settings) {
  const std::optional<Cryptography::ContentDigest> stored =
      StoredDigest(settings, setting::kEmbeddedPageDigest);
  if (!stored) return;
  const std::unique_ptr<Cryptography::ContentHash> hash = crypto.StartContentHash();
  hash->Update(region);
  if (hash->Final() != *stored) Damaged();
}

void CheckEmbeddedPage(FileSystem& fs, Cryptography& crypto, const DocumentState& state) {
  Files& files = fs.FileTable();
  files.Open(kOwnFile, fs.OwnFilePath(), FileMode::Read);
  FileGuard own(files, kOwnFile);
  const std::optional<DocumentRegion> region =
      EmbeddedPageRegionOf(state.settings, files.Length(kOwnFile));
  if (!region) return;
  // The index is dropped here; the call is made for its checks, which refuse a malformed page
  // before the whole region is hashed.
  ReadEmbeddedPageIndex(files, kOwnFile, *region);
  CheckEmbeddedPageDigest(files, kOwnFile, crypto, state.settings, *region);
}

}  // namespace zarqenta
