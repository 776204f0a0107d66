#include <filesystem>
#include <system_error>

#include "brand/output_room.h"

namespace zarqenta::brand {

FolderState FolderStateOf(const std::string& folder) {
  FolderState state;
  // The tool's paths are UTF-8.
  const std::filesystem::path path(std::u8string(folder.begin(), folder.end()));
  std::error_code error;
  if (!std::filesystem::is_directory(path, error)) return state;
  state.exists = true;
  // Windows tells a read-only folder by its attribute, which the permissions show.
  const std::filesystem::perms perms = std::filesystem::status(path, error).permissions();
  state.writable =
      !error && (perms & std::filesystem::perms::owner_write) != std::filesystem::perms::none;
  const std::filesystem::space_info space = std::filesystem::space(path, error);
  if (!error) state.freeBytes = static_cast<std::int64_t>(space.available);
  return state;
}

}  // namespace zarqenta::brand
