// The viewer window: the working copy in the PDF control, the page and zoom buttons, the
// layout on every resize, and on close the exit address and the deletion of the working copy.

#include "viewer/viewer_window.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "base/component_contract.h"
#include "base/designs.h"
#include "base/document_control.h"
#include "base/exit_status.h"
#include "base/failure.h"
#include "base/names.h"
#include "base/reader_keys.h"
#include "base/reader_messages.h"
#include "base/secret.h"
#include "base/value.h"
#include "base/web_address.h"
#include "container/extraction.h"
#include "container/publisher_switches.h"

namespace zarqenta {

const WindowDesign& ViewerWindow::Design() const {
  return ViewerDesign();
}

namespace {

DocumentControl& PdfControlOf(Form& form) {
  return form.Me().Document(names::kPdfControl);
}

// How often a reader may try a document's own password.
constexpr int kDocumentPasswordTries = 3;

// The zoom value moved by `delta` percent, held within what the PDF control shows
// (kLeastZoomPercent to kMostZoomPercent), so that
// every click that can change the view does. A 16-bit value stays 16-bit; any other type of
// value becomes a floating-point number.
Value ZoomStepped(const Value& zoom, std::int32_t delta) {
  const double next = std::clamp(zoom.ToNumber() + delta, kLeastZoomPercent, kMostZoomPercent);
  if (zoom.Type() == ValueType::Int16) return Value::Int16(static_cast<std::int16_t>(next));
  if (zoom.Type() == ValueType::Int32) return Value::Int32(static_cast<std::int32_t>(next));
  return Value::Double(next);
}

// A zoom of `percent`, held within what the PDF control shows, of the same type as `zoom`.
Value ZoomAt(const Value& zoom, double percent) {
  if (!(percent == percent)) percent = 100;  // no number
  const double held = std::clamp(percent, kLeastZoomPercent, kMostZoomPercent);
  if (zoom.Type() == ValueType::Int16) return Value::Int16(static_cast<std::int16_t>(held));
  if (zoom.Type() == ValueType::Int32) return Value::Int32(static_cast<std::int32_t>(held));
  return Value::Double(held);
}

// Who signed the file, by the short fingerprint of the publisher's key the start found.
std::string SignerNote(const DocumentState& state) {
  if (state.signedBy.empty()) return "This file is not signed.";
  return "Signed by the publisher key " + state.signedBy;
}

}  // namespace

void ViewerWindow::Load() {
  zoom = Value::Int16(100);
  SendZoom();  // before any document is loaded
  // The settings are the store the start read (DocumentState): the own file is not read again.
  // The document's own caption when the file gives one, else the window caption.
  const std::string title = state_.settings.Read(setting::kDocumentTitle).ToText();
  Me().Set("Caption",
           Value::Text(title.empty() ? state_.settings.Read(setting::kCaption).ToText() : title));
  FitScreen();
  try {
    OpenDocument();
  } catch (const Failure& failure) {
    CloseOnFailure(DocumentFailureMessage(failure));
    return;
  }
  // A signed file says by whom as it opens, in the note that goes by itself; Ctrl+I asks again.
  if (!state_.signedBy.empty()) host_.dialogs.ShowNote(*this, SignerNote(state_));
}

void ViewerWindow::OpenDocument() {
  DocumentControl& pdf = PdfControlOf(*this);
  pdf.GoToFirstPage();
  for (int tries = 0;; ++tries) {
    try {
      pdf.Load(state_.shownFrom);
      break;
    } catch (const Failure& failure) {
      // A document with a password of its own is asked for it, a few times at most.
      if (failure.Number() != err::kDocumentPassword || tries == kDocumentPasswordTries) throw;
    }
    Secret password = host_.dialogs.PasswordPrompt(
        DocumentPasswordPrompt(state_.workingCopyName, tries), "Password Required");
    if (password.Empty()) throw Failure(err::kDocumentPassword);  // Cancel
    pdf.SetDocumentPassword(std::move(password));
  }
  // Files that say nothing make no call: they open as they always have.
  if (ForbiddenBy(state_.settings).copy) pdf.AllowCopy(false);
  resumes_ = ResumeAllowed(state_.settings, host_.reader.ReaderResumes());
  if (resumes_) ResumeReading();
}

void ViewerWindow::FitScreen() {
  const Extent screen = host_.windows.AvailableScreen();
  if (!(screen.width > 0 && screen.height > 0)) return;
  Window& me = Me();
  const double width = me.Get("Width").ToNumber();
  const double height = me.Get("Height").ToNumber();
  if (width <= screen.width && height <= screen.height) return;
  if (layout_.LookupWindow(me) < 0) layout_.RegisterWindow(me);
  if (width > screen.width) me.Set("Width", Value::Double(screen.width));
  if (height > screen.height) me.Set("Height", Value::Double(screen.height));
}

void ViewerWindow::ResumeReading() {
  const std::optional<ReadingPlace> place = host_.reader.RecallPlace(state_.identity);
  if (!place) return;
  // The zoom first, so that the page is found where that zoom lays it out.
  zoom = ZoomAt(zoom, place->zoom);
  SendZoom();
  if (place->page > 1) PdfControlOf(*this).GoToPage(place->page);
}

void ViewerWindow::KeepReadingPlace() {
  try {
    const std::int32_t page = PdfControlOf(*this).CurrentPage();
    if (page < 1) return;
    host_.reader.KeepPlace(state_.identity, ReadingPlace{page, zoom.ToNumber()});
  } catch (const Failure&) {
    // No place is kept; the close goes on.
  }
}

void ViewerWindow::CloseOnFailure(const std::string& message) {
  host_.dialogs.MessageBox(message, kCritical);
  // Through the usual unload, so the working copy goes, but without the exit address.
  closingOnFailure_ = true;
  host_.windows.Unload(*this);
  host_.process.EndProcess(exit_status::kFailure);
}

void ViewerWindow::SendZoom() {
  PdfControlOf(*this).SetZoom(zoom.ToSingle());
}

void ViewerWindow::Click(std::string_view control) {
  const bool zoomIn = SameMemberName(control, names::kZoomInButton);
  if (SameMemberName(control, names::kNextButton)) {
    PdfControlOf(*this).GoToNextPage();
  } else if (SameMemberName(control, names::kPreviousButton)) {
    PdfControlOf(*this).GoToPreviousPage();
  } else if (zoomIn || SameMemberName(control, names::kZoomOutButton)) {
    // Stored first; the control's own zoom is never read back.
    zoom = ZoomStepped(zoom, zoomIn ? 10 : -10);
    SendZoom();
  }
}

void ViewerWindow::KeyDown(std::string_view key) {
  const ReaderKey* pressed = FindReaderKey(key);
  if (pressed == nullptr) return;
  const PublisherSwitch forbidding =
      ForbiddingSwitch(pressed->action, ForbiddenBy(state_.settings));
  if (forbidding != PublisherSwitch::None) {
    host_.dialogs.ShowNote(*this, RefusedActionMessage(forbidding));
    return;
  }
  switch (pressed->action) {
    case ReaderAction::FirstPage:
      PdfControlOf(*this).GoToFirstPage();
      break;
    case ReaderAction::LastPage:
      PdfControlOf(*this).GoToLastPage();
      break;
    case ReaderAction::ActualSize:
      zoom = ZoomAt(zoom, 100);
      SendZoom();
      break;
    case ReaderAction::Print:
      PdfControlOf(*this).PrintWithDialog();
      break;
    case ReaderAction::Signer:
      host_.dialogs.ShowNote(*this, SignerNote(state_));
      break;
    default:
      // Carried out by a button or by the host (reader_keys.h): no key of the window.
      break;
  }
}

void ViewerWindow::Resize() {
  layout_.LayoutWindow(Me());
}

void ViewerWindow::Unload() {
  if (resumes_ && !closingOnFailure_) KeepReadingPlace();
  if (!closingOnFailure_ && state_.settings.Read(setting::kExitPage).EqualsTrue()) {
    const Value owner = Me().Get("hWnd");
    const std::string address = state_.settings.Read(setting::kExitAddress).ToText();
    // Only an address on the public web is handed on (the host hands only web addresses to the
    // desktop too); one of the reader's machine or networks is not opened, and the window goes
    // without a word. The deletion follows whatever became of the address.
    if (PublicWebAddressProblem(address).empty()) {
      host_.process.ShellOpen(static_cast<std::int64_t>(owner.ToNumber()), "Open", address);
    }
  }
  DeleteWorkingCopy(host_.files, state_);
}

}  // namespace zarqenta
