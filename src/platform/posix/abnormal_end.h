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

// From now on, every signal that ends a process and can be caught deletes the paths and then
// ends the process as the signal would (default action back, the signal raised again: the
// exit status tells the signal), and so does a call of exit() (the display connection lost).
// The signals: HUP, INT, QUIT, ILL, TRAP, ABRT, BUS, FPE, USR1, SEGV, USR2, PIPE, ALRM, TERM,
// STKFLT, XCPU, XFSZ, VTALRM, PROF, POLL, PWR, SYS and the real-time ones, those the system
// has. TERM, INT and HUP are taken whatever this process found them set to; every other one
// only while it is at its default action: one ignored stays ignored (it ends nothing: a file
// size limit's XFSZ ignored makes a write fail instead), and one with a handler of another's
// (a sanitizer's) keeps it. The program leaves PIPE at its default: its socket to the web
// process is written with MSG_NOSIGNAL and the message process's pipe is filled before the
// process starts, so nothing of ours needs PIPE ignored.
void DeleteAtSignalsAndExit();

// Keeps every later state of this process out of a core file, which would hold the document's
// text: the limit on cores made 0 (the hard limit too, so neither this process nor one it
// starts can raise it) and the process marked as never dumped (system.h's ForbidDumping, which
// says what else that mark changes). The viewer module and the message process call it first
// thing.
void NeverDumpCore() noexcept;
// The limit on cores alone, made 0 for good: for the web process, which holds no page of the
// document and whose web engine starts its sandbox's processes from it (a sandbox that writes
// its own user-namespace maps can't in a child of a process marked as never dumped).
void LimitCoresToNone() noexcept;

// Forgets every path: they are gone, or are to stay for good (an output put in place).
void ForgetAbnormalEndPaths() noexcept;

}  // namespace zarqenta::posix
