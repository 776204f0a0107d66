#include "brand/build.h"

#include <algorithm>
#include <array>
#include <iostream>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "base/chunk_digests.h"
#include "base/failure.h"
#include "base/format_version.h"
#include "base/names.h"
#include "base/secret.h"
#include "brand/input_file.h"
#include "brand/keys.h"
#include "brand/listing.h"
#include "brand/output_file.h"
#include "brand/output_room.h"
#include "brand/page_files.h"
#include "brand/page_references.h"
#include "brand/parallel_digests.h"
#include "brand/pdf_structure.h"
#include "brand/portable.h"
#include "brand/printable.h"
#include "brand/settings_review.h"
#include "brand/tool_error.h"
#include "container/carried_libraries.h"
#include "container/embedded_page.h"
#include "container/encrypted_document.h"
#include "container/signature.h"
#include "container/viewer_image.h"
#include "native_platform.h"

namespace zarqenta::brand {

namespace {

bool StartsWithCarriedMark(const InputFile& file) {
  std::uint8_t head[kCarriedMark.size()] = {};
  try {
    file.ReadAt(0, head);
  } catch (const Failure&) {
    return false;  // shorter than the mark
  }
  return std::string_view(reinterpret_cast<const char*>(head), sizeof head) == kCarriedMark;
}

bool StartsWithPdfMagic(const InputFile& file) {
  std::uint8_t head[kPdfMagic.size()] = {};
  try {
    file.ReadAt(0, head);
  } catch (const Failure&) {
    return false;  // shorter than the mark, or not readable: no PDF either way
  }
  // The bytes read have no terminating zero, so the view is given its length.
  return std::string_view(reinterpret_cast<const char*>(head), sizeof head) == kPdfMagic;
}

std::string NotPdfText(const std::string& path) {
  return Printable(path) + ": not a PDF document (it does not start with \"" +
         std::string(kPdfMagic) + "\")";
}

void Warn(const BuildHooks& hooks, const std::string& warning) {
  // The hook is optional, and calling an empty std::function would throw.
  if (hooks.warn) hooks.warn(warning);
}

// The password file's or standard input's whole content, one trailing newline (LF or CR LF)
// removed, read straight into a Secret; at most kMostPasswordBytes are read, and one more tells
// a longer one.
template <typename Read>
Secret ReadPassword(const Read& read, const std::string& name) {
  Secret text = Secret::OfSize(kMostPasswordBytes + 1);
  const std::span<std::uint8_t> buffer = text.Writable();
  std::size_t got = 0;
  while (got < buffer.size()) {
    std::size_t n = 0;
    try {
      n = read(buffer.subspan(got));
    } catch (const std::runtime_error& e) {
      throw ToolError(name + ": read failed: " + e.what());
    }
    if (n == 0) break;
    got += n;
  }
  if (got > kMostPasswordBytes) {
    throw ToolError(name + ": the password is longer than " + std::to_string(kMostPasswordBytes) +
                    " bytes; give a file that holds the password alone");
  }
  text.Truncate(got);
  if (!text.Empty() && text.View().back() == '\n') {
    text.PopBack();
    if (!text.Empty() && text.View().back() == '\r') text.PopBack();
  }
  // An empty password would let anyone in by cancelling the prompt.
  if (text.Empty()) throw ToolError(name + ": the password is empty");
  return text;
}

// The output path as it stands: refused when it is one of the inputs under any name, when it is
// no regular file, and when it is one and --force was not given.
void CheckOutput(const BuildOptions& o,
                 const std::vector<std::pair<std::string, FileKey>>& inputs) {
  const OutputPlace place = PlaceOf(o.output);
  if (place.target) {
    for (const auto& [option, input] : inputs) {
      // Compares the files' keys and not their paths, so an input reached by another name is found
      // too. This comes before the question of --force, which therefore cannot allow an input to
      // be replaced.
      if (*place.target == input) {
        throw ToolError("--output " + o.output + " is the same file as " + option +
                        "; choose another --output");
      }
    }
  }
  if (!place.exists) return;  // nothing there: made new
  if (place.kind != nullptr) {
    throw ToolError("--output " + o.output + " is " + place.kind +
                    ", not a regular file; choose another --output");
  }
  if (!o.force) {
    throw ToolError("--output " + o.output + " already exists; give --force to replace it");
  }
}

// The viewer image of the --viewer file: its bytes, refused unless it carries the format note
// and, without --rebrand, nothing after its image.
ViewerImage CheckViewer(const BuildOptions& o, const InputFile& viewer) {
  ViewerImage image;
  try {
    image = ReadViewerImage(static_cast<std::uint64_t>(viewer.Size()),
                            [&](std::uint64_t offset, std::span<std::uint8_t> out) {
                              viewer.ReadAt(static_cast<std::int64_t>(offset), out);
                            });
  } catch (const ImageError& e) {
    throw ToolError(o.viewer + " is not a Zarqenta viewer (" + e.what() +
                    "); give the viewer program as --viewer");
  } catch (const Failure& f) {
    throw ToolError(o.viewer + ": read failed: " + f.Description());
  }
  if (!image.formatVersion) {
    throw ToolError(o.viewer + " is not a Zarqenta viewer (it carries no " +
                    std::string(kFormatNoteSection) +
                    " format note); give the viewer program as --viewer");
  }
  const auto size = static_cast<std::uint64_t>(viewer.Size());
  // Bytes after the image mean the file already carries a branding: with an image end of 1000 in a
  // file of 1500, the message tells of 500. Build copies only up to imageEnd, so --rebrand leaves
  // the old tail and document behind.
  if (image.imageEnd < size && !o.rebrand) {
    throw ToolError(o.viewer + " is already branded (" + std::to_string(size - image.imageEnd) +
                    " bytes follow its viewer image); give --rebrand to brand its viewer image "
                    "again, or the plain viewer");
  }
  return image;
}

// The least viewer format version the options ask for, and the option that asks for it.
struct AskedFormat {
  std::int32_t format = 1;
  std::string_view option = "a branded file";
};
AskedFormat NewestFormatAskedFor(const BuildOptions& o) {
  // The newest format any option asks for.
  if (Encrypts(o)) {
    return {kChunkEncryptionFormat, o.passwordFile    ? "--password-file"
                                    : o.passwordStdin ? "--password-stdin"
                                                      : "a password"};
  }
  if (o.sign) return {kProtectionFormat, "--sign"};
  if (o.noPrint) return {kProtectionFormat, "--no-print"};
  if (o.noCopy) return {kProtectionFormat, "--no-copy"};
  if (o.splashPage) return {kEmbeddedPageFormat, "--splash-page"};
  if (o.expires) return {kExpiresFormat, "--expires"};
  // A plain option an older viewer must not ignore asks for its row's format.
  AskedFormat need;
  for (const SettingRow* row : kSettingRows) {
    if (row->optionKind == OptionKind::kPlain && row->older == WhenOlder::kRefuses &&
        row->since > need.format && o.plain.contains(row->name)) {
      need = {row->since, row->option};
    }
  }
  return need;
}

// What this build's cryptography cannot do is refused before any file is touched, naming the
// fix; the Windows build has no libsodium.
void RefuseWhatNeedsLibsodium(const BuildOptions& o) {
  // Both RunBuild and Build call this: the first before it opens a password file, the second for
  // callers that come to it directly.
  if constexpr (!native::kHasLibsodium) {
    if (Encrypts(o)) {
      throw ToolError(
          "encryption needs libsodium, which this Windows build of zarqenta-brand lacks: brand on "
          "Linux, or pass --legacy-password for the stored-password form");
    }
    if (o.sign) {
      throw ToolError(
          "--sign needs libsodium, which this Windows build of zarqenta-brand lacks: sign on "
          "Linux");
    }
  }
}

Cryptography::KeyLimits LimitsOf(const BuildOptions& o) {
  // The default must be the same word as in Summary, which reports it. Anything but the two names
  // below gets the interactive limits.
  const std::string kdf = o.kdf.value_or("interactive");
  if (kdf == "sensitive") return native::PlatformCryptography::SensitiveLimits();
  if (kdf == "moderate") return native::PlatformCryptography::ModerateLimits();
  return native::PlatformCryptography::InteractiveLimits();
}

std::string Base64Of(std::span<const std::uint8_t> bytes) {
  return native::PlatformCryptography::Base64(bytes);
}

// The bytes written so far told to the caller, who may stop the build.
class Progress {
 public:
  // Holds the hooks by reference, so they must outlive it.
  Progress(const BuildHooks& hooks, std::int64_t total) : hooks_(hooks), total_(total) {}
  void Advance(std::int64_t bytes) {
    written_ += bytes;
    // A hook that returns false ends the build by an exception, which leaves Build before the
    // output is committed.
    if (hooks_.progress && !hooks_.progress(written_, total_)) throw BuildCancelled();
  }

