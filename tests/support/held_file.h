#pragma once

// A file held by another program, as each system lets a program hold one: a lock on POSIX
// systems (flock, shared or exclusive), an open handle on Windows (a reader that lets others
// read and write, or a writer that lets others only read). Either way the program can't take
// it for its own, and what is in it can still be read.

#include <memory>
#include <string>

namespace zarqenta::testing_support {

class HeldElsewhere {
 public:
  enum class Kind { Shared, Exclusive };
  // Whether another program could hold the existing file at `path` so now.
  static bool Possible(const std::string& path, Kind kind);

  // Holds the existing file at `path`; fails the test (std::runtime_error) when it can't.
  HeldElsewhere(const std::string& path, Kind kind);
  ~HeldElsewhere();
  HeldElsewhere(const HeldElsewhere&) = delete;
  HeldElsewhere& operator=(const HeldElsewhere&) = delete;

 private:
  struct Hold;
  std::unique_ptr<Hold> hold_;
};

}  // namespace zarqenta::testing_support
