#include "host/qt_host.h"

#include <QWidget>

#include "base/exit_status.h"
#include "base/reader_messages.h"
#include "posix/own_file.h"

namespace zarqenta::desktop {

QtHost::QtHost(HostOptions options)
    : files(options.ownFile.empty() ? posix::OwnFilePath() : std::move(options.ownFile),
            [this](int failureNumber) { EndForFailedFill(failureNumber); }),
      windows(std::move(options.web), options.engineBound, options.engineProbeInterval,
              options.firstPaintSetting, options.fonts, process, files.Fill().Regions()),
      dialogs(windows, files.Fill()) {
  windows.Web().WhenEngineLost([this] { EndForLostWebEngine(); });
  windows.Web().WhenEngineUnavailable([this] { windows.WebEngineUnavailable(); });
}

QtHost::~QtHost() {
  // The fill stops before the windows that read its regions go.
  files.StopFillingWorkingCopy();
}

void QtHost::EndForFailedFill(int failureNumber) {
  // A copy that can't be finished (a full disk) is the failure of the copy, whatever is shown
  // by now; the copy goes as the process ends. A document that is not the one published
  // (321: its digest differs) is shown no longer: the windows go before the message.
  if (failureNumber == err::kInvalidFormat) windows.HideAll();
  dialogs.MessageBox(StartFailureMessage(StartStep::WorkingCopy, Failure(failureNumber)),
                     kCritical);
  process.EndProcess(exit_status::kFailure);
}

void QtHost::EndForLostWebEngine() {
  // A web engine that ends under the splash page it shows fails the page, as one that can't be
  // started does; the copy goes as the process ends.
  dialogs.MessageBox(StartFailureMessage(StartStep::SplashPage, WebEngineFailure()), kCritical);
  process.EndProcess(exit_status::kFailure);
}

}  // namespace zarqenta::desktop
