#pragma once

#include <string>
#include <string_view>

#include "base/host.h"
#include "base/value.h"
#include "container/document_state.h"
#include "layout/layout_engine.h"

namespace zarqenta {

// The viewer window: shows the working copy with page and zoom buttons; on close opens the
// exit address when asked and deletes the working copy.
class ViewerWindow : public Form {
 public:
  ViewerWindow(Host& host, DocumentState& state, LayoutEngine& layout)
      : host_(host), state_(state), layout_(layout) {}

  const WindowDesign& Design() const override;
  void Load() override;
  void Resize() override;
  void Unload() override;
  void Click(std::string_view control) override;

  // Loads the working copy into the PDF control at its first page, without a toolbar; a
  // document with a password of its own is asked for it first.
  void OpenDocument();

  // The zoom in percent, as the zoom buttons last stored it (100 from Load on, then within 10
  // to 800). The PDF control's own zoom is never read back.
  Value zoom;

 private:
  void SendZoom();
  // Tells the reader, closes the window through its unload without the exit address, and
  // ends the process with a failure's exit status.
  void CloseOnFailure(const std::string& message);

  Host& host_;
  DocumentState& state_;
  LayoutEngine& layout_;
  bool closingOnFailure_ = false;
};

}  // namespace zarqenta
