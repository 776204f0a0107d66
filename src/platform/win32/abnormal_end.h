#pragma once

#include <string>

namespace zarqenta::win32 {

// The files a run deletes when it ends otherwise than through its own unload: a call of exit()
// and the console's Ctrl+C, Ctrl+Break and close. A process that is killed runs nothing; what
// it left is removed at the next start (RemoveLeftCopies), as its instance mutex is gone with
// it. A normal end deletes the files itself first; deleting them again then finds nothing.
//
// The list lives for the process, not for an object of the program: the console's handler and
// exit() reach it with nothing else in hand.

// Adds a path (at most 8 of them; more are refused with 5).
void DeleteAtAbnormalEnd(const std::string& path);

// Deletes every path added so far.
void RunAbnormalEndDeletion() noexcept;

// From now on, the console's events and a call of exit() delete the paths first.
void DeleteAtConsoleEventsAndExit();

// Forgets every path: they are gone, or are to stay for good.
void ForgetAbnormalEndPaths() noexcept;

}  // namespace zarqenta::win32
