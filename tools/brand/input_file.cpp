/*
 * Reads an opened input into memory with one positioned read, turning a Failure into a ToolError
 * that begins with the path.
 */
#include "brand/input_file.h"

#include "base/failure.h"
#include "brand/tool_error.h"

namespace zarqenta::brand {

std::vector<std::uint8_t> ReadWhole(const InputFile& in, const std::string& path) {
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(in.Size()));
  try {
    in.ReadAt(0, bytes);
  } catch (const Failure& f) {
    throw ToolError(path + ": read failed: " + f.Description());
  }
  return bytes;
}

}  // namespace zarqenta::brand
