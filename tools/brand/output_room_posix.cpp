#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "brand/output_room.h"

namespace zarqenta::brand {

FolderState FolderStateOf(const std::string& folder) {
  FolderState state;
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return state;
  state.exists = true;
  state.writable = ::access(folder.c_str(), W_OK | X_OK) == 0;
  struct statvfs fs {};
  if (::statvfs(folder.c_str(), &fs) == 0) {
    state.freeBytes =
        static_cast<std::int64_t>(fs.f_bavail) * static_cast<std::int64_t>(fs.f_frsize);
  }
  return state;
}

}  // namespace zarqenta::brand
