#pragma once

// The web process's side (web_process.h): the web engine and one view, embedded in the window
// the viewer names, showing what the viewer navigates to; the links the page asks the desktop's
// browser for go to the viewer. It ends when the viewer closes its end of the socket, and dies
// with the viewer.

#include <sys/types.h>

#include <optional>

namespace zarqenta::desktop::web_process {

// The viewer that started this process as its web process: the one its mark names, when that is
// its parent and its socket is there; none for any other start. The mark leaves the environment
// either way, so that nothing this process starts sees it.
std::optional<pid_t> StartedAsWebProcess();

// The viewer a mark names, when it is this process's parent and `socket` is a socket of the kind
// the viewer gives (a local SOCK_SEQPACKET one); none otherwise.
std::optional<pid_t> MarkedViewer(const char* mark, int socket);

// Runs the web process for `viewer`; its exit status.
int RunWebProcess(pid_t viewer, char* programName);

}  // namespace zarqenta::desktop::web_process
