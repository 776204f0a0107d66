// The viewer window: the working copy in the PDF control, the page and zoom buttons, the
// layout on every resize, and on close the exit address and the deletion of the working copy.

#include "viewer/frm_pdf.h"

#include <cstdint>
#include <limits>
#include <span>
#include <string>

#include "launch/failure.h"
#include "launch/value.h"

namespace zarqenta {

const WindowDesign& FrmPdfDesign() {
  static const WindowDesign design = [] {
    WindowDesign d;
    d.name = "frmPDF";
    d.caption = "Zarqenta";
    d.border = BorderStyle::FixedSingle;
    d.controlBox = true;
    d.minButton = true;
    d.maxButton = true;
    d.centerOnScreen = true;
    d.clientWidth = 11910;
    d.clientHeight = 8205;
    d.controls = {
        PlaceControl("picFile", ControlKind::PictureBox, "", 220, 120, 11430, 7395),
        PlaceControl("AcroPDF1", ControlKind::PdfControl, "picFile", 0, 0, 12015, 8295),
        PlaceControl("CmdPrevious", ControlKind::CommandButton, "", 3000, 7680, 1215, 375,
                     "Previous Page"),
        PlaceControl("cmdNext", ControlKind::CommandButton, "", 4755, 7680, 1215, 375, "Next Page"),
        PlaceControl("cmdZoom", ControlKind::CommandButton, "", 6525, 7680, 1215, 375, "Zoom In"),
        PlaceControl("cmdZoomout", ControlKind::CommandButton, "", 8280, 7680, 1215, 375,
                     "Zoom Out"),
    };
    // The keys a reader expects, each acting exactly as a click on its button.
    d.controls[2].shortcuts = {"PgUp"};
    d.controls[3].shortcuts = {"PgDown"};
    d.controls[4].shortcuts = {"Ctrl++", "Ctrl+=", "Ctrl+WheelUp"};
    d.controls[5].shortcuts = {"Ctrl+-", "Ctrl+WheelDown"};
    return d;
  }();
  return design;
}

namespace {

Object& PdfControl(Form& form) {
  return form.Me().Control("AcroPDF1");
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

void frmPDF::Load() {
  state_.zoom = Value::Int16(100);
  SendZoom();  // before any document is loaded
  LoadSettingsBlock(host_, state_);
  Me().Set("Caption", Value::Text(state_.settings.ReadProperty("FormCaption").ToText()));
  Fileopen();
}

void frmPDF::Fileopen() {
  Object& pdf = PdfControl(*this);
  Call(pdf, pdf::kGotoFirstPage);
  Call(pdf, pdf::kLoadFile, Value::Text(WorkingCopyPath(host_, state_)));
  Call(pdf, pdf::kSetShowToolbar, Value::Boolean(false));
}

void frmPDF::SendZoom() {
  Call(PdfControl(*this), pdf::kSetZoom, Value::Single(state_.zoom.ToSingle()));
}

void frmPDF::Click(std::string_view control) {
  if (control == "cmdNext") {
    Call(PdfControl(*this), pdf::kGotoNextPage);
  } else if (control == "CmdPrevious") {
    Call(PdfControl(*this), pdf::kGotoPreviousPage);
  } else if (control == "cmdZoom" || control == "cmdZoomout") {
    // Stored first; the control's own zoom is never read back.
    state_.zoom = Stepped(state_.zoom, control == "cmdZoom" ? 10 : -10);
    SendZoom();
  }
}

void frmPDF::Resize() {
  layout_.LayoutWindow(Me());
}

void frmPDF::Unload() {
  if (state_.settings.ReadProperty("Exitscreen").EqualsTrue()) {
    const Value owner = Me().Get("hWnd");
    const std::string address = state_.settings.ReadProperty("ExitURL").ToText();
    // The host hands only web addresses (http, https) to the desktop; the deletion follows
    // whatever became of the address.
    host_.ShellOpen(static_cast<std::int64_t>(owner.ToNumber()), "Open", address);
  }
  host_.DeleteFile(WorkingCopyPath(host_, state_));
}

}  // namespace zarqenta
