/*
 * Gathers what a branded file carries and prints it as tab-separated text or JSON. InspectFile
 * reads the settings block into a SettingsStore first, since the document, page and protection
 * steps find their parts of the file through it; RunInspect then formats the result and, given a
 * public key, adds a verdict on the signature. Damage to the page, the digests or the signature is
 * told as a state or a problem in the listing, while a Failure that leaves InspectFile ends the
 * run with kExitFailure. DigestState and ChunkState open nothing: they read kOwnFile, which
 * FindProtection has opened.
 */
#include "brand/listing.h"

#include <iostream>
#include <nlohmann/json.hpp>

#include "base/failure.h"
#include "base/names.h"
#include "brand/build.h"
#include "brand/keys.h"
#include "brand/options.h"
#include "brand/settings_review.h"
#include "brand/tool_error.h"
#include "container/content_digests.h"
#include "container/embedded_page.h"
#include "container/encrypted_document.h"
#include "container/extraction.h"
#include "container/publisher_switches.h"
#include "container/settings_store.h"
#include "container/signature.h"
#include "native_platform.h"

namespace zarqenta::brand {

namespace {

using Json = nlohmann::ordered_json;

// A date shows as its count of days, the same number ValueJson gives, so both listings agree.
std::string ValueText(const Value& v) {
  if (v.Type() == ValueType::Date) return Value::Double(v.AsDate().days).ToText();
  return v.ToText();
}

// The chunk digests in the JSON listing, chunks counted from 1 as in the text.
Json ChunkJson(const ChunkListing& c) {
  Json changed = Json::array();
  for (std::int64_t i : c.changed) changed.push_back(i + 1);
  return {{"state", c.state},
          {"count", c.count},
          {"chunk_size", c.chunkSize},
          {"changed", std::move(changed)},
          {"problem", c.problem.empty() ? Json(nullptr) : Json(c.problem)}};
}

Json ValueJson(const Value& v) {
  switch (v.Type()) {
    case ValueType::Int16:
      return v.AsInt16();
    case ValueType::Int32:
      return v.AsInt32();
    case ValueType::Date:
      return v.AsDate().days;
    case ValueType::Single:
      return v.AsSingle();
    case ValueType::Double:
      return v.AsDouble();
    case ValueType::Text:
      return v.AsText();
    case ValueType::Boolean:
      return v.AsBoolean();
    case ValueType::Empty:
      return nullptr;
  }
  return nullptr;
}

// Judges the region by the raw settings, so that a wrong position or size can still be shown. The
// type is the listing's own, not the zarqenta::DocumentRegion that the checks below use. Positions
// count from 1.
DocumentRegion FindDocument(Files& files, const std::string& path, const SettingsStore& store) {
  DocumentRegion r;
  auto asInt32 = [&store](std::string_view name) -> std::optional<std::int32_t> {
    try {
      return store.Read(name).ToInt32();
    } catch (const Failure&) {
      return std::nullopt;
    }
  };
  r.position = asInt32(setting::kDocumentPosition);
  r.size = asInt32(setting::kDocumentSize);
  // Without a usable pair the file isn't opened, and inside and pdf keep their defaults.
  if (!r.position || !r.size || *r.position < 1 || *r.size < 0) return r;
  files.Open(kOwnFile, path, FileMode::Read);
  FileGuard guard(files, kOwnFile);
  const std::int64_t length = files.Length(kOwnFile);
  // Summed in 64 bits, as two large 32-bit values would overflow. Position 101 and size 50 end at
  // byte 150, so a file of 150 bytes holds them and one of 149 does not.
  r.inside = static_cast<std::int64_t>(*r.position) - 1 + *r.size <= length;
  // A document shorter than the magic is simply no PDF; the test keeps the read within the file.
  if (r.inside && *r.size >= static_cast<std::int32_t>(kPdfMagic.size())) {
    files.Seek(kOwnFile, *r.position);
    const std::vector<std::uint8_t> head = files.ReadBytes(kOwnFile, kPdfMagic.size());
    r.pdf = std::string_view(reinterpret_cast<const char*>(head.data()), head.size()) == kPdfMagic;
  }
  return r;
}

// The carried page as the start checks it: its region, then its index.
std::optional<PageListing> FindPage(Files& files, const std::string& path,
                                    const SettingsStore& store) {
  // Opened outside the try: a file that can't be opened ends the inspection, while a damaged page
  // is only told in problem.
  files.Open(kOwnFile, path, FileMode::Read);
  FileGuard guard(files, kOwnFile);
  PageListing page;
  try {
    const std::optional<zarqenta::DocumentRegion> region =
        EmbeddedPageRegionOf(store, files.Length(kOwnFile));
    if (!region) return std::nullopt;
    for (const EmbeddedFile& f : ReadEmbeddedPageIndex(files, kOwnFile, *region).files) {
      page.files.emplace_back(f.name, f.size);
    }
  } catch (const Failure& f) {
    // A page is listed whole or as damaged, never both, so names taken before the failure go.
    page.files.clear();
    page.problem = f.Description() + " (error " + std::to_string(f.Number()) + ")";
  }
  return page;
}

// Position counts from 1. A Failure on the way, be it a stored digest that can't be taken or a
// range that can't be read, is told as "bad", like a digest that differs.
std::string DigestState(Files& files, Cryptography& crypto, const SettingsStore& store,
                        std::string_view name, std::int64_t position, std::int64_t size) {
  try {
    const std::optional<Cryptography::ContentDigest> stored = StoredDigest(store, name);
    if (!stored) return "missing";
    // By now the stored digest has been looked up, so one that StoredDigest refuses is "bad" and
    // an absent one "missing" even in a build that can't compute digests.
    if constexpr (!native::kHasLibsodium) return std::string(kNotChecked);
    return *stored == DigestOfRange(files, kOwnFile, crypto, position, size) ? "ok" : "bad";
  } catch (const Failure&) {
    return "bad";
  }
}

std::optional<ChunkListing> ChunkState(Files& files, Cryptography& crypto,
                                       const SettingsStore& store,
                                       const zarqenta::DocumentRegion& region) {
  ChunkListing listing;
  try {
    const std::optional<ChunkDigests> chunks = StoredChunkDigests(store, region.size);
    // Nothing stored gives no listing, and so no chunks column, rather than a state.
    if (!chunks) return std::nullopt;
    listing.count = static_cast<std::int64_t>(chunks->digests.size());
    listing.chunkSize = chunks->chunkSize;
    if constexpr (!native::kHasLibsodium) {
      listing.state = std::string(kNotChecked);
      return listing;
    }
    listing.changed = ChangedChunks(files, kOwnFile, crypto, *chunks, region.position);
    if (!listing.changed.empty()) listing.state = "bad";
  } catch (const Failure& f) {
    listing.state = "bad";
    listing.problem = f.Description();
  }
  return listing;
}

// How the chunk digests read on the digests line.
std::string ChunkText(const ChunkListing& c) {
  // Comes first, as a failure may have left count and changed unfilled.
  if (!c.problem.empty()) return "bad (" + c.problem + ")";
  const std::string count = std::to_string(c.count);
  // The count is of chunks and the size is the chunk size, not a total: "ok (12 of 65536 bytes)"
  // means twelve chunks.
  if (c.state != "bad") {
    return c.state + " (" + count + " of " + std::to_string(c.chunkSize) + " bytes)";
  }
  // A few of the changed chunks name the damage; all of them would make a line of thousands.
  constexpr std::size_t kNamed = 8;
  std::string named;
  // Changed {0, 4} of 12 chunks reads "bad (changed: 1, 5 of 12)"; with nine changed, eight are
  // named and ", ..." follows.
  for (std::size_t i = 0; i < c.changed.size() && i < kNamed; ++i) {
    named += (i == 0 ? "" : ", ") + std::to_string(c.changed[i] + 1);
  }
  if (c.changed.size() > kNamed) named += ", ...";
  return "bad (changed: " + named + " of " + count + ")";
}

std::optional<std::int32_t> Int32Of(const SettingsStore& store, std::string_view name) {
  try {
    const Value v = store.Read(name);
    if (v.IsEmpty()) return std::nullopt;
    return v.ToInt32();
  } catch (const Failure&) {
    return std::nullopt;
  }
}

}  // namespace

// Encryption, digests and signature are looked at one by one, so that damage to one is told beside
// the others. The block is the settings' bytes as read, which CheckSignature takes along with the
// decoded store.
ProtectionListing FindProtection(const std::string& path, const SettingsStore& store,
                                 std::span<const std::uint8_t> block) {
  ProtectionListing p;
  native::PlatformFiles files;
  native::PlatformCryptography crypto;
  files.Open(kOwnFile, path, FileMode::Read);
  FileGuard guard(files, kOwnFile);
  const std::int64_t length = files.Length(kOwnFile);
  std::optional<zarqenta::DocumentRegion> region;
  // A region that can't be had doesn't end the listing: region stays empty, which gives an
  // encrypted file its problem and sets the viewer and document digests to "bad".
  try {
    region = DocumentRegionOf(store, length);
  } catch (const Failure&) {
  }
  if (IsEncrypted(store)) {
    p.kind = "encrypted";
    p.scheme = store.Read(setting::kEncryption).ToText();
    p.version = Int32Of(store, setting::kEncryptionVersion);
    p.operations = Int32Of(store, setting::kKeyOperations);
    p.memory = Int32Of(store, setting::kKeyMemory);
    // EncryptionOf is called only to see whether it throws, and its result is dropped. A missing
    // region is thrown here too, so that one handler words both.
    try {
      if (!region) throw Failure(err::kInputPastEnd);
      (void)EncryptionOf(store, region->size);
    } catch (const Failure& f) {
      p.problem = f.Description() + " (error " + std::to_string(f.Number()) + ")";
    }
  } else if (LeadingNumber(store.Read(setting::kProtected, Value::Text("0")).ToText()) > 0) {
    // An absent setting reads as "0" and is no gate; only a number above 0 is. Otherwise kind
    // keeps its default, which TextListing prints as "none".
    p.kind = "gate";
  }
  if (region) {
    // The viewer is all that comes before the document: with the document at 1001, bytes 1 to
    // 1000.
    p.viewerDigest =
        DigestState(files, crypto, store, setting::kViewerDigest, 1, region->position - 1);
    p.documentDigest =
        DigestState(files, crypto, store, setting::kDocumentDigest, region->position, region->size);
    p.chunks = ChunkState(files, crypto, store, *region);
  } else {
    p.viewerDigest = p.documentDigest = "bad";
  }
  try {
    if (const std::optional<zarqenta::DocumentRegion> pageRegion =
            EmbeddedPageRegionOf(store, length)) {
      p.pageDigest = DigestState(files, crypto, store, setting::kEmbeddedPageDigest,
                                 pageRegion->position, pageRegion->size);
    }
  } catch (const Failure&) {
    p.pageDigest = "bad";
  }
  if constexpr (!native::kHasLibsodium) {
    // Neither the signature nor the fingerprint (a BLAKE2b digest of the key) can be had here.
    try {
      p.signature = SignatureOf(store) ? std::string(kNotChecked) : std::string("missing");
    } catch (const Failure&) {
      p.signature = "bad";
    }
    return p;
  }
  const SignatureCheck check = CheckSignature(files, kOwnFile, crypto, store, block, length);
  // The key is told whenever the signature could be read, even if it fails below; it names a
  // signer only when the state is "ok".
  if (check.signature) {
    p.publicKey = check.signature->publicKey;
    p.fingerprint = KeyFingerprint(crypto, check.signature->publicKey);
  }
  switch (check.state) {
    case SignatureState::Missing:
      p.signature = "missing";
      break;
    // A file without chunk digests is judged by its document digest alone; with them, one changed
    // chunk is enough for "bad".
    case SignatureState::Holds:
      // The document's digests are signed; the file holds as signed only when they match too.
      p.signature =
          p.documentDigest == "ok" && (!p.chunks || p.chunks->state == "ok") ? "ok" : "bad";
      break;
    case SignatureState::Fails:
      p.signature = "bad";
      break;
  }
  return p;
}

const char* TypeName(ValueType type) {
  switch (type) {
    case ValueType::Int16:
      return "int16";
    case ValueType::Int32:
      return "int32";
    case ValueType::Date:
      return "date";
    case ValueType::Text:
      return "text";
    case ValueType::Boolean:
      return "bool";
    case ValueType::Single:
      return "single";
    case ValueType::Double:
      return "double";
    case ValueType::Empty:
      return "empty";
  }
  return "unknown";
}

// The viewer finds its password under any name its store takes for "Password", so that is the
// rule for what never shows: any name its store takes for a hidden row.
bool IsPasswordName(std::string_view name) {
  for (const SettingRow* row : kSettingRows) {
    if (row->shown == Shown::kHidden && SameSettingName(name, *row)) return true;
  }
  return false;
}

// What the publisher's switches leave the reader, when the file has any of them.
struct ReaderSwitches {
  bool print = true;
  bool copy = true;
  bool resume = true;  // unless the reader's own preference says otherwise
};
// Gives nothing when none of the three switches is set, which leaves the reader line out; with one
// set, all three are shown, the others as their functions decide.
std::optional<ReaderSwitches> SwitchesOf(const std::vector<SettingsEntry>& entries) {
  SettingsStore store;
  store.Assign(entries);
  if (store.Read(setting::kAllowPrint).IsEmpty() && store.Read(setting::kAllowCopy).IsEmpty() &&
      store.Read(setting::kResume).IsEmpty()) {
    return std::nullopt;
  }
  return ReaderSwitches{PrintAllowed(store), CopyAllowed(store), ResumeAllowed(store, true)};
}

// Each line is a record with its fields parted by tabs. The settings come first under their own
// names, so a setting may look like one of the lines that follow; RunInspect counts on this order.
std::string TextListing(const std::vector<SettingsEntry>& entries, const DocumentRegion& region,
                        const std::optional<PageListing>& page,
                        const std::optional<ProtectionListing>& protection) {
  std::string out;
  for (const SettingsEntry& e : entries) {
    out += Printable(e.name) + '\t' + TypeName(e.value.Type()) + '\t' +
           (IsPasswordName(e.name) ? std::string("(hidden)") : Printable(ValueText(e.value))) +
           '\n';
  }
  auto number = [](const std::optional<std::int32_t>& v) {
    return v ? std::to_string(*v) : std::string("invalid");
  };
  out += "document\tposition=" + number(region.position) + "\tsize=" + number(region.size) +
         "\tinside=" + (region.inside ? "yes" : "no") + "\tpdf=" + (region.pdf ? "yes" : "no") +
         '\n';
  if (page) {
    for (const auto& [name, size] : page->files) {
      out += "page\t" + Printable(name) + "\tsize=" + std::to_string(size) + '\n';
    }
    if (!page->problem.empty()) out += "page\tdamaged: " + page->problem + '\n';
  }
  if (const Expiry expiry = ExpiryOf(entries); expiry.present) {
    out += "expiry\t" + ExpiryText(expiry) + '\n';
  }
  if (const std::optional<ReaderSwitches> reader = SwitchesOf(entries)) {
    auto yes = [](bool on) { return on ? "yes" : "no"; };
    out += std::string("reader\tprint=") + yes(reader->print) + "\tcopy=" + yes(reader->copy) +
           "\tresume=" + yes(reader->resume) + '\n';
  }
  if (protection) {
    const ProtectionListing& p = *protection;
    auto number = [](const std::optional<std::int32_t>& v) {
      return v ? std::to_string(*v) : std::string("invalid");
    };
    if (p.kind == "encrypted") {
      out += "protection\tencrypted\tscheme=" + Printable(p.scheme) +
             "\tversion=" + number(p.version) + "\toperations=" + number(p.operations) +
             "\tmemory=" + number(p.memory);
      if (!p.problem.empty()) out += "\tdamaged: " + p.problem;
      out += '\n';
    } else if (p.kind == "gate") {
      out += "protection\tgate (password stored in the file)\n";
    } else {
      out += "protection\tnone\n";
    }
    // The page and chunks columns are left out when there is nothing to tell of them, which
    // differs from a digest told as "missing".
    out += "digests\tviewer=" + p.viewerDigest + "\tdocument=" + p.documentDigest +
           (p.pageDigest ? "\tpage=" + *p.pageDigest : std::string()) +
           (p.chunks ? "\tchunks=" + ChunkText(*p.chunks) : std::string()) + '\n';
    // RunInspect finds this line by the last newline, "signature" and tab in the text and replaces
    // it, so a change to its start or place must be made there too.
    out += "signature\t" + p.signature +
           (p.fingerprint.empty() ? std::string() : "\tfingerprint=" + p.fingerprint) + '\n';
  }
  return out;
}

// Where the text leaves a line out, the JSON keeps the key with null, so page, expiry and reader
// are always present. The protection, digests and signature keys come only with a protection.
std::string JsonListing(const std::vector<SettingsEntry>& entries, const DocumentRegion& region,
                        const std::optional<PageListing>& page,
                        const std::optional<ProtectionListing>& protection) {
  Json settings = Json::array();
  for (const SettingsEntry& e : entries) {
    Json item = {{"name", e.name}, {"type", TypeName(e.value.Type())}};
    if (IsPasswordName(e.name)) {
      item["value"] = nullptr;
      item["hidden"] = true;
    } else {
      item["value"] = ValueJson(e.value);
    }
    settings.push_back(std::move(item));
  }
  auto optional = [](const std::optional<std::int32_t>& v) -> Json {
    return v ? Json(*v) : Json(nullptr);
  };
  const Json document = {{"position", optional(region.position)},
                         {"size", optional(region.size)},
                         {"inside", region.inside},
                         {"pdf", region.pdf}};
  Json expires = nullptr;
  if (const Expiry expiry = ExpiryOf(entries); expiry.present) {
    // An expiry without a last day gives an object with a null last_day, as opposed to null for no
    // expiry.
    expires = {{"last_day", expiry.lastDay ? Json(DayText(*expiry.lastDay)) : Json(nullptr)}};
  }
  Json pageJson = nullptr;
  if (page) {
    Json files = Json::array();
    for (const auto& [name, size] : page->files) files.push_back({{"name", name}, {"size", size}});
    pageJson = {{"files", std::move(files)},
                {"problem", page->problem.empty() ? Json(nullptr) : Json(page->problem)}};
  }
  Json reader = nullptr;
  if (const std::optional<ReaderSwitches> r = SwitchesOf(entries)) {
    reader = {{"print", r->print}, {"copy", r->copy}, {"resume", r->resume}};
  }
  Json all = {{"settings", std::move(settings)},
              {"document", document},
              {"page", std::move(pageJson)},
              {"expiry", std::move(expires)},
              {"reader", std::move(reader)}};
  if (protection) {
    const ProtectionListing& p = *protection;
    auto optional32 = [](const std::optional<std::int32_t>& v) -> Json {
      return v ? Json(*v) : Json(nullptr);
    };
    Json kind = {{"kind", p.kind}};
    if (p.kind == "encrypted") {
      kind["scheme"] = p.scheme;
      kind["version"] = optional32(p.version);
      kind["operations"] = optional32(p.operations);
      kind["memory"] = optional32(p.memory);
      kind["problem"] = p.problem.empty() ? Json(nullptr) : Json(p.problem);
    }
    all["protection"] = std::move(kind);
    all["digests"] = {{"viewer", p.viewerDigest},
                      {"document", p.documentDigest},
                      {"page", p.pageDigest ? Json(*p.pageDigest) : Json(nullptr)},
                      {"chunks", p.chunks ? ChunkJson(*p.chunks) : Json(nullptr)}};
    all["signature"] = {
        {"state", p.signature},
        {"fingerprint", p.fingerprint.empty() ? Json(nullptr) : Json(p.fingerprint)}};
  }
  // Names and texts come from the inspected file and may not be valid UTF-8; the replace handler
  // puts U+FFFD for bad bytes, where the default one would throw.
  return EscapeDisplayControls(all.dump(2, ' ', false, Json::error_handler_t::replace)) + "\n";
}

// Returns nothing when the file is verified. The order matters: the key is compared only once the
// signature is "ok", as a matching key on a signature that doesn't hold proves nothing.
std::optional<std::string> NotVerifiedBecause(
    const ProtectionListing& protection,
    const std::array<std::uint8_t, Cryptography::kPublicKeyBytes>& wanted) {
  if (protection.signature == "missing") return "the file is not signed";
  if (protection.signature != "ok") {
    return "its signature does not hold: it was changed after it was signed";
  }
  if (!protection.publicKey || *protection.publicKey != wanted) {
    return "it is signed by another key (fingerprint " + protection.fingerprint + ")";
  }
  return std::nullopt;
}

Inspection InspectFile(const std::string& path) {
  native::PlatformFiles files;
  SettingsStore store;
  Inspection inspection;
  const std::vector<std::uint8_t> block = ReadSettingsBlock(files, path);
  store.Replace(block);
  if (store.Entries().empty()) (void)DecodeSettingsBlock(block);  // a damaged block fails here
  inspection.region = FindDocument(files, path, store);
  inspection.page = FindPage(files, path, store);
  inspection.protection = FindProtection(path, store, block);
  inspection.entries = store.Entries();
  return inspection;
}

// Returns 0 only when the file was inspected, the listing written and, with a key given, the
// signature verified. A ToolError from ReadPublicKey is not caught here.
int RunInspect(const std::string& path, bool json, const std::optional<std::string>& verifyKey) {
  // A key file that can't be read is the publisher's mistake, told before anything else.
  std::optional<std::array<std::uint8_t, Cryptography::kPublicKeyBytes>> wanted;
  if (verifyKey) wanted = ReadPublicKey(*verifyKey);
  Inspection inspection;
  try {
    inspection = InspectFile(path);
  } catch (const Failure& f) {
    std::cerr << "zarqenta-brand: " << path << ": " << f.Description() << " (error " << f.Number()
              << ")\n";
    return kExitFailure;
  }
  // Binds by the order of Inspection's members, so reordering them there changes what these names
  // mean.
  const auto& [entries, region, page, protection] = inspection;
  std::string listing = json ? JsonListing(entries, region, page, protection)
                             : TextListing(entries, region, page, protection);
  std::optional<std::string> notVerified;
  if (wanted) {
    // The verdict once, in place of the signature's own state, which holds for any key.
    notVerified = NotVerifiedBecause(protection, *wanted);
    if (json) {
      // The finished text is parsed to add two keys; parsing undoes its escapes, so
      // EscapeDisplayControls has to run again.
      Json all = Json::parse(listing);
      all["signature"]["verified"] = !notVerified;
      all["signature"]["not_verified_because"] = notVerified ? Json(*notVerified) : Json(nullptr);
      listing =
          EscapeDisplayControls(all.dump(2, ' ', false, Json::error_handler_t::replace)) + "\n";
    } else if (const std::size_t at = listing.rfind("\nsignature\t"); at != std::string::npos) {
      // The last line of that name is the signature's own; a setting of the name comes before.
      const std::size_t end = listing.find('\n', at + 1);
      // The newlines on both sides stay: with at 100 and end 140, the 39 characters from 101 are
      // replaced.
      listing.replace(at + 1, end - at - 1,
                      notVerified ? "signature\tnot verified: " + *notVerified
                                  : "signature\tverified\tfingerprint=" + protection.fingerprint);
    }
  }
  std::cout << listing;
  // Buffered output may fail only when it is written out, for instance on a full disk, so the
  // flush comes before the test.
  std::cout.flush();
  if (!std::cout) {
    std::cerr << "zarqenta-brand: cannot write the output\n";
    return kExitFailure;
  }
  return notVerified ? kExitFailure : 0;
}

}  // namespace zarqenta::brand
