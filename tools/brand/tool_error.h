#pragma once

// How zarqenta-brand fails: the exit statuses and the two kinds of error it reports.

#include <stdexcept>

namespace zarqenta::brand {

inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

// A failure the tool reports as "zarqenta-brand: <message>" with exit status 1. The shared
// POSIX helpers fail with std::system_error or std::runtime_error, reported the same way.
struct ToolError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Wrong usage: reported in one line with a hint, exit status 2.
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A build stopped by its caller (BuildHooks::progress); nothing was left at the output.
struct BuildCancelled : std::runtime_error {
  BuildCancelled() : std::runtime_error("the build was cancelled; nothing was written") {}
};

}  // namespace zarqenta::brand
