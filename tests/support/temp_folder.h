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

// A fresh folder under $TEST_TMPDIR, else $TMPDIR, else /tmp, removed with everything in it.
class TempFolder {
 public:
  explicit TempFolder(std::string_view prefix = "zarqenta-test") {
    std::string pattern = Base() + std::string(prefix) + "-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::string& Path() const { return path_; }
  std::string operator/(std::string_view name) const { return path_ + "/" + std::string(name); }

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
    return "/tmp/";
  }
  std::string path_;
};

inline void WriteFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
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
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Whether anything stands at the path; a symbolic link counts whether or not its target does.
inline bool FileExists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

}  // namespace zarqenta::testing_support
