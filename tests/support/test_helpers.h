#pragma once

// Helpers every unit test shares: those of temp_folder.h, an environment variable set for a
// while, names compared in any case, and the failure number an action ends with.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cctype>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/failure.h"
#include "support/temp_folder.h"

namespace zarqenta::testing_support {

// Sets an environment variable (or removes it, given nullopt) for the life of the object and
// puts back what was there before.
class ScopedEnvironment {
 public:
  ScopedEnvironment(std::string name, const std::optional<std::string>& value)
      : name_(std::move(name)) {
    if (const char* old = ::getenv(name_.c_str())) saved_ = old;
    Apply(value);
  }
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;
  ~ScopedEnvironment() { Apply(saved_); }

 private:
  void Apply(const std::optional<std::string>& value) {
#ifdef _WIN32
    // In UTF-16, as Windows holds it (the narrow form would be read in the code page); an
    // empty value removes the variable, and the system's environment changes with the C
    // runtime's.
    ::_wputenv_s(Path8(name_).wstring().c_str(), value ? Path8(*value).wstring().c_str() : L"");
#else
    if (value) {
      ::setenv(name_.c_str(), value->c_str(), 1);
    } else {
      ::unsetenv(name_.c_str());
    }
#endif
  }
  std::string name_;
  std::optional<std::string> saved_;
};

// The text with its ASCII letters in lower case.
inline std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The number of the failure the action ends with; 0 when it ends without one.
int FailureOf(const auto& action) {
  try {
    action();
  } catch (const Failure& f) {
    return f.Number();
  }
  return 0;
}

// What a PDF's end holds for a document of `size` bytes before it: a cross-reference table, its
// trailer and the startxref that points at it, then %%EOF.
inline std::string PdfEnd(std::int64_t size) {
  return "\nxref\n0 1\n0000000000 65535 f \ntrailer\n<< /Size 1 >>\nstartxref\n" +
         std::to_string(size + 1) + "\n%%EOF\n";
}

// A small document of this body whose structure a reader's engine finds whole.
inline std::string SoundPdf(std::string_view body) {
  std::string pdf = "%PDF-1.4\n" + std::string(body);
  return pdf + PdfEnd(static_cast<std::int64_t>(pdf.size()));
}

}  // namespace zarqenta::testing_support
