#include "engine/slow_document.h"

#include <unistd.h>

#include <string>
#include <utility>

#include "base/exit_status.h"
#include "base/failure.h"
#include "base/reader_messages.h"
#include "engine/message_process.h"
#include "posix/abnormal_end.h"

namespace zarqenta::desktop {

std::function<void()> EndForSlowDocument(ShowElsewhere showElsewhere) {
  return [message = DocumentFailureMessage(Failure(err::kDocumentTooSlow)),
          show = std::move(showElsewhere)] {
    // The copy goes first: should the message fail to appear, nothing is left behind.
    posix::RunAbnormalEndDeletion();
    show(message);
    // Nothing else runs: not the windows' unload, nor the toolkit's exit handlers, which would
    // wait for the thread that is stuck.
    _exit(exit_status::kFailure);
  };
}

ShowElsewhere ShowFromFreshProcess(std::string name) {
  return [name = std::move(name)](std::string_view text) {
    // This executable, whatever it is called and wherever it was started from.
    StartMessageProcess("/proc/self/exe", name.c_str(), text);
  };
}

}  // namespace zarqenta::desktop
