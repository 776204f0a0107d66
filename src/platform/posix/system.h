#pragma once

// The few calls the portable code of this folder needs that each system makes its own way. The
// build links the implementation of the system it builds for: Linux's is src/platform/linux/.
// Another system (a BSD) would supply a folder of its own beside it; what each call would be
// there is said with the call.

#include <pthread.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace zarqenta::posix {

// The path that opens the file this process was started from: "/proc/self/exe" on Linux
// (FreeBSD: sysctl KERN_PROC_PATHNAME, NetBSD: "/proc/curproc/exe").
std::string OwnFilePath();

// Where the file this process was started from is, as the system names it: the link
// "/proc/self/exe" read, without the mark Linux adds to a file removed since. Empty with errno
// set when it cannot be told, ENAMETOOLONG for a name of 4096 bytes or more (FreeBSD: sysctl
// KERN_PROC_PATHNAME).
std::string OwnFileLocation();

// Whether the file system that holds `path` is held in memory (tmpfs or ramfs); false when it
// cannot be told (a system that cannot tell says false: no folder is then taken as in memory).
bool IsInMemory(const std::string& path);

// One copy of at most `count` bytes from `*inOffset` of descriptor `in` to `*outOffset` of
// descriptor `out` made by the system itself, both offsets moved past what it copied. The bytes
// copied, 0 at the end of the input, or -1 with errno set; -1 with ENOSYS where the system
// has no such copy (the caller then copies through a buffer).
std::int64_t KernelCopy(int in, std::int64_t* inOffset, int out, std::int64_t* outOffset,
                        std::size_t count);

// Has `thread` run only when the processor would otherwise be idle, as far as it may ever be
// given the usual priority back (SCHED_OTHER) later; where the system has no such policy, it
// keeps the usual priority.
void RunOnlyWhenIdle(pthread_t thread);

// Marks this process as one the system never writes a core of, whatever the limit on cores
// says: PR_SET_DUMPABLE 0 on Linux (FreeBSD: procctl PROC_TRACE_CTL_DISABLE). It changes more
// than cores: no other process of the same user may trace it or read its memory any longer,
// and its /proc entries belong to root, so that such a process cannot list /proc/<pid>/fd or
// read /proc/<pid>/exe either. The process itself still reads its own /proc/self/exe,
// /proc/self/fd and /proc/self/fd/N (the launcher's memory files, the web process's own file).
// The mark goes at the next exec (a process the program starts marks itself again).
void ForbidDumping();

}  // namespace zarqenta::posix
