#pragma once

// The end of a run whose document held the PDF engine past the watchdog's bound
// (engine_watchdog.h): the user-interface thread is still inside the engine, so the run can
// neither unload its windows nor show a message box. Its working copy goes, the reader is told
// by a fresh process, and the process ends.

#include <functional>
#include <string_view>

namespace zarqenta::desktop {

// Has the text shown somewhere other than this process.
using ShowElsewhere = std::function<void(std::string_view text)>;

// What the watchdog runs when a call has outlasted its bound: deletes every path registered
// for an abnormal end (posix/abnormal_end.h), hands DocumentFailureMessage for a document too
// slow (1002) to `showElsewhere`, then ends the process with exit_status::kFailure at once.
// The message is made here, before any call is watched.
std::function<void()> EndForSlowDocument(ShowElsewhere showElsewhere);

// Shows the text in a critical message box from a fresh process of this executable
// (message_process.h, /proc/self/exe), not waited for. The process bears the name `name`,
// the one this process was started under.
ShowElsewhere ShowFromFreshProcess(std::string name);

}  // namespace zarqenta::desktop
