/*
 * Tests a name by its characters alone, without touching the file system.
 */
#include "base/file_name.h"

namespace zarqenta {

bool IsPlainFileName(std::string_view name) {
  if (name == "." || name == "..") return false;
  // The explicit length 3 keeps the NUL in the set; a view made from the bare literal would end
  // before it.
  return name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

}  // namespace zarqenta
