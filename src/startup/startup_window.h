#pragma once

#include <cstdint>
#include <string_view>

#include "base/host.h"
#include "base/reader_messages.h"
#include "container/document_state.h"
#include "container/signature.h"
#include "viewer/viewer_window.h"

namespace zarqenta {

// The start-up window. Its Load event runs the launch sequence; laid out as the splash window,
// its button leads on to the viewer.
class StartupWindow : public Form {
 public:
  StartupWindow(Host host, DocumentState& state, ViewerWindow& viewer)
      : host_(host), state_(state), viewer_(viewer) {}

  const WindowDesign& Design() const override;
  void Load() override;
  void Click(std::string_view control) override;
  // The splash page can't be shown on this computer: the viewer comes, with a note that says so.
  void WebEngineUnavailable() override;

  // 1 when Splashscreen equals True, else 0.
  std::int16_t splashChoice = 0;

 private:
  // The start, step by step; `step` follows it, for the words of a failure.
  void LaunchSequence(StartStep& step);
  // On to the viewer: it is shown before the start-up window goes.
  void ShowViewer();
  // What the reader has seen of the file's names and keys (seen_publishers.h): remembered, and
  // a file that bears a name seen under another key or unsigned pointed out.
  void CheckPublisherKey(const SignatureCheck& signature);

  Host host_;
  DocumentState& state_;
  ViewerWindow& viewer_;
};

}  // namespace zarqenta
