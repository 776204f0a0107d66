#pragma once

// Every key a reader presses in the viewer, in one table: each key is one action, each action is
// carried out in one place (a button of the viewer's design, the viewer window, the PDF view's
// reader tools or the window's frame) and may be forbidden by one of the publisher's switches.
// The viewer's design, the desktop's reader tools and the window's frame bind their keys from
// here; no other place lists a key. Whether an action may be carried out is decided here too
// (ForbiddingSwitch), for the core and the desktop alike; reader_messages.h says why not.
//
// A key is plain data: its modifiers and its name in Qt's portable text form ("PgDown", "Home",
// "P", "+", "F3", "Space"), plus "WheelUp" and "WheelDown" for the mouse wheel, which the hosts
// translate. KeyText joins them as the designs carry keys ("Ctrl+P").

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zarqenta {

enum class ReaderAction {
  PreviousPage,  // a click on the Previous Page button
  NextPage,      // a click on the Next Page button
  ZoomIn,        // a click on the Zoom In button
  ZoomOut,       // a click on the Zoom Out button
  FirstPage,
  LastPage,
  ActualSize,  // 100 %, as the zoom buttons set a zoom
  Print,       // the print dialog
  GoToPage,    // the field to go to a page, with the digit typed when the key is one
  Find,
  FindNext,
  FindPrevious,
  CopyText,  // the selection to the clipboard
  Outline,   // the outline shown or hidden
  ScreenDown,
  ScreenUp,
  StepDown,
  StepUp,
  StepRight,
  StepLeft,
  FullScreen,  // full screen and back
  Signer,      // who signed the file, in the page overlay's note
};
// One past the last action, to go through them all.
inline constexpr int kReaderActionCount = static_cast<int>(ReaderAction::Signer) + 1;

// Where an action is carried out.
enum class ActionPlace {
  Button,  // the click of the viewer design's button it names: the window's Click
  Window,  // the viewer window's KeyDown, with the key's text
  View,    // the desktop's reader tools on the PDF view
  Frame,   // the host's frame of a window that may be maximized
};

// The publisher's switch that may forbid an action (container/publisher_switches.h).
enum class PublisherSwitch {
  None,
  NoPrint,
  NoCopy,
};

// Which of those switches a file has on.
struct ForbiddenByPublisher {
  bool print = false;
  bool copy = false;
};

struct ReaderActionInfo {
  ReaderAction action;
  ActionPlace place;
  std::string_view button;  // names.h: the button clicked (ActionPlace::Button), else empty
  PublisherSwitch gate;     // the switch that may forbid it
  std::string_view what;    // what it does, in the reader's words ("Next page"): the manual's list
};

enum KeyModifier : unsigned {
  kNoModifier = 0,
  kCtrl = 1,
  kShift = 2,
};

struct ReaderKey {
  unsigned modifiers;    // KeyModifier bits
  std::string_view key;  // Qt's portable text name of the key, or WheelUp, WheelDown
  ReaderAction action;
};

// Every key, in the order each place binds them.
std::span<const ReaderKey> ReaderKeys();
// What is known of an action.
const ReaderActionInfo& ActionInfo(ReaderAction action);

// "Ctrl+Shift+F3": the modifiers in that order, then the key's name.
std::string KeyText(const ReaderKey& key);
// The key of the table with that text, in any letter case.
const ReaderKey* FindReaderKey(std::string_view text);
// The keys of the actions carried out in that place, or by that button, as KeyText gives them.
std::vector<std::string> KeyTexts(ActionPlace place);
std::vector<std::string> ButtonKeyTexts(std::string_view button);

// The switch that forbids the action now, or None when the reader may carry it out.
PublisherSwitch ForbiddingSwitch(ReaderAction action, const ForbiddenByPublisher& forbidden);

}  // namespace zarqenta
