#include "brand/build.h"

#include <fcntl.h>
#include <signal.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <iostream>
#include <limits>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "base/failure.h"
#include "base/format_version.h"
#include "base/names.h"
#include "base/secret_text.h"
#include "brand/input_file.h"
#include "brand/listing.h"
#include "brand/page_files.h"
#include "brand/printable.h"
#include "brand/settings_review.h"
#include "brand/tool_error.h"
#include "container/embedded_page.h"
#include "container/viewer_image.h"
#include "posix/abnormal_end.h"
#include "posix/atomic_output.h"
#include "posix/descriptor_io.h"
#include "posix/unique_fd.h"

namespace zarqenta::brand {

namespace {

bool StartsWithPdfMagic(int fd) {
  std::uint8_t head[kPdfMagic.size()] = {};
  try {
    posix::ReadAll(fd, head, sizeof head, 0);
  } catch (const Failure&) {
    return false;  // shorter than the mark, or not readable: no PDF either way
  }
  return std::string_view(reinterpret_cast<const char*>(head), sizeof head) == kPdfMagic;
}

// The password file's or standard input's whole content, one trailing newline (LF or CR LF)
// removed; at most kMostPasswordBytes are read, and one more tells a longer one.
std::string ReadPassword(int fd, const std::string& name) {
  std::string text(kMostPasswordBytes + 1, '\0');
  std::size_t got = 0;
  while (got < text.size()) {
    const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
    if (n < 0) {
      const int error = errno;
      if (error == EINTR) continue;
      WipeText(text);
      throw std::system_error(error, std::generic_category(), name + ": read failed");
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  if (got > kMostPasswordBytes) {
    WipeText(text);
    throw ToolError(name + ": the password is longer than " + std::to_string(kMostPasswordBytes) +
                    " bytes; give a file that holds the password alone");
  }
  text.resize(got);
  if (!text.empty() && text.back() == '\n') {
    text.pop_back();
    if (!text.empty() && text.back() == '\r') text.pop_back();
  }
  // An empty password would let anyone in by cancelling the prompt.
  if (text.empty()) throw ToolError(name + ": the password is empty");
  return text;
}

// The output path as it stands: refused when it is one of the inputs under any name, when it is
// no regular file, and when it is one and --force was not given.
void CheckOutput(const BuildOptions& o,
                 const std::vector<std::pair<const char*, struct stat>>& inputs) {
  struct stat st {};
  if (::stat(o.output.c_str(), &st) == 0) {
    for (const auto& [option, input] : inputs) {
      if (SameFile(st, input)) {
        throw ToolError("--output " + o.output + " is the same file as " + option +
                        "; choose another --output");
      }
    }
  }
  if (::lstat(o.output.c_str(), &st) != 0) return;  // nothing there: made new
  if (!S_ISREG(st.st_mode)) {
    throw ToolError("--output " + o.output + " is " + KindOf(st.st_mode) +
                    ", not a regular file; choose another --output");
  }
  if (!o.force) {
    throw ToolError("--output " + o.output + " already exists; give --force to replace it");
  }
}

// The viewer image of the --viewer file: its bytes, refused unless it carries the format note
// and, without --rebrand, nothing after its image.
ViewerImage CheckViewer(const BuildOptions& o, const InputFile& viewer) {
  const int fd = viewer.fd.Get();
  ViewerImage image;
  try {
    image = ReadViewerImage(static_cast<std::uint64_t>(viewer.st.st_size),
                            [&](std::uint64_t offset, std::span<std::uint8_t> out) {
                              posix::ReadAll(fd, out.data(), out.size(),
                                             static_cast<std::int64_t>(offset));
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
  const auto size = static_cast<std::uint64_t>(viewer.st.st_size);
  if (image.imageEnd < size && !o.rebrand) {
    throw ToolError(o.viewer + " is already branded (" + std::to_string(size - image.imageEnd) +
                    " bytes follow its viewer image); give --rebrand to brand its viewer image "
                    "again, or the plain viewer");
  }
  return image;
}

// The format version the options ask the viewer for, and the option that asks.
struct Need {
  std::int32_t format = 1;
  const char* option = "a branded file";
};
Need NeedOf(const BuildOptions& o) {
  // The newest format any option asks for.
  if (o.noPrint) return {kSwitchesFormat, "--no-print"};
  if (o.noCopy) return {kSwitchesFormat, "--no-copy"};
  if (o.splashPage) return {kEmbeddedPageFormat, "--splash-page"};
  if (o.expires) return {kExpiresFormat, "--expires"};
  return {};
}

// SIGINT, SIGTERM and SIGHUP held back while the temporary file is made and registered for
// deletion, so that none can end the tool in between; one that came meanwhile arrives after.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t set;
    sigemptyset(&set);
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&set, signal);
    ::sigprocmask(SIG_BLOCK, &set, &old_);
  }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;
  ~SignalsHeld() { ::sigprocmask(SIG_SETMASK, &old_, nullptr); }

 private:
  sigset_t old_;
};

// Forgets the temporary file's path once the output is renamed or removed; made before the
// output and so gone after it.
struct ForgetAtEnd {
  ForgetAtEnd() = default;
  ForgetAtEnd(const ForgetAtEnd&) = delete;
  ForgetAtEnd& operator=(const ForgetAtEnd&) = delete;
  ~ForgetAtEnd() { posix::ForgetAbnormalEndPaths(); }
};

mode_t ExecutableMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0777 & ~mask;
}

std::string Summary(const BuildOptions& o, std::int64_t total, std::int64_t documentSize,
                    const Outcome& outcome, const std::string& pageSummary) {
  return "wrote " + Printable(o.output) + ": " + std::to_string(total) + " bytes, document " +
         std::to_string(documentSize) + " bytes, protected " +
         (outcome.protectedDocument ? "yes" : "no") + ", splash " +
         (!outcome.splashAddress           ? std::string("none")
          : outcome.splashAddress->empty() ? std::string("with no address")
          : !pageSummary.empty()           ? "embedded " + Printable(pageSummary)
                                           : Printable(*outcome.splashAddress)) +
         ", expires " + (outcome.expiry.present ? ExpiryText(outcome.expiry) : std::string("none"));
}

}  // namespace

std::vector<Setting> SettingsFor(const BuildOptions& o, std::optional<std::string> password,
                                 std::int64_t documentStart, std::int64_t documentSize,
                                 const std::optional<EmbeddedPagePlace>& page) {
  std::vector<Setting> settings = DefaultSettings(posix::FileNameOf(o.document));
  // A key the viewer never reads, so base/names.h does not name it.
  SetSetting(settings, "nameofbrand", Value::Text(posix::FileNameOf(o.output)));
  if (password) {
    SetSetting(settings, setting::kProtected, Value::Int16(1));
    SetSetting(settings, setting::kPassword, Value::Text(std::move(*password)));
  }
  if (o.caption) SetSetting(settings, setting::kCaption, Value::Text(*o.caption));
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
  if (o.workingName) SetSetting(settings, setting::kWorkingName, Value::Text(*o.workingName));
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
  if (const Need need = NeedOf(o); need.format > 1) {
    SetSetting(settings, setting::kMinimumViewer, Value::Int32(need.format));
  }
  for (const std::string& assignment : o.sets) {
    Setting s = ParseSet(assignment);
    SetSetting(settings, s.name, std::move(s.value));
  }
  return settings;
}

int RunBuild(const BuildOptions& o) {
  // Everything that can be wrong with the arguments is found before any file is touched, and
  // everything that can be wrong with the files before a byte is written.
  const std::int32_t today = Today();
  CheckBuildOptions(o, today);

  const InputFile viewer = OpenInput(o.viewer, "--viewer");
  const InputFile document = OpenInput(o.document, "--document");
  std::vector<std::pair<const char*, struct stat>> inputs = {{"--viewer", viewer.st},
                                                             {"--document", document.st}};
  std::optional<InputFile> passwordFile;
  if (o.passwordFile) {
    passwordFile = OpenInput(*o.passwordFile, "--password-file");
    inputs.emplace_back("--password-file", passwordFile->st);
  }
  CheckOutput(o, inputs);

  const ViewerImage image = CheckViewer(o, viewer);
  std::string pageSummary;  // what the summary says of an embedded page
  if (const Need need = NeedOf(o); static_cast<std::int64_t>(*image.formatVersion) < need.format) {
    throw ToolError(o.viewer + " reads format " + std::to_string(*image.formatVersion) + ", but " +
                    need.option + " needs a viewer of format " + std::to_string(need.format) +
                    " or later; give a newer --viewer");
  }
  if (!o.notPdf && !StartsWithPdfMagic(document.fd.Get())) {
    throw ToolError(o.document + ": not a PDF document (it does not start with \"" +
                    std::string(kPdfMagic) + "\"); use --not-pdf to brand it anyway");
  }

  std::vector<std::uint8_t> pageRegion;
  std::optional<EmbeddedPagePlace> page;
  if (o.splashPage) {
    const std::vector<EmbeddedPageFile> files = CollectEmbeddedPage(*o.splashPage, o.splashAssets);
    try {
      pageRegion = EncodeEmbeddedPage(files);
    } catch (const std::exception& e) {
      throw ToolError("--splash-page " + Printable(*o.splashPage) + ": " + e.what());
    }
    page = EmbeddedPagePlace{files.front().name, static_cast<std::int64_t>(pageRegion.size())};
    pageSummary = files.front().name + " with " + std::to_string(files.size() - 1) +
                  (files.size() == 2 ? " file (" : " files (") + std::to_string(pageRegion.size()) +
                  " bytes)";
  }

  constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
  const auto imageSize = static_cast<std::int64_t>(image.imageEnd);
  const std::int64_t documentStart = DocumentStart(imageSize);
  const std::int64_t documentSize = document.st.st_size;
  const auto record = static_cast<std::int64_t>(PackagerRecord().size());
  const auto pageSize = static_cast<std::int64_t>(pageRegion.size());
  if (documentStart + documentSize + pageSize + record + 1 > kMax) {
    throw ToolError(o.output + ": the viewer (" + std::to_string(imageSize) +
                    " bytes), the document (" + std::to_string(documentSize) + " bytes)" +
                    (pageSize > 0 ? " and the splash page (" + std::to_string(pageSize) + " bytes)"
                                  : std::string()) +
                    " are too large together: a branded executable's positions are "
                    "32-bit, so its settings must start at position " +
                    std::to_string(kMax) + " or before");
  }

  // Read last, once nothing else can refuse the build.
  std::optional<std::string> password;
  if (passwordFile) password = ReadPassword(passwordFile->fd.Get(), *o.passwordFile);
  if (o.passwordStdin) password = ReadPassword(STDIN_FILENO, "standard input");
  std::vector<Setting> settings =
      SettingsFor(o, std::move(password), documentStart, documentSize, page);
  std::vector<std::uint8_t> tail;
  try {
    tail = AssembleTail(documentStart, documentSize + pageSize, settings);
  } catch (const std::length_error& e) {
    throw ToolError(e.what());
  } catch (const std::invalid_argument& e) {
    throw ToolError(e.what());
  }
  const SettingsStore review = ReviewStore(settings);
  for (Setting& s : settings) {
    if (IsPasswordName(s.name) && s.value.Type() == ValueType::Text) {
      WipeText(const_cast<std::string&>(s.value.AsText()));  // this function's own copy
    }
  }
  for (const std::string& warning :
       SettingsWarnings(review, {*image.formatVersion, documentStart, documentSize, today})) {
    std::cerr << "zarqenta-brand: warning: " << warning << "\n";
  }

  {
    const ForgetAtEnd forget;
    std::optional<posix::AtomicOutput> out;
    {
      const SignalsHeld held;
      out.emplace(o.output);
      posix::DeleteAtAbnormalEnd(out->TemporaryPath());
      posix::DeleteAtSignalsAndExit();
    }
    out->CopyFrom(viewer.fd.Get(), o.viewer, imageSize);
    out->Write(std::vector<std::uint8_t>(static_cast<std::size_t>(documentStart - imageSize), 0));
    out->CopyFrom(document.fd.Get(), o.document, documentSize);
    out->Write(pageRegion);
    out->Write(tail);
    out->Commit(ExecutableMode());
  }
  const auto total =
      documentStart + documentSize + pageSize + static_cast<std::int64_t>(tail.size());
  sodium_memzero(tail.data(), tail.size());  // it holds the password
  if (!o.quiet) {
    std::cout << Summary(o, total, documentSize, OutcomeOf(review), pageSummary) << "\n";
    std::cout.flush();
  }
  return 0;
}

}  // namespace zarqenta::brand
