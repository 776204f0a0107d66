// zarqenta-brand: makes branded executables (the viewer with a document and its settings
// appended) and reads them back with the viewer's own reader.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "base/failure.h"
#include "brand/writer.h"
#include "container/settings_block.h"
#include "container/settings_store.h"
#include "posix/posix_files.h"

namespace zb = zarqenta::brand;
using zarqenta::Value;
using zarqenta::ValueType;

namespace {

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
constexpr std::string_view kPdfMagic = "%PDF-";
constexpr std::size_t kCopyChunk = 1 << 20;

// A failure the tool reports as "zarqenta-brand: <message>" with exit status 1.
struct ToolError : std::runtime_error {
  using std::runtime_error::runtime_error;
};
// Wrong usage: reported in one line with a hint, exit status 2.
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

std::string SystemError(const std::string& path, std::string_view what, int error) {
  std::string message = path + ": ";
  if (!what.empty()) message += std::string(what) + ": ";
  return message + std::strerror(error);
}

// A descriptor closed when the scope ends.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  Fd& operator=(Fd&& other) noexcept {
    if (this != &other) {
      Reset();
      fd_ = other.fd_;
      other.fd_ = -1;
    }
    return *this;
  }
  ~Fd() { Reset(); }
  int Get() const { return fd_; }
  void Reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  // Closes now and reports the result, for a file whose writes must be known to have landed.
  int CloseChecked() {
    const int r = ::close(fd_);
    fd_ = -1;
    return r;
  }

 private:
  int fd_;
};

// A regular file opened for reading, with its size.
struct InputFile {
  Fd fd;
  std::int64_t size = 0;
};

void OpenInput(InputFile& in, const std::string& path) {
  in.fd = Fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (in.fd.Get() < 0) throw ToolError(SystemError(path, "", errno));
  struct stat st {};
  if (::fstat(in.fd.Get(), &st) != 0) throw ToolError(SystemError(path, "", errno));
  if (!S_ISREG(st.st_mode)) throw ToolError(path + ": not a regular file");
  in.size = st.st_size;
}

std::string BaseName(const std::string& path) {
  std::string p = path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  const auto slash = p.rfind('/');
  return slash == std::string::npos ? p : p.substr(slash + 1);
}

std::string DirName(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

void WriteAll(int fd, const std::uint8_t* data, std::size_t size, const std::string& path) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw ToolError(SystemError(path, "write failed", errno));
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
}

// Copies exactly `size` bytes from the start of `from` to the end of `to`, a chunk at a time.
void CopyFile(int from, const std::string& fromPath, std::int64_t size, int to,
              const std::string& toPath, std::vector<std::uint8_t>& buffer) {
  std::int64_t left = size;
  off_t at = 0;
  while (left > 0) {
    const auto want = static_cast<std::size_t>(std::min<std::int64_t>(left, buffer.size()));
    const ssize_t n = ::pread(from, buffer.data(), want, at);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw ToolError(SystemError(fromPath, "read failed", errno));
    }
    if (n == 0) throw ToolError(fromPath + ": the file got shorter while it was being read");
    WriteAll(to, buffer.data(), static_cast<std::size_t>(n), toPath);
    at += n;
    left -= n;
  }
}

