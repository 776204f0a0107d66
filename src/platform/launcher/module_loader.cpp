/*
 * Turns a module's bytes into a loaded library by copying them to a memory file and giving the
 * dynamic loader that file's /proc path. LoadViewerModule builds on this and looks up the entry to
 * call.
 */
#include "module_loader.h"

#include <dlfcn.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace zarqenta::launcher {

void* LoadModuleFromMemory(std::span<const unsigned char> module, const char* name,
                           std::string& why) {
  const int fd = memfd_create(name, MFD_CLOEXEC);
  if (fd < 0) {
    why = std::string("no memory file: ") + std::strerror(errno);
    return nullptr;
  }
  std::size_t written = 0;
  while (written < module.size()) {
    // One write may take fewer bytes than asked, so the loop resumes at `written`.
    const ssize_t n = write(fd, module.data() + written, module.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      why = std::string("a module can't be written to memory: ") + std::strerror(errno);
      close(fd);
      return nullptr;
    }
    written += static_cast<std::size_t>(n);
  }
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  // Global, as the libraries of an executable are: every later load sees the module and what
  // it brought.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_GLOBAL);
  if (handle == nullptr) {
    close(fd);
    // dlerror may return null, which a std::string can't be assigned from.
    const char* error = dlerror();
    why = error != nullptr ? error : "a module can't be loaded";
  }
  return handle;
}

ViewerMain LoadViewerModule(std::span<const unsigned char> module, std::string& why) {
  void* handle = LoadModuleFromMemory(module, "zarqenta-viewer", why);
  if (handle == nullptr) return nullptr;
  // The handle isn't closed: the entry points into the module, which must stay loaded while it
  // runs.
  auto entry = reinterpret_cast<ViewerMain>(dlsym(handle, "ZarqentaViewerMain"));
  if (entry == nullptr) why = "the viewer module has no entry";
  return entry;
}

}  // namespace zarqenta::launcher
