#pragma once

// zarqenta-brand build: the viewer, the document and the settings written as one branded
// executable.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/secret.h"
#include "brand/input_file.h"
#include "brand/options.h"
#include "brand/writer.h"
#include "native_platform.h"

namespace zarqenta::brand {

// How a PDF document starts: build looks for it in the document, inspect in the region the
// settings name.
inline constexpr std::string_view kPdfMagic = "%PDF-";

// The longest password a build takes, in bytes; a longer password file is refused.
inline constexpr std::size_t kMostPasswordBytes = 4096;

// An embedded splash page as the settings place it: right after the document.
struct EmbeddedPagePlace {
  std::string pageName;   // the page's own file name, the first of the region
  std::int64_t size = 0;  // the region's bytes
};

// The settings of a build: the defaults, the options over them, the document's region (it
// starts after `documentStart` bytes) and the embedded page's (right after the document), then each
// --set in order. A password, when given, protects the document: it is stored as the Secret it
// is (Setting::secretText). Fails with ToolError when a region does not fit the settings and with
// UsageError for a --set that does not parse.
std::vector<Setting> SettingsFor(const BuildOptions& options,
                                 std::shared_ptr<const Secret> password, std::int64_t documentStart,
                                 std::int64_t documentSize,
                                 const std::optional<EmbeddedPagePlace>& page = std::nullopt);

// Why `path` can't be branded as a PDF document (it can't be read, or it does not start with
// "%PDF-"), without the hint that names the fix; none when it can.
std::optional<std::string> DocumentProblem(const std::string& path);

// "<path>: the document looks damaged (<damage>), and a reader would get an error in place of
// its pages", without the fix; `damage` as PdfStructureProblem gives it.
std::string DamagedDocumentText(const std::string& path, const std::string& damage);

// About how many bytes a branded file of these parts takes: the parts and room for its settings.
std::int64_t ExpectedOutputBytes(std::int64_t documentStart, std::int64_t documentSize,
                                 std::int64_t pageSize);

// What a program that builds supplies beyond the options: the tool reads the password from a
// file or standard input and prints to the terminal, the publisher's window hands over what was
// typed and shows the rest.
struct BuildHooks {
  // The password of a build that has one (options.passwordFile, passwordStdin or
  // passwordGiven), asked for once nothing else can refuse the build, handed over as a Secret.
  std::function<Secret()> password;
  // Files the output must not be, besides the viewer and the document, each with the option
  // that named it.
  std::vector<std::pair<std::string, FileKey>> otherInputs;
  // Each warning as it is found.
  std::function<void(const std::string&)> warn;
  // How many of the bytes to write are written, as the writing goes; returning false stops the
  // build, which then fails with BuildCancelled and leaves nothing at the output.
  std::function<bool(std::int64_t written, std::int64_t total)> progress;
};

// What a build wrote.
struct BuildResult {
  std::int64_t total = 0;  // the branded file's bytes
  std::string summary;     // "wrote OUTPUT: N bytes, ..." as the tool prints it
};

// Checks the options, the inputs and the output path, then writes the output whole or not at
// all (the mode 0777 less the umask). Fails with UsageError or ToolError naming the fix.
BuildResult Build(const BuildOptions& options, native::PlatformCryptography& crypto,
                  const BuildHooks& hooks);

// Checks the options, the inputs and the output path, warns about what --set wrote that an
// option would have been refused for, then writes the output whole or not at all, with the
// mode 0777 less the umask. SIGINT, SIGTERM and SIGHUP while it writes remove the temporary
// file. Prints the summary line unless --quiet. Returns the exit status.
int RunBuild(const BuildOptions& options);
// The same with the cryptography given: the key derivation, the stream, the digests and the
// signature are `crypto`'s (the fuzz seeds are made with a stand-in key derivation). Where it
// has no libsodium (the Windows build) encryption and --sign are refused before any file is
// touched and the file is written without digests, with a warning.
int RunBuild(const BuildOptions& options, native::PlatformCryptography& crypto);

}  // namespace zarqenta::brand
