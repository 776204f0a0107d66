/*
 * Holds two constant tables, one of actions and one of keys, and answers questions by joining
 * them: a key row names its action, and the action's row tells where it is carried out, which
 * button it clicks and which publisher's switch can forbid it. Callers list keys by place or
 * button to bind them, look a key up by its text, and ask ForbiddingSwitch whether the action may
 * go ahead. Nothing here changes at run time, so the pointers, references and spans given out stay
 * valid while the program runs.
 */
#include "base/reader_keys.h"

#include <array>

#include "base/component_contract.h"
#include "base/names.h"

namespace zarqenta {

namespace {

using enum ReaderAction;

// What each action is, in the order of the enumeration.
constexpr std::array<ReaderActionInfo, kReaderActionCount> kActions = {{
    {PreviousPage, ActionPlace::Button, names::kPreviousButton, PublisherSwitch::None,
     "Previous page"},
    {NextPage, ActionPlace::Button, names::kNextButton, PublisherSwitch::None, "Next page"},
    {ZoomIn, ActionPlace::Button, names::kZoomInButton, PublisherSwitch::None, "Zoom in"},
    {ZoomOut, ActionPlace::Button, names::kZoomOutButton, PublisherSwitch::None, "Zoom out"},
    {FirstPage, ActionPlace::Window, {}, PublisherSwitch::None, "First page"},
    {LastPage, ActionPlace::Window, {}, PublisherSwitch::None, "Last page"},
    {ActualSize, ActionPlace::Window, {}, PublisherSwitch::None, "Actual size (100 %)"},
    {Print,
     ActionPlace::Window,
     {},
     PublisherSwitch::NoPrint,
     "Print (where the publisher allows it)"},
    {GoToPage,
     ActionPlace::View,
     {},
     PublisherSwitch::None,
     "Go to a page (a digit starts the number)"},
    {Find, ActionPlace::View, {}, PublisherSwitch::None, "Find text"},
    {FindNext, ActionPlace::View, {}, PublisherSwitch::None, "Next hit of the text found"},
    {FindPrevious, ActionPlace::View, {}, PublisherSwitch::None, "Previous hit of the text found"},
    {CopyText,
     ActionPlace::View,
     {},
     PublisherSwitch::NoCopy,
     "Copy the selected text (where the publisher allows it)"},
    {Outline, ActionPlace::View, {}, PublisherSwitch::None, "Show or hide the document's outline"},
    {ScreenDown, ActionPlace::View, {}, PublisherSwitch::None, "One screen down"},
    {ScreenUp, ActionPlace::View, {}, PublisherSwitch::None, "One screen up"},
    {StepDown, ActionPlace::View, {}, PublisherSwitch::None, "Scroll down"},
    {StepUp, ActionPlace::View, {}, PublisherSwitch::None, "Scroll up"},
    {StepRight, ActionPlace::View, {}, PublisherSwitch::None, "Scroll right"},
    {StepLeft, ActionPlace::View, {}, PublisherSwitch::None, "Scroll left"},
    {FullScreen, ActionPlace::Frame, {}, PublisherSwitch::None, "Full screen and back"},
    {Signer, ActionPlace::Window, {}, PublisherSwitch::None, "Who signed the file"},
}};

// The keys. A button's keys act exactly as a click on it; the window's keys reach its KeyDown
// wherever the focus is, unless a field being typed in takes them; the view's keys are window
// shortcuts too, and the fields and the outline's tree keep the keys they take.
constexpr ReaderKey kKeys[] = {
    {kNoModifier, "PgUp", PreviousPage},
    {kNoModifier, "PgDown", NextPage},
    {kCtrl, "+", ZoomIn},
    {kCtrl, "=", ZoomIn},  // the same key without Shift on most keyboards
    {kCtrl, "WheelUp", ZoomIn},
    {kCtrl, "-", ZoomOut},
    {kCtrl, "WheelDown", ZoomOut},
    {kNoModifier, "Home", FirstPage},
    {kNoModifier, "End", LastPage},
    {kCtrl, "Home", FirstPage},  // as in a long text
    {kCtrl, "End", LastPage},
    {kCtrl, "0", ActualSize},
    {kCtrl, "P", Print},
    {kCtrl, "G", GoToPage},
    {kNoModifier, "0", GoToPage},  // a digit opens the field with itself typed
    {kNoModifier, "1", GoToPage},
    {kNoModifier, "2", GoToPage},
    {kNoModifier, "3", GoToPage},
    {kNoModifier, "4", GoToPage},
    {kNoModifier, "5", GoToPage},
    {kNoModifier, "6", GoToPage},
    {kNoModifier, "7", GoToPage},
    {kNoModifier, "8", GoToPage},
    {kNoModifier, "9", GoToPage},
    {kCtrl, "F", Find},
    {kNoModifier, "F3", FindNext},
    {kShift, "F3", FindPrevious},
    {kCtrl, "C", CopyText},
    {kNoModifier, "F9", Outline},
    {kCtrl, "B", Outline},
    {kNoModifier, "Space", ScreenDown},
    {kShift, "Space", ScreenUp},
    {kNoModifier, "Down", StepDown},
    {kNoModifier, "Up", StepUp},
    {kNoModifier, "Right", StepRight},
    {kNoModifier, "Left", StepLeft},
    {kNoModifier, "F11", FullScreen},
    {kCtrl, "I", Signer},
};

}  // namespace

// Rows come in table order, and an action with several keys has one row for each: ZoomIn appears
// for "+", "=" and "WheelUp".
std::span<const ReaderKey> ReaderKeys() {
  return kKeys;
}

// The enumeration's value is the index, so the rows of kActions must stay in the enumeration's
// order: a swapped row would give an action another one's place and switch. A row left out at the
// end still compiles and reads as zero values. A value past the table makes at() throw
// std::out_of_range.
const ReaderActionInfo& ActionInfo(ReaderAction action) {
  return kActions.at(static_cast<std::size_t>(action));
}

// {kCtrl, "Home"} becomes "Ctrl+Home" and {kCtrl, "+"} becomes "Ctrl++", so the text can't be
// split at every plus sign to get the parts back. FindReaderKey compares against this exact form.
std::string KeyText(const ReaderKey& key) {
  std::string text;
  if (key.modifiers & kCtrl) text += "Ctrl+";
  if (key.modifiers & kShift) text += "Shift+";
  text += key.key;
  return text;
}

// Builds the text of one row after another and stops at the first match, so if two rows had the
// same text the later one would never be found. Modifiers must be written in KeyText's order:
// "Shift+Ctrl+P" would not match a Ctrl+Shift row. The result is null for a key the table lacks,
// and callers must test for that.
const ReaderKey* FindReaderKey(std::string_view text) {
  for (const ReaderKey& key : kKeys) {
    if (SameMemberName(KeyText(key), text)) return &key;
  }
  return nullptr;
}

std::vector<std::string> KeyTexts(ActionPlace place) {
  std::vector<std::string> texts;
  for (const ReaderKey& key : kKeys) {
    if (ActionInfo(key.action).place == place) texts.push_back(KeyText(key));
  }
  return texts;
}

// For the Zoom In button this gives "Ctrl++", "Ctrl+=" and "Ctrl+WheelUp". An unknown name gives
// an empty list.
std::vector<std::string> ButtonKeyTexts(std::string_view button) {
  std::vector<std::string> texts;
  for (const ReaderKey& key : kKeys) {
    const ReaderActionInfo& info = ActionInfo(key.action);
    // The place is tested first because actions outside the buttons have an empty button name,
    // which an empty argument could otherwise match.
    if (info.place == ActionPlace::Button && SameMemberName(info.button, button))
      texts.push_back(KeyText(key));
  }
  return texts;
}

// The action's row names the one switch that matters to it, and the file's flag for that switch
// decides. With only `copy` set, CopyText returns NoCopy while Print returns None. A new switch
// needs a case here as well as a flag in ForbiddenByPublisher, or its actions fall through to None
// and stay allowed.
PublisherSwitch ForbiddingSwitch(ReaderAction action, const ForbiddenByPublisher& forbidden) {
  const PublisherSwitch gate = ActionInfo(action).gate;
  switch (gate) {
    case PublisherSwitch::None:
      return PublisherSwitch::None;
    case PublisherSwitch::NoPrint:
      return forbidden.print ? gate : PublisherSwitch::None;
    case PublisherSwitch::NoCopy:
      return forbidden.copy ? gate : PublisherSwitch::None;
  }
  return PublisherSwitch::None;
}

}  // namespace zarqenta
