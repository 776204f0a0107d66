#pragma once

#include <string>

namespace zarqenta::posix {

// The files a run deletes however it ends: told to end by a signal, the display gone (the
// toolkit then calls exit), a failure nothing caught, a document the PDF engine hangs on. A
// normal end deletes them itself first; deleting them again then finds nothing.
//
// The list lives for the process, not for an object of the program: a signal handler and the
// toolkit's exit reach it with nothing else in hand. It holds a few paths of fixed size, so
// that deleting them needs no memory and is safe inside a signal handler.

// Adds a path (at most 8 of them, each under 4096 bytes; more are refused with 5).
void DeleteAtAbnormalEnd(const std::string& path);

// Deletes every path added so far. Safe in a signal handler.
void RunAbnormalEndDeletion() noexcept;

// From now on, SIGTERM, SIGINT and SIGHUP delete the paths and then end the process as the
// signal would, and so does a call of exit() (the display connection lost).
void DeleteAtSignalsAndExit();

// Forgets every path: they are gone, or are to stay for good (an output put in place).
void ForgetAbnormalEndPaths() noexcept;

}  // namespace zarqenta::posix
