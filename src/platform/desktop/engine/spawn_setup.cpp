/*
 * Builds the posix_spawn attributes and file actions in its constructor; any failed step leaves
 * ready_ false.
 */
#include "engine/spawn_setup.h"

#include <signal.h>

namespace zarqenta::desktop {

SpawnSetup::SpawnSetup(std::initializer_list<GivenDescriptor> given, int firstClosed) {
  if (posix_spawnattr_init(&attributes_) != 0) return;
  if (posix_spawn_file_actions_init(&actions_) != 0) {
    posix_spawnattr_destroy(&attributes_);
    return;
  }
  // Both objects now exist, so the destructor must destroy them even if a later step fails.
  made_ = true;
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  ready_ =
      posix_spawnattr_setsigmask(&attributes_, &none) == 0 &&
      posix_spawnattr_setsigdefault(&attributes_, &all) == 0 &&
      posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF) == 0;
  for (const GivenDescriptor& descriptor : given) {
    ready_ = ready_ &&
             posix_spawn_file_actions_adddup2(&actions_, descriptor.source, descriptor.target) == 0;
  }
  // Added last, as the actions run in order: a source at or above firstClosed is duplicated before
  // it is closed.
  ready_ = ready_ && posix_spawn_file_actions_addclosefrom_np(&actions_, firstClosed) == 0;
}

SpawnSetup::~SpawnSetup() {
  if (!made_) return;
  posix_spawn_file_actions_destroy(&actions_);
  posix_spawnattr_destroy(&attributes_);
}

}  // namespace zarqenta::desktop