 private:
  const BuildHooks& hooks_;
  std::int64_t total_;
  std::int64_t written_ = 0;
};

// Writes the document in chunks of EncryptedChunks::kPlainChunkBytes read from `document`, each
// sealed on its own as it is read and fed to `hash` as written.
void WriteEncrypted(OutputFile& out, const InputFile& document, const std::string& path,
                    std::int64_t size, const native::PlatformCryptography::ChunkSealer& sealer,
                    Cryptography::ContentHash& hash, Progress& progress) {
  const EncryptedChunks chunks = EncryptedChunks::OfPlainSize(size);
  std::vector<std::uint8_t> plain(static_cast<std::size_t>(EncryptedChunks::kPlainChunkBytes));
  // The document's plain bytes are wiped however the writing ends.
  struct Wiped {
    std::vector<std::uint8_t>& bytes;
    ~Wiped() { WipeMemory(bytes.data(), bytes.size()); }
  } wiped{plain};
  for (std::int64_t index = 0; index < chunks.count; ++index) {
    const auto n = static_cast<std::size_t>(chunks.PlainLength(index));
    try {
      document.ReadAt(chunks.PlainStart(index), std::span(plain.data(), n));
    } catch (const Failure& f) {
      throw ToolError(path + ": read failed: " + f.Description());
    }
    const std::vector<std::uint8_t> sealed =
        sealer.Seal(static_cast<std::uint64_t>(index), static_cast<std::uint64_t>(chunks.count),
                    {plain.data(), n});
    hash.Update(sealed);
    out.Write(sealed);
    progress.Advance(static_cast<std::int64_t>(sealed.size()));
  }
}

// The document size given here is the plain one, while the total counts the sealed stream. In the
// splash part the absent address is tested first, because the later cases read it.
std::string Summary(const BuildOptions& o, std::int64_t total, std::int64_t documentSize,
                    const Outcome& outcome, const std::string& pageSummary,
                    const std::string& fingerprint) {
  return "wrote " + Printable(o.output) + ": " + std::to_string(total) + " bytes, document " +
         std::to_string(documentSize) + " bytes, protected " +
         (Encrypts(o)                 ? "yes (encrypted, " + o.kdf.value_or("interactive") + ")"
          : outcome.protectedDocument ? std::string("yes (password stored in the file)")
                                      : std::string("no")) +
         (fingerprint.empty() ? std::string() : ", signed by " + fingerprint) + ", splash " +
         (!outcome.splashAddress           ? std::string("none")
          : outcome.splashAddress->empty() ? std::string("with no address")
          : !pageSummary.empty()           ? "embedded " + Printable(pageSummary)
                                           : Printable(*outcome.splashAddress)) +
         ", expires " + (outcome.expiry.present ? ExpiryText(outcome.expiry) : std::string("none"));
}

}  // namespace

std::string DamagedDocumentText(const std::string& path, const std::string& damage) {
  return Printable(path) + ": the document looks damaged (" + damage +
         "), and a reader would get an error in place of its pages";
}

std::int64_t ExpectedOutputBytes(std::int64_t documentStart, std::int64_t documentSize,
                                 std::int64_t pageSize) {
  // The settings block and the packager's record are a few kilobytes; 64 KiB covers them.
  constexpr std::int64_t kTailAllowance = 64 * 1024;
  return documentStart + documentSize + pageSize + kTailAllowance;
}

// Runs Build's first checks on the document alone and returns the text of the problem instead of
// throwing it, so a caller can tell it early. It knows nothing of --not-pdf, so the caller must
// allow for that option.
std::optional<std::string> DocumentProblem(const std::string& path) {
  try {
    const InputFile document = InputFile::Open(path, "--document");
    if (!StartsWithPdfMagic(document)) return NotPdfText(path);
  } catch (const std::exception& e) {
    return e.what();
  }
  return std::nullopt;
}

std::vector<Setting> SettingsFor(const BuildOptions& o, std::shared_ptr<const Secret> password,
                                 std::int64_t documentStart, std::int64_t documentSize,
                                 const std::optional<EmbeddedPagePlace>& page) {
  std::vector<Setting> settings = DefaultSettings(native::FileNameOf(o.document));
  // A key the viewer never reads, so base/names.h does not name it.
  SetSetting(settings, "nameofbrand", Value::Text(native::FileNameOf(o.output)));
  if (password) {
    SetSetting(settings, setting::kProtected, Value::Int16(1));
    SetSecretSetting(settings, setting::kPassword, std::move(password));
  }
  // The plain options in the table's order; a default of the same name keeps its place.
  for (const SettingRow* row : kSettingRows) {
    if (const auto it = o.plain.find(row->name); it != o.plain.end()) {
      SetSetting(settings, *row, Value::Text(it->second));
    }
  }
  if (o.splash) {
    SetSetting(settings, setting::kSplash, Value::Boolean(true));
    SetSetting(settings, setting::kSplashAddress, Value::Text(*o.splash));
  }
  if (o.splashSize) {
    const SplashSize size = ParseSplashSize(*o.splashSize);
    SetSetting(settings, setting::kSplashWidth, Value::Text(std::to_string(size.width)));
    SetSetting(settings, setting::kSplashHeight, Value::Text(std::to_string(size.height)));
  }
  if (o.scrollbars) {
    const ScrollBars bars = ParseScrollBars(*o.scrollbars);
    SetSetting(settings, setting::kScrollBars, Value::Int16(bars.right || bars.bottom ? 1 : 0));
    SetSetting(settings, setting::kRightScrollBar, Value::Int16(bars.right ? 1 : 0));
    SetSetting(settings, setting::kBottomScrollBar, Value::Int16(bars.bottom ? 1 : 0));
  }
  if (o.exitUrl) {
    SetSetting(settings, setting::kExitPage, Value::Boolean(true));
    SetSetting(settings, setting::kExitAddress, Value::Text(*o.exitUrl));
  }
  try {
    SetDocumentRegion(settings, documentStart + 1, documentSize);
  } catch (const std::length_error& e) {
    throw ToolError(e.what());
  }
  if (page) {
    try {
      SetEmbeddedPageRegion(settings, page->pageName, documentStart + documentSize + 1, page->size);
    } catch (const std::length_error& e) {
      throw ToolError(e.what());
    }
  }
  if (o.expires) {
    // Whether the day has passed is CheckBuildOptions's business.
    const std::int32_t lastDay = ParseExpires(*o.expires, std::numeric_limits<std::int32_t>::min());
    SetSetting(settings, setting::kExpires, Value::FromDate(ExpiresValue(lastDay)));
  }
  if (o.noPrint) SetSetting(settings, setting::kAllowPrint, Value::Boolean(false));
  if (o.noCopy) SetSetting(settings, setting::kAllowCopy, Value::Boolean(false));
  // An older viewer ignores Resume harmlessly: it never resumes.
  if (o.noResume) SetSetting(settings, setting::kResume, Value::Boolean(false));
  if (o.resume) SetSetting(settings, setting::kResume, Value::Boolean(true));
  if (const AskedFormat need = NewestFormatAskedFor(o); need.format > 1) {
    SetSetting(settings, setting::kMinimumViewer, Value::Int32(need.format));
  }
  for (const std::string& assignment : o.sets) {
    Setting s = ParseSet(assignment);
    SetSetting(settings, s.name, std::move(s.value));
  }
  return settings;
}

namespace {

// What a build will write, found before a byte is: the inputs open and checked, the signing key
// read, the embedded page encoded and where each part goes.
struct BuildPlan {
  std::int32_t today = 0;
  InputFile viewer;
  InputFile document;
  Secret secretKey{};  // for --sign, wiped however the build ends
  ViewerImage image{};
  std::vector<std::uint8_t> pageRegion{};
  std::optional<EmbeddedPagePlace> page{};
  std::string pageSummary{};  // what the summary says of an embedded page
  bool encrypts = false;
  std::int64_t imageSize = 0;
  std::optional<CarriedRegionFile> carried{};  // --portable
  std::int64_t carriedStart = 0;               // where the carried libraries go, behind the image
  std::int64_t documentStart = 0;
  std::int64_t plainSize = 0;     // the document's own bytes
  std::int64_t documentSize = 0;  // the region's: the document itself, or its sealed stream
  std::int64_t pageSize = 0;
};

// Everything that can be wrong with the arguments, found before any file is touched, and
// everything that can be wrong with the files, before a byte is written.
BuildPlan PlanBuild(const BuildOptions& o, const BuildHooks& hooks) {
  const std::int32_t today = Today();
  CheckBuildOptions(o, today);
  RefuseWhatNeedsLibsodium(o);

  BuildPlan plan{.today = today,
                 .viewer = InputFile::Open(o.viewer, "--viewer"),
                 .document = InputFile::Open(o.document, "--document")};
  std::vector<std::pair<std::string, FileKey>> inputs = {{"--viewer", plan.viewer.Key()},
                                                         {"--document", plan.document.Key()}};
  inputs.insert(inputs.end(), hooks.otherInputs.begin(), hooks.otherInputs.end());
  if (o.carriedLibraries) {
    plan.carried = OpenCarriedRegion(*o.carriedLibraries);
    inputs.emplace_back("--portable", plan.carried->file.Key());
  }
  CheckOutput(o, inputs);
  if (o.sign) plan.secretKey = ReadSecretKey(*o.sign);

  plan.image = CheckViewer(o, plan.viewer);
  if (const AskedFormat need = NewestFormatAskedFor(o);
      static_cast<std::int64_t>(*plan.image.formatVersion) < need.format) {
    throw ToolError(o.viewer + " reads format " + std::to_string(*plan.image.formatVersion) +
                    ", but " + std::string(need.option) + " needs a viewer of format " +
                    std::to_string(need.format) + " or later; give a newer --viewer");
  }
  if (!o.notPdf && !StartsWithPdfMagic(plan.document)) {
    throw ToolError(NotPdfText(o.document) + "; use --not-pdf to brand it anyway");
  }
  if (!o.carriedLibraries && StartsWithCarriedMark(plan.document)) {
    // Where a file that carries no libraries has its document, the launcher looks for them.
    throw ToolError(Printable(o.document) +
                    " starts as the libraries a portable file carries do, and the viewer would "
                    "take it for them; brand it with --portable");
  }

  if (o.splashPage) {
    const std::vector<EmbeddedPageFile> files = CollectEmbeddedPage(*o.splashPage, o.splashAssets);
    std::vector<std::string> carried;
    for (const EmbeddedPageFile& f : files) carried.push_back(f.name);
    const std::vector<std::uint8_t>& html = files.front().bytes;
    for (const MissingReference& missing : MissingPageReferences(
             std::string_view(reinterpret_cast<const char*>(html.data()), html.size()), carried)) {
      Warn(hooks, MissingReferenceText(*o.splashPage, missing));
    }
    try {
      plan.pageRegion = EncodeEmbeddedPage(files);
    } catch (const std::exception& e) {
      throw ToolError("--splash-page " + Printable(*o.splashPage) + ": " + e.what());
    }
    plan.page =
        EmbeddedPagePlace{files.front().name, static_cast<std::int64_t>(plan.pageRegion.size())};
    plan.pageSummary = files.front().name + " with " + std::to_string(files.size() - 1) +
                       (files.size() == 2 ? " file (" : " files (") +
                       std::to_string(plan.pageRegion.size()) + " bytes)";
  }

  constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
  plan.encrypts = Encrypts(o);
  plan.imageSize = static_cast<std::int64_t>(plan.image.imageEnd);
  plan.carriedStart = plan.imageSize;
  if (plan.carried) {
    plan.carriedStart =
        static_cast<std::int64_t>(CarriedRegionStart(static_cast<std::uint64_t>(plan.imageSize)));
  }
  plan.documentStart = DocumentStart(plan.carriedStart + (plan.carried ? plan.carried->size : 0));
  plan.plainSize = plan.document.Size();
  plan.documentSize =
      plan.encrypts ? EncryptedChunks::OfPlainSize(plan.plainSize).SealedSize() : plan.plainSize;
  plan.pageSize = static_cast<std::int64_t>(plan.pageRegion.size());
  const auto record = static_cast<std::int64_t>(PackagerRecord().size());
  if (plan.documentStart + plan.documentSize + plan.pageSize + record + 1 > kMax) {
    throw ToolError(o.output + ": the viewer (" + std::to_string(plan.imageSize) +
                    " bytes), the document (" + std::to_string(plan.documentSize) + " bytes)" +
                    (plan.pageSize > 0
                         ? " and the splash page (" + std::to_string(plan.pageSize) + " bytes)"
                         : std::string()) +
                    " are too large together: a branded executable's positions are "
                    "32-bit, so its settings must start at position " +
                    std::to_string(kMax) + " or before");
  }
  if (!o.notPdf && !o.allowDamaged) {
    if (const auto damage = PdfStructureProblem(
            plan.plainSize, [&plan](std::int64_t offset, std::span<std::uint8_t> out) {
              plan.document.ReadAt(offset, out);
            })) {
      throw ToolError(DamagedDocumentText(o.document, *damage) +
                      "; give --allow-damaged-document to brand it anyway");
    }
  }
  if (const auto room = OutputRoomProblem(
          o.output, ExpectedOutputBytes(plan.documentStart, plan.documentSize, plan.pageSize))) {
    throw ToolError("--output " + Printable(o.output) + ": " + *room);
  }
  return plan;
}

// The settings the file will carry but for its digests and signature, and the stream that
// encrypts the document when it is encrypted. The password is asked for here, once nothing but
// the settings themselves can refuse the build; the settings' warnings are told.
struct PlannedSettings {
  std::vector<Setting> settings;
  std::unique_ptr<native::PlatformCryptography::ChunkSealer> sealer;  // when it encrypts
  SettingsStore review;  // the settings as the viewer reads them, with no password
};

PlannedSettings PlanSettings(const BuildOptions& o, const BuildPlan& plan,
                             native::PlatformCryptography& crypto, const BuildHooks& hooks) {
  PlannedSettings planned;
  Secret password;
  if (HasPassword(o)) {
    if (!hooks.password) throw std::logic_error("a build with a password is given none");
    password = hooks.password();
    // An empty password would let anyone in by cancelling the prompt.
    if (password.Empty()) throw ToolError("the password is empty; give one");
  }
  // What the settings store: the legacy form's password, shared by the settings' copies.
  std::shared_ptr<const Secret> stored;
  std::array<std::uint8_t, Cryptography::kSaltBytes> salt{};
  const Cryptography::KeyLimits limits = plan.encrypts ? LimitsOf(o) : Cryptography::KeyLimits{};
  if (plan.encrypts) {
    crypto.RandomBytes(salt);
    planned.sealer = crypto.StartChunkEncryption(password, salt, limits);
    password.Wipe();
  } else if (!password.Empty()) {
    stored = std::make_shared<const Secret>(std::move(password));
    Warn(hooks,
         "--legacy-password stores the password in the file, where anyone can read it, and the "
         "document as it is: it hides the document from nobody; leave --legacy-password out to "
         "encrypt the document");
  }
  std::vector<Setting>& settings = planned.settings;
  settings = SettingsFor(o, std::move(stored), plan.documentStart, plan.documentSize, plan.page);
  if (plan.encrypts) {
    SetSetting(settings, setting::kProtected, Value::Int16(1));
    SetSetting(settings, setting::kEncryption, Value::Text(std::string(kChunkScheme)));
    SetSetting(settings, setting::kEncryptionVersion, Value::Int32(kEncryptionSchemeVersion));
    SetSetting(settings, setting::kKeySalt, Value::Text(Base64Of(salt)));
    SetSetting(settings, setting::kKeyOperations,
               Value::Int32(static_cast<std::int32_t>(limits.operations)));
    SetSetting(settings, setting::kKeyMemory,
               Value::Int32(static_cast<std::int32_t>(limits.memoryBytes)));
    SetSetting(settings, setting::kChunkSize,
               Value::Int32(static_cast<std::int32_t>(kEncryptedChunkBytes)));
    SetSetting(settings, setting::kNonceBase, Value::Text(Base64Of(planned.sealer->NonceBase())));
  }
  try {
    // Every setting is written as a block can hold it before a byte is written.
    (void)AssembleTail(plan.documentStart, plan.documentSize + plan.pageSize, settings);
  } catch (const std::length_error& e) {
    throw ToolError(e.what());
  } catch (const std::invalid_argument& e) {
    throw ToolError(e.what());
  }
  planned.review = ReviewStore(settings);
  for (const std::string& warning : SettingsWarnings(
           planned.review,
           {*plan.image.formatVersion, plan.documentStart, plan.documentSize, plan.today})) {
    Warn(hooks, warning);
  }
  if constexpr (!native::kHasLibsodium) {
    Warn(hooks,
         "this Windows build has no libsodium, so the file carries no digests of its parts: "
         "viewers read it as a file from before digests, and nothing tells them whether it was "
         "changed; brand on Linux for digests");
  }
  return planned;
}

// The digests of the parts as written, where this build can hash.
struct PartDigests {
  std::optional<Cryptography::ContentDigest> viewer;  // the viewer image and its padding
  std::optional<Cryptography::ContentDigest> document;
  std::optional<Cryptography::ContentDigest> page;
  // Each chunk's of the document as stored, with `document`.
  std::vector<Cryptography::ContentDigest> documentChunks;
};

// The document's hash as written: its whole digest and, fed the same bytes, each chunk's.
class DocumentHash : public Cryptography::ContentHash {
 public:
  DocumentHash(Cryptography& crypto, std::vector<Cryptography::ContentDigest>& chunks)
      : whole_(crypto.StartContentHash()),
        chunks_(crypto, kDocumentChunkBytes,
                [&chunks](std::int64_t, const Cryptography::ContentDigest& digest) {
                  chunks.push_back(digest);
                }) {}
  void Update(std::span<const std::uint8_t> bytes) override {
    whole_->Update(bytes);
    chunks_.Update(bytes);
  }
  Cryptography::ContentDigest Final() override {
    chunks_.Finish();
    return whole_->Final();
  }

