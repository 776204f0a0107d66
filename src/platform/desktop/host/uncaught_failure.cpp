/*
 * Ends the process when an exception escapes a call into the program: RunGuarded turns what it
 * catches into a number and a description, and ReportUncaught shows them and never returns.
 */
#include "host/uncaught_failure.h"

#include <unistd.h>

#include <cstdio>
#include <new>

#include "base/exit_status.h"
#include "base/failure.h"
#include "base/host.h"
#include "host/dialogs.h"
#include "posix/abnormal_end.h"

namespace zarqenta::desktop {

void RunGuarded(const std::function<void()>& call) {
  try {
    call();
  } catch (const Failure& failure) {
    ReportUncaught(failure.Number(), failure.Description());
  } catch (const std::bad_alloc&) {
    // Caught ahead of std::exception, its base, which would otherwise report it as an internal
    // error.
    ReportUncaught(err::kOutOfMemory, StandardDescription(err::kOutOfMemory));
  } catch (const std::exception&) {
    ReportUncaught(err::kInternalError, StandardDescription(err::kInternalError));
  }
}

void ReportUncaught(int number, const std::string& description) {
  ShowMessageBox("Run-time error " + std::to_string(number) + ":\n\n" + description, kCritical,
                 kApplicationTitle);
  // _exit runs no destructors or exit handlers and flushes no stdio buffers, so the deletion and
  // the flush come first.
  posix::RunAbnormalEndDeletion();
  std::fflush(nullptr);
  _exit(exit_status::kFailure);
}

}  // namespace zarqenta::desktop
