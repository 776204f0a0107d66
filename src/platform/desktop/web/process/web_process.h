#pragma once

// The web process: the viewer's own executable started again to show a web view for it, so that
// the web engine and its helper processes live only as long as the view. It is started with its
// mark in the environment (the viewer's process id), one end of a socket pair at
// kSocketDescriptor and the branded file, read only, at kOwnFileDescriptor; no argument. It ends
// when the viewer closes its end, and dies with the viewer.

#include <sys/types.h>

#include <QObject>
#include <chrono>
#include <memory>
#include <string>

#include "posix/unique_fd.h"

namespace zarqenta::desktop::web_process {

// The variable that marks a web process; its value is the process id of the viewer that
// started it.
inline constexpr char kMarkVariable[] = "ZARQENTA_WEB_PROCESS";
// Where a web process finds its end of the socket pair, and the branded file.
inline constexpr int kSocketDescriptor = 3;
inline constexpr int kOwnFileDescriptor = 4;

// A web process the viewer started, until it has ended and is reaped.
class Process {
 public:
  // Starts `program` (this executable) under the name `name` (its argv[0]) as a web process
  // reading its page from `ownFile`; none when it can't be started. `socket` is given this
  // side's end of the pair.
  static std::unique_ptr<Process> Start(const char* program, const char* name,
                                        const std::string& ownFile, posix::UniqueFd& socket);

  // Ends it at once if it is still there (SIGKILL), and reaps it.
  ~Process();
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  pid_t Pid() const { return pid_; }
  // Whether it has ended (and is reaped); looks without waiting.
  bool Ended();
  // Kills it (SIGKILL) unless it has ended.
  void Kill();

 private:
  explicit Process(pid_t pid) : pid_(pid) {}

  pid_t pid_;
  bool reaped_ = false;
};

}  // namespace zarqenta::desktop::web_process
