#include "brand/build.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "base/failure.h"
#include "base/names.h"
#include "brand/tool_error.h"
#include "posix/atomic_output.h"
#include "posix/descriptor_io.h"
#include "posix/unique_fd.h"

namespace zarqenta::brand {

namespace {

// A regular file opened for reading, with its size.
struct InputFile {
  posix::UniqueFd fd;
  std::int64_t size = 0;
};

InputFile OpenInput(const std::string& path) {
  InputFile in{posix::OpenFile(path, O_RDONLY)};
  struct stat st {};
  if (::fstat(in.fd.Get(), &st) != 0) throw std::system_error(errno, std::generic_category(), path);
  if (!S_ISREG(st.st_mode)) throw ToolError(path + ": not a regular file");
  in.size = st.st_size;
  return in;
}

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
// removed.
std::string ReadPassword(const BuildOptions& o) {
  std::string text;
  posix::UniqueFd owned;
  int fd = STDIN_FILENO;
  const std::string name = o.passwordFile ? *o.passwordFile : std::string("standard input");
  if (o.passwordFile) {
    owned = posix::OpenFile(*o.passwordFile, O_RDONLY);
    fd = owned.Get();
  }
  char chunk[4096];
  for (;;) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0) {
      const int error = errno;
      if (error == EINTR) continue;
      throw std::system_error(error, std::generic_category(), name + ": read failed");
    }
    if (n == 0) break;
    text.append(chunk, static_cast<std::size_t>(n));
  }
  std::fill(std::begin(chunk), std::end(chunk), '\0');
  if (!text.empty() && text.back() == '\n') {
    text.pop_back();
    if (!text.empty() && text.back() == '\r') text.pop_back();
  }
  // An empty password would let anyone in by cancelling the prompt.
  if (text.empty()) throw ToolError(name + ": the password is empty");
  return text;
}

}  // namespace

std::vector<Setting> SettingsFor(const BuildOptions& o, std::optional<std::string> password,
                                 std::int64_t imageSize, std::int64_t documentSize) {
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
    SetDocumentRegion(settings, imageSize + 1, documentSize);
  } catch (const std::length_error& e) {
    throw ToolError(e.what());
  }
  for (const std::string& assignment : o.sets) {
    Setting s = ParseSet(assignment);
    SetSetting(settings, s.name, std::move(s.value));
  }
  return settings;
}

int RunBuild(const BuildOptions& o) {
  // Everything that can be wrong with the arguments is found before any file is touched.
  CheckBuildOptions(o);

  const InputFile viewer = OpenInput(o.viewer);
  const InputFile document = OpenInput(o.document);
  if (!o.force && !StartsWithPdfMagic(document.fd.Get())) {
    throw ToolError(o.document + ": not a PDF document (it does not start with \"" +
                    std::string(kPdfMagic) + "\"); use --force to brand it anyway");
  }

  constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
  const auto record = static_cast<std::int64_t>(PackagerRecord().size());
  if (viewer.size + document.size + record + 1 > kMax) {
    throw ToolError(o.output + ": the viewer (" + std::to_string(viewer.size) +
                    " bytes) and the document (" + std::to_string(document.size) +
                    " bytes) are too large together: a branded executable's positions are "
                    "32-bit, so its settings must start at position " +
                    std::to_string(kMax) + " or before");
  }

  std::optional<std::string> password;
  if (o.passwordFile || o.passwordStdin) password = ReadPassword(o);
  std::vector<std::uint8_t> tail;
  try {
    tail = AssembleTail(viewer.size, document.size,
                        SettingsFor(o, std::move(password), viewer.size, document.size));
  } catch (const std::length_error& e) {
    throw ToolError(e.what());
  } catch (const std::invalid_argument& e) {
    throw ToolError(e.what());
  }

  posix::AtomicOutput out(o.output);
  out.CopyFrom(viewer.fd.Get(), o.viewer, viewer.size);
  out.CopyFrom(document.fd.Get(), o.document, document.size);
  out.Write(tail);
  out.Commit(0755);
  return 0;
}

}  // namespace zarqenta::brand
