#pragma once

// A private temporary folder and whole-file reads and writes, for the unit tests and the fuzz
// targets alike: no test framework here. Failures throw std::runtime_error.

#include <stdlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace zarqenta::testing_support {

using Bytes = std::vector<std::uint8_t>;

// A path held as UTF-8 text as std::filesystem takes it, and back: Windows' paths are UTF-16,
// and std::filesystem would read plain text in the system's code page there. Elsewhere the
// bytes are the path.
inline std::filesystem::path Path8(std::string_view utf8) {
#ifdef _WIN32
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
#else
  return std::filesystem::path(std::string(utf8));
#endif
}
inline std::string Utf8Of(const std::filesystem::path& path) {
#ifdef _WIN32
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
#else
  return path.string();
#endif
}

// A fresh folder under $TEST_TMPDIR, else $TMPDIR, else /tmp (on Windows the user's
// temporary folder), removed with everything in it. Its path is UTF-8 and ends in no separator.
class TempFolder {
 public:
  explicit TempFolder(std::string_view prefix = "zarqenta-test") {
#ifdef _WIN32
    // Windows has no mkdtemp: a random name, made only if nothing stands there yet.
    std::random_device seed;
    std::mt19937_64 gen(seed());
    for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
      const std::string candidate =
          Base() + std::string(prefix) + "-" + std::to_string(gen() % 1000000000u);
      std::error_code ec;
      if (std::filesystem::create_directory(Path8(candidate), ec)) path_ = candidate;
    }
    if (path_.empty()) throw std::runtime_error("cannot make a temporary folder");
#else
    std::string pattern = Base() + std::string(prefix) + "-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
#endif
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  ~TempFolder() {
#ifdef _WIN32
    // Windows keeps a file that is still open until it is closed, and so its folder, which
    // std::filesystem::remove_all then tries again for ever: each entry gets one try here.
    RemoveOnce(Path8(path_));
#else
    std::error_code ec;
    std::filesystem::remove_all(Path8(path_), ec);
#endif
  }
  const std::string& Path() const {
    return path_;
  }
  std::string operator/(std::string_view name) const {
    return path_ + "/" + std::string(name);
  }

 private:
  static std::string Base() {
    for (const char* name : {"TEST_TMPDIR", "TMPDIR"}) {
      const char* dir = std::getenv(name);
      if (dir != nullptr && *dir != '\0') {
        std::string base(dir);
        if (base.back() != '/') base += '/';
        return base;
      }
    }
#ifdef _WIN32
    std::string base = Utf8Of(std::filesystem::temp_directory_path());
    if (base.back() != '\\' && base.back() != '/') base += '\\';
    return base;
#else
    return "/tmp/";
#endif
  }
#ifdef _WIN32
  static void RemoveOnce(const std::filesystem::path& path) {
    std::error_code ec;
    const auto status = std::filesystem::symlink_status(path, ec);
    if (!ec && std::filesystem::is_directory(status)) {
      std::vector<std::filesystem::path> entries;
      for (std::filesystem::directory_iterator it(path, ec), end; !ec && it != end;
           it.increment(ec)) {
        entries.push_back(it->path());
      }
      for (const auto& entry : entries) RemoveOnce(entry);
    }
    std::filesystem::remove(path, ec);
  }
#endif
  std::string path_;
};

inline void WriteFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(Path8(path), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

inline void WriteFile(const std::string& path, const std::uint8_t* data, std::size_t size) {
  WriteFile(path, std::string_view(reinterpret_cast<const char*>(data), size));
}

inline void WriteFile(const std::string& path, const Bytes& bytes) {
  WriteFile(path, bytes.data(), bytes.size());
}

// `size` bytes that no compression shrinks, the same for the same seed.
inline Bytes RandomBytes(std::size_t size, unsigned seed) {
  std::mt19937 gen(seed);
  Bytes out(size);
  for (auto& b : out) b = static_cast<std::uint8_t>(gen());
  return out;
}

inline Bytes ReadFile(const std::string& path) {
  std::ifstream in(Path8(path), std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Whether anything stands at the path; a symbolic link counts whether or not its target does.
inline bool FileExists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::exists(std::filesystem::symlink_status(Path8(path), ec));
}

}  // namespace zarqenta::testing_support