 private:
  std::unique_ptr<Cryptography::ContentHash> whole_;
  ChunkHasher chunks_;
};

// The plain document read once, a piece at a time, into the buffers of a hasher that works on
// every core; each piece is written from the buffer it was hashed in, so the digests are those
// of the bytes written even if the document changes meanwhile. Gives the whole digest, and each
// chunk's in `chunks`.
Cryptography::ContentDigest WriteHashedDocument(OutputFile& out, const InputFile& document,
                                                const std::string& path, std::int64_t size,
                                                Cryptography& crypto,
                                                std::vector<Cryptography::ContentDigest>& chunks,
                                                Progress& progress) {
  ParallelDocumentHash hash(crypto, kDocumentChunkBytes);
  for (std::int64_t done = 0; done < size;) {
    const std::span<std::uint8_t> buffer = hash.NextBuffer();
    const auto n =
        static_cast<std::size_t>(std::min(static_cast<std::int64_t>(buffer.size()), size - done));
    try {
      document.ReadAt(done, buffer.first(n));
    } catch (const Failure& f) {
      if (f.Number() == err::kInputPastEnd) {
        throw ToolError(path + ": the file got shorter while it was being read");
      }
      throw ToolError(path + ": read failed: " + f.Description());
    }
    hash.Submit(n);
    out.Write(buffer.first(n));
    progress.Advance(static_cast<std::int64_t>(n));
    done += static_cast<std::int64_t>(n);
  }
  ParallelDocumentHash::Digests digests = hash.Finish();
  chunks = std::move(digests.chunks);
  return digests.whole;
}

// Writes the viewer image, its padding, the document (sealed when it encrypts) and the embedded
// page, each hashed in the pass that writes it and counted as written.
PartDigests WriteParts(OutputFile& out, const BuildOptions& o, const BuildPlan& plan,
                       PlannedSettings& planned, native::PlatformCryptography& crypto,
                       Progress& progress) {
  PartDigests digests;
  std::unique_ptr<Cryptography::ContentHash> viewerHash;
  if constexpr (native::kHasLibsodium) viewerHash = crypto.StartContentHash();
  // Each chunk is hashed, where this build can hash, and counted as it is written.
  const auto hashInto = [&progress](const std::unique_ptr<Cryptography::ContentHash>& hash) {
    return [&hash, &progress](std::span<const std::uint8_t> bytes) {
      if (hash) hash->Update(bytes);
      progress.Advance(static_cast<std::int64_t>(bytes.size()));
    };
  };
  out.CopyFrom(plan.viewer, o.viewer, plan.imageSize, hashInto(viewerHash));
  // The carried libraries, where there are, count as the viewer's, padding and all.
  std::int64_t written = plan.imageSize;
  const auto pad = [&](std::int64_t to) {
    const std::vector<std::uint8_t> padding(static_cast<std::size_t>(to - written), 0);
    hashInto(viewerHash)(padding);
    out.Write(padding);
    written = to;
  };
  if (plan.carried) {
    pad(plan.carriedStart);
    out.CopyFrom(plan.carried->file, *o.carriedLibraries, plan.carried->size, hashInto(viewerHash));
    written += plan.carried->size;
  }
  pad(plan.documentStart);
  if (plan.encrypts) {
    // Encryption is refused where this build can't hash, so the sealed stream is always hashed.
    DocumentHash documentHash(crypto, digests.documentChunks);
    WriteEncrypted(out, plan.document, o.document, plan.plainSize, *planned.sealer, documentHash,
                   progress);
    planned.sealer.reset();
    digests.document = documentHash.Final();
  } else if (viewerHash) {
    digests.document = WriteHashedDocument(out, plan.document, o.document, plan.plainSize, crypto,
                                           digests.documentChunks, progress);
  } else {
    const std::unique_ptr<Cryptography::ContentHash> unhashed;
    out.CopyFrom(plan.document, o.document, plan.plainSize, hashInto(unhashed));
  }
  if (viewerHash) digests.viewer = viewerHash->Final();
  if (plan.page && native::kHasLibsodium) {
    const std::unique_ptr<Cryptography::ContentHash> pageHash = crypto.StartContentHash();
    pageHash->Update(plan.pageRegion);
    digests.page = pageHash->Final();
  }
  out.Write(plan.pageRegion);
  progress.Advance(plan.pageSize);
  return digests;
}

// What sealing the file gave: the tail's bytes and the signing key's fingerprint, if signed.
struct Sealed {
  std::int64_t tailSize = 0;
  std::string fingerprint;
};

// The digests into the settings, the signature over them last, then the settings block and its
// position written after the parts, and the output made whole.
Sealed SealFile(OutputFile& out, const BuildOptions& o, const BuildPlan& plan,
                std::vector<Setting>& settings, const PartDigests& digests,
                native::PlatformCryptography& crypto) {
  if (digests.viewer) {
    SetSetting(settings, setting::kViewerDigest, Value::Text(Base64Of(*digests.viewer)));
    SetSetting(settings, setting::kDocumentDigest, Value::Text(Base64Of(*digests.document)));
    SetSetting(settings, setting::kDocumentChunkSize,
               Value::Int32(static_cast<std::int32_t>(kDocumentChunkBytes)));
    SetSetting(settings, setting::kDocumentChunkDigests,
               Value::Text(Base64Of(ChunkListBytes(digests.documentChunks))));
  }
  if (digests.page) {
    SetSetting(settings, setting::kEmbeddedPageDigest, Value::Text(Base64Of(*digests.page)));
  }
  Sealed sealed;
  if (o.sign) {
    // The signature is the block's last entry, over the block without it.
    settings.erase(std::remove_if(settings.begin(), settings.end(),
                                  [](const Setting& s) {
                                    return SameSettingName(s.name, setting::kSignature);
                                  }),
                   settings.end());
    const std::array<std::uint8_t, Cryptography::kPublicKeyBytes> publicKey =
        crypto.PublicKeyOf(plan.secretKey);
    // The unsigned block and the message may hold a legacy password.
    std::vector<std::uint8_t> block = EncodeSettingsBlock(settings);
    std::vector<std::uint8_t> message = MessageToSign(block);
    WipeMemory(block.data(), block.size());
    const auto signature = crypto.Sign(message, plan.secretKey);
    WipeMemory(message.data(), message.size());
    std::vector<std::uint8_t> entry(publicKey.begin(), publicKey.end());
    entry.insert(entry.end(), signature.begin(), signature.end());
    settings.push_back({"signature", Value::Text(Base64Of(entry))});
    sealed.fingerprint = KeyFingerprint(crypto, publicKey);
  }
  std::vector<std::uint8_t> tail =
      AssembleTail(plan.documentStart, plan.documentSize + plan.pageSize, settings);
  // The tail may hold a legacy password: wiped however the writing ends.
  struct Wiped {
    std::vector<std::uint8_t>& bytes;
    ~Wiped() { WipeMemory(bytes.data(), bytes.size()); }
  } wiped{tail};
  out.Write(tail);
  out.Commit();
  sealed.tailSize = static_cast<std::int64_t>(tail.size());
  return sealed;
}

}  // namespace

BuildResult Build(const BuildOptions& o, native::PlatformCryptography& crypto,
                  const BuildHooks& hooks) {
  const BuildPlan plan = PlanBuild(o, hooks);
  PlannedSettings planned = PlanSettings(o, plan, crypto, hooks);
  Sealed sealed;
  {
    OutputFile out(o.output);
    Progress progress(hooks, plan.documentStart + plan.documentSize + plan.pageSize);
    const PartDigests digests = WriteParts(out, o, plan, planned, crypto, progress);
    sealed = SealFile(out, o, plan, planned.settings, digests, crypto);
  }
  const std::int64_t total =
      plan.documentStart + plan.documentSize + plan.pageSize + sealed.tailSize;
  return {total, Summary(o, total, plan.plainSize, OutcomeOf(planned.review), plan.pageSummary,
                         sealed.fingerprint)};
}

int RunBuild(const BuildOptions& o) {
  native::PlatformCryptography crypto;
  return RunBuild(o, crypto);
}

int RunBuild(const BuildOptions& o, native::PlatformCryptography& crypto) {
  // Wrong usage is told before the password file is opened.
  CheckBuildOptions(o);
  RefuseWhatNeedsLibsodium(o);
  if (o.passwordStdin && StandardInputIsTerminal()) {
    throw ToolError(
        "--password-stdin reads the password from a pipe or a file, and standard input is a "
        "terminal, where it would show as typed; pipe it in (... | zarqenta-brand build ... "
        "--password-stdin) or give --password-file FILE");
  }
  BuildHooks hooks;
  // Declared out here because the password hook refers to it and runs only later, inside Build.
  std::optional<InputFile> passwordFile;
  if (o.passwordFile) {
    try {
      // Opened now so that its key can join the inputs that --output must not hit, but read only
      // when Build asks for the password.
      passwordFile = InputFile::Open(*o.passwordFile, "--password-file");
    } catch (const ToolError&) {
      throw;
    } catch (const std::exception& e) {
      throw ToolError(std::string(e.what()) +
                      "; give --password-file a file that holds the password, or pipe the "
                      "password in with --password-stdin");
    }
    hooks.otherInputs.emplace_back("--password-file", passwordFile->Key());
    hooks.password = [&] {
      return ReadPassword([&](std::span<std::uint8_t> out) { return passwordFile->ReadSome(out); },
                          *o.passwordFile);
    };
  } else if (o.passwordStdin) {
    hooks.password = [] { return ReadPassword(ReadStandardInput, "standard input"); };
  }
  hooks.warn = [](const std::string& warning) {
    std::cerr << "zarqenta-brand: warning: " << warning << "\n";
  };
  // Failures pass through to the caller as exceptions, so the only status returned here is 0.
  // --quiet silences the summary but not the warnings.
  const BuildResult result = Build(o, crypto, hooks);
  if (!o.quiet) {
    std::cout << result.summary << "\n";
    std::cout.flush();
  }
  return 0;
}

}  // namespace zarqenta::brand
