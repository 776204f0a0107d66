#include "brand/input_file.h"

#include <fcntl.h>

#include <cerrno>
#include <system_error>

#include "base/failure.h"
#include "brand/tool_error.h"
#include "posix/descriptor_io.h"

namespace zarqenta::brand {

const char* KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISLNK(mode)) return "a symbolic link";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

InputFile OpenInput(const std::string& path, std::string_view option, int extraFlags) {
  InputFile in{posix::OpenFile(path, O_RDONLY | O_NONBLOCK | extraFlags)};
  if (::fstat(in.fd.Get(), &in.st) != 0) {
    throw std::system_error(errno, std::generic_category(), path);
  }
  if (!S_ISREG(in.st.st_mode)) {
    throw ToolError(path + " is " + KindOf(in.st.st_mode) + ", not a regular file; give a " +
                    "regular file as " + std::string(option));
  }
  return in;
}

std::vector<std::uint8_t> ReadWhole(const InputFile& in, const std::string& path) {
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(in.st.st_size));
  try {
    posix::ReadAll(in.fd.Get(), bytes.data(), bytes.size(), 0);
  } catch (const Failure& f) {
    throw ToolError(path + ": read failed: " + f.Description());
  }
  return bytes;
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace zarqenta::brand
