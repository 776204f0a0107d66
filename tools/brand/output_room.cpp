#include "brand/output_room.h"

#include <cstdio>

#include "brand/printable.h"

namespace zarqenta::brand {

std::string OutputFolderOf(const std::string& output) {
#ifdef _WIN32
  const std::size_t slash = output.find_last_of("/\\");
#else
  const std::size_t slash = output.rfind('/');
#endif
  if (slash == std::string::npos) return ".";
  if (slash == 0) return output.substr(0, 1);
  return output.substr(0, slash);
}

std::string ByteSizeText(std::int64_t bytes) {
  constexpr double kKilo = 1000.0;
  const char* const units[] = {"bytes", "kB", "MB", "GB", "TB"};
  double value = static_cast<double>(bytes);
  int unit = 0;
  while (value >= kKilo && unit < 4) {
    value /= kKilo;
    ++unit;
  }
  if (unit == 0) return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
  char text[32];
  std::snprintf(text, sizeof text, value < 10 ? "%.1f %s" : "%.0f %s", value, units[unit]);
  return text;
}

std::optional<std::string> OutputRoomProblem(const std::string& output,
                                             std::int64_t expectedBytes) {
  const std::string folder = OutputFolderOf(output);
  const FolderState state = FolderStateOf(folder);
  const std::string named = "the folder " + Printable(folder);
  if (!state.exists) return named + " does not exist; create it or choose another place to save";
  if (!state.writable) {
    return named + " cannot be written to (it is read-only for you); choose another place to save";
  }
  if (state.freeBytes && *state.freeBytes < expectedBytes) {
    return named + " has " + ByteSizeText(*state.freeBytes) +
           " free, and the branded file needs about " + ByteSizeText(expectedBytes) +
           "; make room there or choose another place to save";
  }
  return std::nullopt;
}

}  // namespace zarqenta::brand
