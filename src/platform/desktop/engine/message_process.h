#pragma once

// A message shown by a fresh process: a run that has to end at once (its user-interface thread
// held inside the PDF engine) can't show a message box itself, so it starts its own executable
// again with one reserved argument and hands it the text on a pipe, then ends. The fresh
// process shows the text and nothing else.

#include <sys/types.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace zarqenta::desktop {

// The one command-line argument the program acts on, meant for the program itself; it reads as
// no file name a person would pass.
inline constexpr std::string_view kShowMessageArgument = "--zarqenta-show-message";
// The descriptor the fresh process reads its text from.
inline constexpr int kMessageDescriptor = 3;
// The most of the text that is handed over; the rest is dropped.
inline constexpr std::size_t kMaxMessageBytes = 64 * 1024;

// Whether the command line asks for the message process: the program's name, then the
// reserved argument alone.
bool IsMessageProcess(int argc, const char* const* argv);

// Starts `program` under the name `name` (its argv[0]) with the reserved argument, the text (at
// most kMaxMessageBytes, all of it in the pipe before the process starts) readable at
// kMessageDescriptor, and no descriptor but 0, 1, 2 and that one. No shell; not waited for.
// Gives the process id, or -1 when it could not be started. Safe to call from any thread.
pid_t StartMessageProcess(const char* program, const char* name, std::string_view text);

// In the message process: the text from `fd`, read to its end or to kMaxMessageBytes; nullopt
// when `fd` is not a pipe or can't be read. The descriptor stays open.
std::optional<std::string> ReadMessageFromParent(int fd);

}  // namespace zarqenta::desktop
