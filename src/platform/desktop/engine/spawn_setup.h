#pragma once

// What a process of the program's own is started with (posix_spawn): signals as a new program
// finds them (none blocked, each with its default action), the descriptors it is given placed
// at their numbers, and every other descriptor from the first one after them closed.

#include <spawn.h>

#include <initializer_list>

namespace zarqenta::desktop {

struct GivenDescriptor {
  int source;  // open here, close-on-exec
  int target;  // the number the new process finds it at
};

class SpawnSetup {
 public:
  SpawnSetup(std::initializer_list<GivenDescriptor> given, int firstClosed);
  ~SpawnSetup();
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  // Whether every part of the set-up took; a spawn may use it only then.
  bool Ready() const { return ready_; }
  const posix_spawnattr_t* Attributes() const { return &attributes_; }
  const posix_spawn_file_actions_t* Actions() const { return &actions_; }

 private:
  posix_spawnattr_t attributes_;
  posix_spawn_file_actions_t actions_;
  bool made_ = false;
  bool ready_ = false;
};

}  // namespace zarqenta::desktop