bool StartsWithPdfMagic(int fd) {
  char head[5] = {};
  std::size_t got = 0;
  while (got < sizeof head) {
    const ssize_t n = ::pread(fd, head + got, sizeof head - got, static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  return std::string_view(head, got) == kPdfMagic;
}

// A temporary file beside the output, removed unless it was renamed into place.
class TempOutput {
 public:
  explicit TempOutput(const std::string& output) : output_(output) {
    std::string pattern = DirName(output) + "/." + BaseName(output) + ".XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    fd_ = Fd(::mkostemp(name.data(), O_CLOEXEC));
    if (fd_.Get() < 0) {
      throw ToolError(SystemError(DirName(output), "cannot create a temporary file", errno));
    }
    path_ = name.data();
  }
  TempOutput(const TempOutput&) = delete;
  TempOutput& operator=(const TempOutput&) = delete;
  ~TempOutput() {
    if (!path_.empty()) {
      fd_.Reset();
      ::unlink(path_.c_str());
    }
  }

  int Descriptor() const { return fd_.Get(); }
  const std::string& Path() const { return path_; }

  // Mode 0755, flushed to disk, renamed over the output.
  void Commit() {
    if (::fchmod(fd_.Get(), 0755) != 0) throw ToolError(SystemError(path_, "chmod", errno));
    if (::fsync(fd_.Get()) != 0) throw ToolError(SystemError(path_, "fsync", errno));
    if (fd_.CloseChecked() != 0) throw ToolError(SystemError(path_, "close", errno));
    if (::rename(path_.c_str(), output_.c_str()) != 0) {
      throw ToolError(SystemError(output_, "cannot replace it", errno));
    }
    path_.clear();
    // Makes the rename itself durable; a folder that cannot be synced is no failure.
    const Fd dir(::open(DirName(output_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.Get() >= 0) (void)::fsync(dir.Get());
  }

 private:
  std::string output_;
  std::string path_;
  Fd fd_;
};

// ---- build ----

struct BuildOptions {
  std::string viewer;
  std::string document;
  std::string output;
  std::optional<std::string> caption;
  std::optional<std::string> passwordFile;
  bool passwordStdin = false;
  std::optional<std::string> splash;
  std::optional<std::string> splashSize;
  std::optional<std::string> scrollbars;
  std::optional<std::string> exitUrl;
  std::optional<std::string> workingName;
  std::vector<std::string> sets;
  bool force = false;
};

// The password file's or standard input's whole content, one trailing newline (LF or CR LF)
// removed.
std::string ReadPassword(const BuildOptions& o) {
  std::string text;
  Fd owned;
  int fd = STDIN_FILENO;
  const std::string name = o.passwordFile ? *o.passwordFile : std::string("standard input");
  if (o.passwordFile) {
    owned = Fd(::open(o.passwordFile->c_str(), O_RDONLY | O_CLOEXEC));
    if (owned.Get() < 0) throw ToolError(SystemError(name, "", errno));
    fd = owned.Get();
  }
  char chunk[4096];
  for (;;) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw ToolError(SystemError(name, "read failed", errno));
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

template <typename Int>
std::optional<Int> ParseInteger(std::string_view s) {
  Int v{};
  const char* end = s.data() + s.size();
  auto [ptr, ec] = std::from_chars(s.data(), end, v);
  if (ec != std::errc() || ptr != end || s.empty()) return std::nullopt;
  return v;
}

// NAME=TYPE:VALUE.
zb::Setting ParseSet(const std::string& assignment) {
  const auto eq = assignment.find('=');
  const auto colon = eq == std::string::npos ? std::string::npos : assignment.find(':', eq + 1);
  if (eq == std::string::npos || eq == 0 || colon == std::string::npos) {
    throw UsageError("--set " + assignment + ": expected NAME=TYPE:VALUE");
  }
  const std::string name = assignment.substr(0, eq);
  if (zarqenta::SameSettingName(name, "Password")) {
    // A command line shows in the process list and the shell's history.
    throw UsageError("--set cannot write the password: use --password-file or --password-stdin");
  }
  const std::string type = assignment.substr(eq + 1, colon - eq - 1);
  const std::string text = assignment.substr(colon + 1);
  auto bad = [&](std::string_view why) {
    return UsageError("--set " + assignment + ": " + std::string(why));
  };
  if (type == "int16") {
    auto v = ParseInteger<std::int16_t>(text);
    if (!v) throw bad("not a 16-bit integer (-32768 to 32767)");
    return {name, Value::Int16(*v)};
  }
  if (type == "int32") {
    auto v = ParseInteger<std::int32_t>(text);
    if (!v) throw bad("not a 32-bit integer (-2147483648 to 2147483647)");
    return {name, Value::Int32(*v)};
  }
  if (type == "date") {
    double days = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, days);
    if (text.empty() || ec != std::errc() || ptr != end) {
      throw bad("not a day number (days since 30 December 1899, e.g. 45000.5)");
    }
    return {name, Value::FromDate(zarqenta::Date{days})};
  }
  if (type == "text") return {name, Value::Text(text)};
  if (type == "bool") {
    if (text == "True" || text == "true" || text == "1") return {name, Value::Boolean(true)};
    if (text == "False" || text == "false" || text == "0") return {name, Value::Boolean(false)};
    throw bad("not a boolean (True, False, true, false, 1 or 0)");
  }
  throw bad("unknown type \"" + type + "\" (int16, int32, date, text or bool)");
}

std::pair<std::string, std::string> ParseSplashSize(const std::string& size) {
  const auto x = size.find_first_of("xX");
  if (x != std::string::npos) {
    const std::string w = size.substr(0, x);
    const std::string h = size.substr(x + 1);
    const auto wv = ParseInteger<std::int32_t>(w);
    const auto hv = ParseInteger<std::int32_t>(h);
    if (wv && hv && *wv > 0 && *hv > 0) return {std::to_string(*wv), std::to_string(*hv)};
  }
  throw UsageError("--splash-size " + size + ": expected WIDTHxHEIGHT in pixels, e.g. 640x480");
}

bool IsPlainFileName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

std::vector<zb::Setting> SettingsFor(const BuildOptions& o, std::int64_t imageSize,
                                     std::int64_t documentSize) {
  std::vector<zb::Setting> settings = zb::DefaultSettings(BaseName(o.document));
  zb::SetSetting(settings, "nameofbrand", Value::Text(BaseName(o.output)));
  if (o.passwordFile || o.passwordStdin) {
    zb::SetSetting(settings, "protected", Value::Int16(1));
    zb::SetSetting(settings, "password", Value::Text(ReadPassword(o)));
  }
  if (o.caption) zb::SetSetting(settings, "formcaption", Value::Text(*o.caption));
  if (o.splash) {
    zb::SetSetting(settings, "splashscreen", Value::Boolean(true));
    zb::SetSetting(settings, "splashurl", Value::Text(*o.splash));
  }
  if (o.splashSize) {
    const auto [w, h] = ParseSplashSize(*o.splashSize);
    zb::SetSetting(settings, "splashwidth", Value::Text(w));
    zb::SetSetting(settings, "splashheight", Value::Text(h));
  }
  if (o.scrollbars) {
    const std::string& s = *o.scrollbars;
    const bool right = s == "right" || s == "both";
    const bool bottom = s == "bottom" || s == "both";
    zb::SetSetting(settings, "scrollbar", Value::Int16(right || bottom ? 1 : 0));
    zb::SetSetting(settings, "rightscroll", Value::Int16(right ? 1 : 0));
    zb::SetSetting(settings, "bottomscroll", Value::Int16(bottom ? 1 : 0));
  }
  if (o.exitUrl) {
    zb::SetSetting(settings, "exitscreen", Value::Boolean(true));
    zb::SetSetting(settings, "exiturl", Value::Text(*o.exitUrl));
  }
  if (o.workingName) zb::SetSetting(settings, "exename", Value::Text(*o.workingName));
  try {
    zb::SetDocumentRegion(settings, imageSize + 1, documentSize);
  } catch (const std::length_error& e) {
    throw ToolError(e.what());
  }
  for (const std::string& assignment : o.sets) {
    zb::Setting s = ParseSet(assignment);
    zb::SetSetting(settings, s.name, std::move(s.value));
  }
  return settings;
}

int RunBuild(const BuildOptions& o) {
  // Everything that can be wrong with the arguments is found before any file is touched.
  if (o.workingName && !IsPlainFileName(*o.workingName)) {
    throw UsageError("--working-name " + *o.workingName +
                     ": must be a plain file name (no '/', '\\', \".\" or \"..\")");
  }
  if (o.splashSize) (void)ParseSplashSize(*o.splashSize);
  for (const std::string& assignment : o.sets) (void)ParseSet(assignment);

  InputFile viewer;
  OpenInput(viewer, o.viewer);
  InputFile document;
  OpenInput(document, o.document);
  if (!o.force && !StartsWithPdfMagic(document.fd.Get())) {
    throw ToolError(o.document + ": not a PDF document (it does not start with \"%PDF-\"); " +
                    "use --force to brand it anyway");
  }

  constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
  const auto record = static_cast<std::int64_t>(zb::PackagerRecord().size());
  if (viewer.size + document.size + record + 1 > kMax) {
    throw ToolError(o.output + ": the viewer (" + std::to_string(viewer.size) +
                    " bytes) and the document (" + std::to_string(document.size) +
                    " bytes) are too large together: a branded executable's positions are "
                    "32-bit, so its settings must start at position " +
                    std::to_string(kMax) + " or before");
  }

  std::vector<std::uint8_t> tail;
  try {
    tail = zb::AssembleTail(viewer.size, document.size, SettingsFor(o, viewer.size, document.size));
  } catch (const std::length_error& e) {
    throw ToolError(e.what());
  } catch (const std::invalid_argument& e) {
    throw ToolError(e.what());
  }

  TempOutput out(o.output);
  std::vector<std::uint8_t> buffer(kCopyChunk);
  CopyFile(viewer.fd.Get(), o.viewer, viewer.size, out.Descriptor(), out.Path(), buffer);
  CopyFile(document.fd.Get(), o.document, document.size, out.Descriptor(), out.Path(), buffer);
  WriteAll(out.Descriptor(), tail.data(), tail.size(), out.Path());
  out.Commit();
  return 0;
}

// ---- inspect ----

const char* TypeName(ValueType t) {
  switch (t) {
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
// rule for what never shows.
bool IsPasswordName(std::string_view name) {
  return zarqenta::SameSettingName(name, "Password");
}

// The text form of a setting for one line of output: a backslash doubled, control characters
// as \xNN, so that no value can break the line format or reach the terminal as a control code.
std::string Printable(std::string_view s) {
  std::string out;
  for (char c : s) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '\\') {
      out += "\\\\";
    } else if (u < 0x20 || u == 0x7F) {
      char buf[5];
      std::snprintf(buf, sizeof buf, "\\x%02X", u);
      out += buf;
    } else {
      out += c;
    }
  }
  return out;
}

std::string ValueText(const Value& v) {
  if (v.Type() == ValueType::Date) return Value::Double(v.AsDate().days).ToText();
  return v.ToText();
}

nlohmann::ordered_json ValueJson(const Value& v) {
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

struct DocumentRegion {
  std::optional<std::int32_t> position;  // none when the setting cannot be read as a number
  std::optional<std::int32_t> size;
  bool inside = false;
  bool pdf = false;
};

// FilePosition and FileSize read as the extraction reads them, and what the file holds there.
DocumentRegion FindDocument(zarqenta::Files& files, const std::string& path,
                            const zarqenta::SettingsStore& store) {
  DocumentRegion r;
  auto asInt32 = [&store](std::string_view name) -> std::optional<std::int32_t> {
    try {
      return store.Read(name).ToInt32();
    } catch (const zarqenta::Failure&) {
      return std::nullopt;
    }
  };
  r.position = asInt32("FilePosition");
  r.size = asInt32("FileSize");
  if (!r.position || !r.size || *r.position < 1 || *r.size < 0) return r;
  files.Open(zarqenta::kOwnFile, path, zarqenta::FileMode::Read);
  zarqenta::FileGuard guard(files, zarqenta::kOwnFile);
  const std::int64_t length = files.Length(zarqenta::kOwnFile);
  r.inside = static_cast<std::int64_t>(*r.position) - 1 + *r.size <= length;
  if (r.inside && *r.size >= static_cast<std::int32_t>(kPdfMagic.size())) {
    files.Seek(zarqenta::kOwnFile, *r.position);
    const std::vector<std::uint8_t> head = files.ReadBytes(zarqenta::kOwnFile, kPdfMagic.size());
    r.pdf = std::string_view(reinterpret_cast<const char*>(head.data()), head.size()) == kPdfMagic;
  }
  return r;
}

int RunInspect(const std::string& path, bool json) {
  zarqenta::posix::PosixFiles files;
  zarqenta::SettingsStore store;
  DocumentRegion region;
  try {
    zarqenta::LoadSettingsBlock(files, path, store);
    region = FindDocument(files, path, store);
  } catch (const zarqenta::Failure& f) {
    std::cerr << "zarqenta-brand: " << path << ": " << f.Description() << " (error " << f.Number()
              << ")\n";
    return kExitFailure;
  }

  if (json) {
    nlohmann::ordered_json settings = nlohmann::ordered_json::array();
    for (const zarqenta::SettingsEntry& e : store.Entries()) {
      nlohmann::ordered_json item = {{"name", e.name}, {"type", TypeName(e.value.Type())}};
      if (IsPasswordName(e.name)) {
        item["value"] = nullptr;
        item["hidden"] = true;
      } else {
        item["value"] = ValueJson(e.value);
      }
      settings.push_back(std::move(item));
    }
    auto optional = [](const std::optional<std::int32_t>& v) -> nlohmann::ordered_json {
      return v ? nlohmann::ordered_json(*v) : nlohmann::ordered_json(nullptr);
    };
    const nlohmann::ordered_json document = {{"position", optional(region.position)},
                                             {"size", optional(region.size)},
                                             {"inside", region.inside},
                                             {"pdf", region.pdf}};
    const nlohmann::ordered_json all = {{"settings", std::move(settings)}, {"document", document}};
    std::cout << all.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << "\n";
  } else {
    for (const zarqenta::SettingsEntry& e : store.Entries()) {
      std::cout << Printable(e.name) << '\t' << TypeName(e.value.Type()) << '\t'
                << (IsPasswordName(e.name) ? std::string("(hidden)")
                                           : Printable(ValueText(e.value)))
                << '\n';
    }
    auto number = [](const std::optional<std::int32_t>& v) {
      return v ? std::to_string(*v) : std::string("invalid");
    };
    std::cout << "document\tposition=" << number(region.position)
              << "\tsize=" << number(region.size) << "\tinside=" << (region.inside ? "yes" : "no")
              << "\tpdf=" << (region.pdf ? "yes" : "no") << '\n';
  }
  std::cout.flush();
  if (!std::cout) {
    std::cerr << "zarqenta-brand: cannot write the output\n";
    return kExitFailure;
  }
  return 0;
}

int Main(int argc, char** argv) {
  CLI::App app(
      "Makes and inspects Zarqenta branded executables: the viewer with one PDF "
      "document and its settings appended.",
      "zarqenta-brand");
  app.set_version_flag("--version", std::string("zarqenta-brand ") + ZARQENTA_VERSION);
  app.require_subcommand(1);

  BuildOptions b;
  CLI::App* build = app.add_subcommand("build", "Write a branded executable.");
  build->add_option("--viewer", b.viewer, "The viewer program to brand")
      ->type_name("FILE")
      ->required();
  build->add_option("--document", b.document, "The PDF document it carries")
      ->type_name("PDF")
      ->required();
  build->add_option("--output", b.output, "The branded executable to write")
      ->type_name("OUT")
      ->required();
  build->add_option("--caption", b.caption, "Window caption (default: the document's name)");
  auto* pwFile = build
                     ->add_option("--password-file", b.passwordFile,
                                  "Protect the document with the password in FILE")
                     ->type_name("FILE");
  auto* pwStdin =
      build->add_flag("--password-stdin", b.passwordStdin, "Read the password from standard input");
  pwFile->excludes(pwStdin);
  build->add_option("--splash", b.splash, "Show this address in a splash window first")
      ->type_name("URL");
  build->add_option("--splash-size", b.splashSize, "Splash window size in pixels, WxH (600x600)")
      ->type_name("WxH");
  build->add_option("--scrollbars", b.scrollbars, "Splash page scroll bars")
      ->check(CLI::IsMember({"none", "right", "bottom", "both"}));
  build->add_option("--exit-url", b.exitUrl, "Open this address when the viewer closes")
      ->type_name("URL");
  build
      ->add_option("--working-name", b.workingName,
                   "File name of the working copy (default: the document's file name)")
      ->type_name("NAME");
  build
      ->add_option("--set", b.sets,
                   "Add or replace a setting, NAME=TYPE:VALUE with TYPE int16, int32, date, "
                   "text or bool; applied last")
      ->type_name("NAME=TYPE:VALUE")
      ->allow_extra_args(false);
  build->add_flag("--force", b.force, "Brand a document that does not start with \"%PDF-\"");

  std::string inspectPath;
  bool json = false;
  CLI::App* inspect =
      app.add_subcommand("inspect", "Print the settings and the document region of a file.");
  inspect->add_option("file", inspectPath, "The branded executable to read")
      ->type_name("FILE")
      ->required();
  inspect->add_flag("--json", json, "Print one JSON object");

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForVersion& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    std::cerr << "zarqenta-brand: " << e.what() << " (try 'zarqenta-brand --help')\n";
    return kExitUsage;
  }

  try {
    if (*build) return RunBuild(b);
    return RunInspect(inspectPath, json);
  } catch (const UsageError& e) {
    std::cerr << "zarqenta-brand: " << e.what() << " (try 'zarqenta-brand --help')\n";
    return kExitUsage;
  } catch (const ToolError& e) {
    std::cerr << "zarqenta-brand: " << e.what() << "\n";
    return kExitFailure;
  } catch (const std::exception& e) {
    std::cerr << "zarqenta-brand: " << e.what() << "\n";
    return kExitFailure;
  }
}

}  // namespace

int main(int argc, char** argv) {
  return Main(argc, argv);
}
