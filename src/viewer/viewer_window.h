#pragma once

#include <string>
#include <string_view>

#include "base/host.h"
#include "base/value.h"
#include "container/document_state.h"
#include "layout/layout_engine.h"

namespace zarqenta {

// The viewer window: shows the working copy with page and zoom buttons and the keys of its
// design (reader_keys.h); opens the document where the reader left it when the file resumes
// (publisher_switches.h); on close keeps the reading place, opens the exit address when asked and
// deletes the working copy.
class ViewerWindow : public Form {
 public:
  ViewerWindow(Host host, DocumentState& state, LayoutEngine& layout)
      : host_(host), state_(state), layout_(layout) {}

  const WindowDesign& Design() const override;
  void Load() override;
  void Resize() override;
  void Unload() override;
  void Click(std::string_view control) override;
  // The window's actions of the reader-key table (reader_keys.h): the first and the last page;
  // 100 %, as the zoom buttons set a zoom; the print dialog. One the publisher's switch forbids
  // is not carried out, and a note tells the reader why.
  void KeyDown(std::string_view key) override;

  // Loads the document into the PDF control at its first page, from where the extraction says
  // it is read (DocumentState::shownFrom); a document with a password of its own is asked for
  // it first. Then the publisher's switch on
  // copying goes to the control, and a file that resumes goes to the zoom and page it was left
  // at.
  void OpenDocument();

  // The zoom in percent, as the zoom buttons last stored it (100 from Load on, then within
  // kLeastZoomPercent to kMostZoomPercent). The PDF control's own zoom is never read back.
  Value zoom;

 private:
  void SendZoom();
  // A window larger than the screen's available area: registered with the layout engine at its
  // design size, then made the largest size that fits, so that its controls are laid out at that
  // size as on any resize.
  void FitScreen();
  void ResumeReading();
  void KeepReadingPlace();
  // Tells the reader, closes the window through its unload without the exit address, and
  // ends the process with a failure's exit status.
  void CloseOnFailure(const std::string& message);

  Host host_;
  DocumentState& state_;
  LayoutEngine& layout_;
  bool closingOnFailure_ = false;
  bool resumes_ = false;  // the document is open and its place is kept at the close
};

}  // namespace zarqenta
