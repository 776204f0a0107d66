// The start-up window: its Load event runs the launch sequence under the one error handler of
// the start, and as the splash window its button leads on to the viewer.

#include "startup/startup_window.h"

#include <string_view>

#include "base/component_contract.h"
#include "base/designs.h"
#include "base/failure.h"
#include "base/names.h"
#include "base/value.h"
#include "container/extraction.h"
#include "splash/splash_layout.h"
#include "startup/password_gate.h"

namespace zarqenta {

const WindowDesign& StartupWindow::Design() const {
  return StartupDesign();
}

void StartupWindow::Load() {
  try {
    LaunchSequence();
  } catch (const Failure& failure) {
    // The one handler of the start: a locked or write-protected file is reported, every other
    // failure passes in silence. The window is then shown in the state the sequence reached.
    if (failure.Number() == err::kPermissionDenied) {
      host_.MessageBox("File already exist", kInformation);
    }
  }
}

void StartupWindow::LaunchSequence() {
  if (host_.PreviousInstance()) {
    host_.MessageBox("Exe already running", kInformation);
    host_.EndProcess();
  }

  LoadSettingsBlock(host_, state_);

  if (!PasswordAccepted(host_, state_.settings)) {
    // Refused before the working copy is written.
    host_.MessageBox("Invalid Password", kCritical, "Sorry!");
    host_.EndProcess();
  }

  ExtractDocument(host_, state_);

  Me().Set("Caption", Value::Text(state_.settings.Read(setting::kCaption).ToText()));

  splashChoice = state_.settings.Read(setting::kSplash).EqualsTrue() ? 1 : 0;
  if (splashChoice == 1) {
    SplashLayout(Me(), state_.settings);
  } else {
    // Unloaded within its own Load, the start-up window is never seen.
    host_.Show(viewer_);
    host_.Unload(*this);
  }
}

void StartupWindow::Click(std::string_view control) {
  if (SameMemberName(control, names::kContinueButton)) {
    host_.Show(viewer_);  // the viewer is visible before the splash window goes
    host_.Unload(*this);
  }
}

}  // namespace zarqenta
