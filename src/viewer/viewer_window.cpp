// The viewer window: the working copy in the PDF control, the page and zoom buttons, the
// layout on every resize, and on close the exit address and the deletion of the working copy.

#include "viewer/viewer_window.h"

#include <cstdint>
#include <limits>
#include <span>
#include <string>

#include "base/component_contract.h"
#include "base/designs.h"
#include "base/failure.h"
#include "base/names.h"
#include "base/value.h"
#include "container/extraction.h"

namespace zarqenta {

const WindowDesign& ViewerWindow::Design() const {
  return ViewerDesign();
}

namespace {

Object& PdfControlOf(Form& form) {
  return form.Me().Control(names::kPdfControl);
}

void Call(Object& control, int dispid) {
  control.Invoke(dispid, {});
}

void Call(Object& control, int dispid, const Value& argument) {
  control.Invoke(dispid, std::span<const Value>(&argument, 1));
}

// The zoom value moved by `delta` percent. It never wraps: a 16-bit value whose result leaves
// the 16-bit range becomes a 32-bit integer, and a 32-bit one that leaves its range becomes a
// floating-point number. A widened value stays wide.
Value Stepped(const Value& zoom, std::int32_t delta) {
  switch (zoom.Type()) {
    case ValueType::Int16: {
      const std::int32_t next = std::int32_t{zoom.AsInt16()} + delta;
      if (next >= std::numeric_limits<std::int16_t>::min() &&
          next <= std::numeric_limits<std::int16_t>::max()) {
        return Value::Int16(static_cast<std::int16_t>(next));
      }
      return Value::Int32(next);
    }
    case ValueType::Int32: {
      const std::int64_t next = std::int64_t{zoom.AsInt32()} + delta;
      if (next >= std::numeric_limits<std::int32_t>::min() &&
          next <= std::numeric_limits<std::int32_t>::max()) {
        return Value::Int32(static_cast<std::int32_t>(next));
      }
      return Value::Double(static_cast<double>(next));
    }
    default:
      return Value::Double(zoom.ToNumber() + delta);
  }
}

}  // namespace

void ViewerWindow::Load() {
  zoom = Value::Int16(100);
  SendZoom();  // before any document is loaded
  LoadSettingsBlock(host_, state_);
  Me().Set("Caption", Value::Text(state_.settings.Read(setting::kCaption).ToText()));
  OpenDocument();
}

void ViewerWindow::OpenDocument() {
  Object& pdf = PdfControlOf(*this);
  Call(pdf, dispid::kGotoFirstPage);
  Call(pdf, dispid::kLoadFile, Value::Text(WorkingCopyPath(host_, state_)));
  Call(pdf, dispid::kSetShowToolbar, Value::Boolean(false));
}

void ViewerWindow::SendZoom() {
  Call(PdfControlOf(*this), dispid::kSetZoom, Value::Single(zoom.ToSingle()));
}

void ViewerWindow::Click(std::string_view control) {
  const bool zoomIn = SameMemberName(control, names::kZoomInButton);
  if (SameMemberName(control, names::kNextButton)) {
    Call(PdfControlOf(*this), dispid::kGotoNextPage);
  } else if (SameMemberName(control, names::kPreviousButton)) {
    Call(PdfControlOf(*this), dispid::kGotoPreviousPage);
  } else if (zoomIn || SameMemberName(control, names::kZoomOutButton)) {
    // Stored first; the control's own zoom is never read back.
    zoom = Stepped(zoom, zoomIn ? 10 : -10);
    SendZoom();
  }
}

void ViewerWindow::Resize() {
  layout_.LayoutWindow(Me());
}

void ViewerWindow::Unload() {
  if (state_.settings.Read(setting::kExitPage).EqualsTrue()) {
    const Value owner = Me().Get("hWnd");
    const std::string address = state_.settings.Read(setting::kExitAddress).ToText();
    // The host hands only web addresses (http, https) to the desktop; the deletion follows
    // whatever became of the address.
    host_.ShellOpen(static_cast<std::int64_t>(owner.ToNumber()), "Open", address);
  }
  host_.DeleteFile(WorkingCopyPath(host_, state_));
}

}  // namespace zarqenta
