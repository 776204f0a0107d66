/*
 * Reads a small file whole, checking the opened descriptor rather than the path, so the file
 * checked is the file read.
 */
#include "posix/state_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "posix/unique_fd.h"

namespace zarqenta::posix {

std::optional<std::string> ReadStateFile(const std::string& path, std::size_t mostBytes) {
  // O_NONBLOCK keeps the open from waiting for a writer when the path is a FIFO, which fstat then
  // refuses.
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
  if (!fd.Valid()) return std::nullopt;
  struct stat st {};
  if (::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() ||
      st.st_size < 0 || static_cast<std::size_t>(st.st_size) > mostBytes) {
    return std::nullopt;
  }
  std::string text(static_cast<std::size_t>(st.st_size), '\0');
  std::size_t have = 0;
  while (have < text.size()) {
    const ssize_t got = ::read(fd.Get(), text.data() + have, text.size() - have);
    // An end before the size fstat gave also yields none, never a partial text.
    if (got <= 0) return std::nullopt;
    have += static_cast<std::size_t>(got);
  }
  return text;
}

}  // namespace zarqenta::posix
