#pragma once

// zarqenta-brand inspect: the settings of a branded executable and the document region they
// name, read with the viewer's own reader and printed as lines or as one JSON object. No
// password is ever shown.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/cryptography.h"
#include "base/value.h"
#include "brand/printable.h"
#include "container/settings_block.h"

namespace zarqenta::brand {

// The name the listings give a value's type, as --set takes it.
const char* TypeName(ValueType type);

// Whether a setting is shown hidden: every name the viewer takes for the password.
bool IsPasswordName(std::string_view name);

// FilePosition and FileSize as the extraction reads them, and what the file holds there.
struct DocumentRegion {
  std::optional<std::int32_t> position;  // none when the setting cannot be read as a number
  std::optional<std::int32_t> size;
  bool inside = false;
  bool pdf = false;
};

// The splash page a file carries, as the viewer would find it.
struct PageListing {
  std::vector<std::pair<std::string, std::int64_t>> files;  // name and size, the page first
  std::string problem;  // why the viewer would refuse the file; empty when it is sound
};

// What a digest or a signature that is there comes to in a build without libsodium (the Windows
// build): neither good nor bad. Its fingerprint is left out too.
inline constexpr std::string_view kNotChecked = "not checked (no libsodium in this build)";

// The document's chunk digests, as inspect reports them: "ok" when every chunk matches, "bad"
// when some do not (`changed`, 0-based, in order) or the list is damaged (`problem`), kNotChecked
// where this build can't hash.
struct ChunkListing {
  std::string state = "ok";
  std::int64_t count = 0;
  std::int64_t chunkSize = 0;
  std::vector<std::int64_t> changed;
  std::string problem;
};

// How the file guards its document, its digests and its signature, as inspect reports them.
struct ProtectionListing {
  std::string kind = "none";  // "none", "gate" (the password stored in the file), "encrypted"
  // For "encrypted": the scheme's settings as stored, and why the viewer would refuse them.
  std::string scheme;
  std::optional<std::int32_t> version, operations, memory;
  std::string problem;
  // "ok", "missing" or "bad" for the viewer image, the document and the splash page (none
  // without a carried page); kNotChecked for one that is there where this build can't check it.
  std::string viewerDigest = "missing";
  std::string documentDigest = "missing";
  std::optional<std::string> pageDigest;
  std::optional<ChunkListing> chunks;  // none for a file without chunk digests
  std::string signature = "missing";   // "ok", "missing", "bad" or kNotChecked
  std::string fingerprint;             // of the key the signature names, when it can be read
  std::optional<std::array<std::uint8_t, 32>> publicKey;
};

// One line a setting ("name<TAB>type<TAB>value", names and texts as Printable gives them), then
// the document line, then for a carried splash page one "page<TAB>name<TAB>size=N" line a file
// or "page<TAB>damaged: why", then, when the file has an Expires setting, "expiry<TAB>at the
// end of YYYY-MM-DD" (the last day the document may be read) or "expiry<TAB>invalid", then,
// when the file has any of the publisher's switches (AllowPrint, AllowCopy, Resume),
// "reader<TAB>print=yes|no<TAB>copy=yes|no<TAB>resume=yes|no", what they leave the reader
// (resume as the reader's own preference allows).
// Then "protection<TAB>none", "protection<TAB>gate (password stored in the file)" or
// "protection<TAB>encrypted<TAB>scheme=S<TAB>version=V<TAB>operations=N<TAB>memory=N" (with
// "<TAB>damaged: why" when the viewer would refuse them); "digests<TAB>viewer=S<TAB>document=S"
// (and "<TAB>page=S", and for chunk digests "<TAB>chunks=ok (N of B bytes)", "<TAB>chunks=bad
// (changed: 1, 5 of N)" with chunks counted from 1, "<TAB>chunks=bad (why)"); "signature<TAB>S"
// (and "<TAB>fingerprint=F").
std::string TextListing(const std::vector<SettingsEntry>& entries, const DocumentRegion& region,
                        const std::optional<PageListing>& page = std::nullopt,
                        const std::optional<ProtectionListing>& protection = std::nullopt);
// {"settings": [{"name", "type", "value"[, "hidden"]}...], "document": {...}, "page": ...,
// "expiry": ...} and a newline; "page" is null without a carried page, else {"files": [{"name",
// "size"}...], "problem": null or "why"}; "expiry" is null without an Expires setting, else
// {"last_day": "YYYY-MM-DD"} or {"last_day": null} for one that gives no day; "reader" is null
// without the publisher's switches, else {"print", "copy", "resume"} as truth values. Display
// controls in the texts are \u escapes.
// With a protection listing: "protection": {"kind", and for "encrypted" "scheme", "version",
// "operations", "memory", "problem"}, "digests": {"viewer", "document", "page"},
// "signature": {"state", "fingerprint"}.
std::string JsonListing(const std::vector<SettingsEntry>& entries, const DocumentRegion& region,
                        const std::optional<PageListing>& page = std::nullopt,
                        const std::optional<ProtectionListing>& protection = std::nullopt);

// The protection of the file at `path` whose settings are `store` and `block`.
ProtectionListing FindProtection(const std::string& path, const SettingsStore& store,
                                 std::span<const std::uint8_t> block);

// Everything inspect reads of a branded file.
struct Inspection {
  std::vector<SettingsEntry> entries;
  DocumentRegion region;
  std::optional<PageListing> page;
  ProtectionListing protection;
};
// Reads the file at `path` as the viewer would; fails with Failure for a file the viewer
// refuses, with the viewer's reason and number.
Inspection InspectFile(const std::string& path);

// Why the file's signature does not verify against the public key `wanted` ("the file is not
// signed", "its signature does not hold: ...", "it is signed by another key ..."); none when it
// holds and names that key, its digests sound.
std::optional<std::string> NotVerifiedBecause(
    const ProtectionListing& protection,
    const std::array<std::uint8_t, Cryptography::kPublicKeyBytes>& wanted);

// Prints the listing of the file on standard output; a file the reader refuses is reported on
// standard error with the reader's reason and number. With `verifyKey` (a public key file),
// the listing's signature line is the verdict once ("signature<TAB>verified<TAB>fingerprint=F" or
// "signature<TAB>not verified: why"; in JSON "verified" and "not_verified_because" beside the
// state), and the status is 1 unless the file's signature holds, its digests are sound and it
// names that key. Returns the exit status.
int RunInspect(const std::string& path, bool json,
               const std::optional<std::string>& verifyKey = std::nullopt);

}  // namespace zarqenta::brand
