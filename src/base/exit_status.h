#pragma once

// The process's exit status, so that a script can tell how a run ended.

namespace zarqenta::exit_status {

inline constexpr int kClosed = 0;          // the reader closed the document
inline constexpr int kFailure = 1;         // something failed; the reader was told what
inline constexpr int kRefused = 2;         // the password was not given
inline constexpr int kAlreadyRunning = 3;  // the same file is open in another instance

}  // namespace zarqenta::exit_status
