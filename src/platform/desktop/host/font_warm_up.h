#pragma once

// The desktop's font configuration, read on a thread of its own while the program starts: the
// first caption measured would otherwise wait for it on the user-interface thread.

#include <thread>

namespace zarqenta::desktop {

class FontWarmUp {
 public:
  // Starts reading the configuration and the font caches.
  FontWarmUp();
  // Waits for it.
  ~FontWarmUp();
  FontWarmUp(const FontWarmUp&) = delete;
  FontWarmUp& operator=(const FontWarmUp&) = delete;

  // Waits until the configuration is read; Qt then finds it ready. At once after the first.
  void Wait();

 private:
  std::thread reader_;
};

}  // namespace zarqenta::desktop
