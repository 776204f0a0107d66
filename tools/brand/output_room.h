#pragma once

// Whether the branded file can be written where it is to go, found before a byte is: the
// folder it goes in is there and writable, and its disk has room for it. The message names the
// folder, never the temporary file the writing would have used. output_room_posix.cpp and
// output_room_win32.cpp ask the system.

#include <cstdint>
#include <optional>
#include <string>

namespace zarqenta::brand {

// The folder `output` goes in: the part before its last separator, "." for a bare name.
std::string OutputFolderOf(const std::string& output);

// What the system says of a folder.
struct FolderState {
  bool exists = false;                    // a folder is there (through links)
  bool writable = false;                  // this user may make files in it
  std::optional<std::int64_t> freeBytes;  // what this user may still write on its disk
};
FolderState FolderStateOf(const std::string& folder);

// "8 MB", "1.2 GB": a size as a person reads it.
std::string ByteSizeText(std::int64_t bytes);

// Why a file of about `expectedBytes` cannot be written at `output` (its folder is missing, is
// not writable, or has too little room), naming the folder and the fix; none when it can.
std::optional<std::string> OutputRoomProblem(const std::string& output, std::int64_t expectedBytes);

}  // namespace zarqenta::brand
