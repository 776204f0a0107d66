// The reader-key table: no key bound twice, every action reachable by a key and described at its
// own place, each gated action naming the switch that forbids it, the viewer's design binding
// every key of the table there is for it; the gate's decisions and what a refusal tells the
// reader.

#include "base/reader_keys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <string>
#include <vector>

#include "base/designs.h"
#include "base/reader_messages.h"
#include "support/test_helpers.h"

namespace zarqenta {
namespace {

using testing_support::Lower;

// The texts are put into lower case before they are compared because FindReaderKey ignores case:
// two entries that differ only in case would answer to the same text, and just one of them could
// be found.
TEST(ReaderKeys, NoKeyIsBoundTwice) {
  std::set<std::string> seen;
  for (const ReaderKey& key : ReaderKeys()) {
    EXPECT_TRUE(seen.insert(Lower(KeyText(key))).second) << KeyText(key) << " is bound twice";
    EXPECT_FALSE(key.key.empty());
    // A key's name holds the key alone and KeyText adds the modifiers, so a name with a modifier
    // in it would spell it twice. The search is for the whole "Ctrl+", which leaves a key named
    // "+" (text "Ctrl++") valid.
    EXPECT_EQ(key.key.find("Ctrl+"), std::string_view::npos) << "a modifier in a key's name";
    EXPECT_EQ(key.key.find("Shift+"), std::string_view::npos) << "a modifier in a key's name";
  }
}

TEST(ReaderKeys, EveryActionHasAKeyAndItsOwnDescription) {
  for (int i = 0; i < kReaderActionCount; ++i) {
    const auto action = static_cast<ReaderAction>(i);
    SCOPED_TRACE(i);
    // ActionInfo is asked with the action's number, so a description standing at another action's
    // place shows here as a different action in the entry returned.
    EXPECT_EQ(ActionInfo(action).action, action) << "the descriptions are out of order";
    EXPECT_TRUE(std::any_of(ReaderKeys().begin(), ReaderKeys().end(), [&](const ReaderKey& key) {
      return key.action == action;
    })) << "no key reaches the action";
  }
}

TEST(ReaderKeys, EachGatedActionNamesItsSwitchAndEachSwitchGatesAnAction) {
  struct Case {
    ReaderAction action;
    PublisherSwitch gate;
  };
  const Case gated[] = {
      {ReaderAction::Print, PublisherSwitch::NoPrint},
      {ReaderAction::CopyText, PublisherSwitch::NoCopy},
      {ReaderAction::SelectAll, PublisherSwitch::NoCopy},  // a selection goes to the clipboard
  };
  // The loop runs over the whole enumeration and not over the gated cases alone, so an action that
  // gains a gate without being listed above fails as well.
  for (int i = 0; i < kReaderActionCount; ++i) {
    const auto action = static_cast<ReaderAction>(i);
    // The search gives a pointer into the array, and its end stands for an action that is not
    // listed, which must then carry PublisherSwitch::None.
    const auto* named = std::find_if(std::begin(gated), std::end(gated),
                                     [&](const Case& c) { return c.action == action; });
    const PublisherSwitch expected = named == std::end(gated) ? PublisherSwitch::None : named->gate;
    EXPECT_EQ(ActionInfo(action).gate, expected) << "action " << i;
  }
}

TEST(ReaderKeys, ButtonActionsNameACommandButtonOfTheViewerAndNoOtherActionDoes) {
  const WindowDesign& design = ViewerDesign();
  for (int i = 0; i < kReaderActionCount; ++i) {
    const ReaderActionInfo& info = ActionInfo(static_cast<ReaderAction>(i));
    SCOPED_TRACE(i);
    if (info.place != ActionPlace::Button) {
      EXPECT_TRUE(info.button.empty());
      continue;
    }
    const auto control =
        std::find_if(design.controls.begin(), design.controls.end(),
                     [&](const ControlDesign& c) { return c.name == info.button; });
    // This has to be an ASSERT, since the next line reads through the iterator.
    ASSERT_NE(control, design.controls.end()) << info.button << " is no control of the viewer";
    EXPECT_EQ(control->kind, ControlKind::CommandButton);
  }
}

// The design and the key table are compared both ways: each shortcut on a control must be found in
// the table under that control's name, and then the two full lists of texts must be equal, so a
// table entry the design lacks is noticed too.
TEST(ReaderKeys, TheViewerDesignBindsTheButtonsAndWindowsKeysOfTheTableAndNoOther) {
  std::vector<std::string> bound;
  for (const ControlDesign& control : ViewerDesign().controls) {
    for (const std::string& key : control.shortcuts) {
      const ReaderKey* found = FindReaderKey(key);
      ASSERT_NE(found, nullptr) << key << " on " << control.name << " is not in the table";
      EXPECT_EQ(ActionInfo(found->action).button, control.name) << key;
      bound.push_back(key);
    }
  }
  // The window's keys are compared unsorted, so the design must list them in the order KeyTexts
  // gives them.
  EXPECT_EQ(ViewerDesign().keys, KeyTexts(ActionPlace::Window));
  bound.insert(bound.end(), ViewerDesign().keys.begin(), ViewerDesign().keys.end());
  std::vector<std::string> expected = KeyTexts(ActionPlace::Button);
  const std::vector<std::string> window = KeyTexts(ActionPlace::Window);
  expected.insert(expected.end(), window.begin(), window.end());
  // Controls come in the design's order and table entries in the table's, so both lists are sorted
  // first. Duplicates stay in, and a key bound on two controls therefore makes the lists differ.
  std::sort(bound.begin(), bound.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(bound, expected);
  // The buttons' keys as readers have long known them.
  EXPECT_EQ(ButtonKeyTexts("cmdZoom"),
            (std::vector<std::string>{"Ctrl++", "Ctrl+=", "Ctrl+WheelUp"}));
  // The control's name is written in capitals here to show that ButtonKeyTexts matches it in any
  // case.
  EXPECT_EQ(ButtonKeyTexts("CMDNEXT"), (std::vector<std::string>{"PgDown"}));
}

TEST(ReaderKeys, AKeysTextFindsItInAnyCaseAndOnlyIt) {
  for (const ReaderKey& key : ReaderKeys()) {
    // Addresses are compared, not contents: the lookup must return the very entry of the table,
    // which also requires ReaderKeys to hand out the same storage on each call.
    EXPECT_EQ(FindReaderKey(KeyText(key)), &key);
    EXPECT_EQ(FindReaderKey(Lower(KeyText(key))), &key);
  }
  struct Case {
    const char* text;
    bool found;
  };
  // A text must match as a whole, modifiers included. F3 and Shift+F3 are both entries, yet
  // Ctrl+F3 is not found; PgDown is a key, but ctrl+pgdown is none. An empty text and a modifier
  // without a key find nothing.
  const Case cases[] = {
      {"Ctrl+Shift+F3", false},
      {"Shift+F3", true},
      {"F3", true},
      {"Ctrl+F3", false},
      {"P", false},
      {"Ctrl+P", true},
      {"", false},
      {"Ctrl+", false},
      {"Shift+Ctrl+P", false},
      {"ctrl+pgdown", false},
  };
  for (const Case& c : cases) EXPECT_EQ(FindReaderKey(c.text) != nullptr, c.found) << c.text;
}

TEST(ReaderGate, TheSwitchThatForbidsAnActionNow) {
  struct Case {
    ReaderAction action;
    ForbiddenByPublisher forbidden;
    PublisherSwitch forbidding;
  };
  // Each switch is tried alone and together with the other, so an action that reacted to the wrong
  // one would show: Print with only copy forbidden gives None. Find and NextPage have no gate and
  // stay allowed with both set.
  const Case cases[] = {
      {ReaderAction::Print, {}, PublisherSwitch::None},
      {ReaderAction::Print, {.print = true}, PublisherSwitch::NoPrint},
      {ReaderAction::Print, {.copy = true}, PublisherSwitch::None},
      {ReaderAction::Print, {.print = true, .copy = true}, PublisherSwitch::NoPrint},
      {ReaderAction::CopyText, {}, PublisherSwitch::None},
      {ReaderAction::CopyText, {.print = true}, PublisherSwitch::None},
      {ReaderAction::CopyText, {.copy = true}, PublisherSwitch::NoCopy},
      {ReaderAction::CopyText, {.print = true, .copy = true}, PublisherSwitch::NoCopy},
      {ReaderAction::Find, {.print = true, .copy = true}, PublisherSwitch::None},
      {ReaderAction::NextPage, {.print = true, .copy = true}, PublisherSwitch::None},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ForbiddingSwitch(c.action, c.forbidden), c.forbidding)
        << "action " << static_cast<int>(c.action) << ", print " << c.forbidden.print << ", copy "
        << c.forbidden.copy;
  }
  // Nothing forbidden: every action may be carried out.
  for (int i = 0; i < kReaderActionCount; ++i) {
    EXPECT_EQ(ForbiddingSwitch(static_cast<ReaderAction>(i), {}), PublisherSwitch::None) << i;
  }
}

TEST(ReaderGate, EachSwitchTellsTheReaderInALineOfItsOwn) {
  // With no switch there is nothing to tell, and the message is the empty text.
  EXPECT_EQ(RefusedActionMessage(PublisherSwitch::None), "");
  const std::string print = RefusedActionMessage(PublisherSwitch::NoPrint);
  const std::string copy = RefusedActionMessage(PublisherSwitch::NoCopy);
  EXPECT_NE(print, copy);
  for (const std::string& text : {print, copy}) {
    EXPECT_FALSE(text.empty());
    EXPECT_EQ(text.find('\n'), std::string::npos) << "a note is one line: " << text;
    EXPECT_EQ(text.find("Error"), std::string::npos) << "no failure's number: " << text;
    EXPECT_TRUE(text.starts_with("The publisher of this document")) << text;
  }
  // The two notes share their opening words, so each is also searched for the word of its own
  // action; swapped texts would pass the checks in the loop.
  EXPECT_NE(print.find("print"), std::string::npos) << print;
  EXPECT_NE(copy.find("copy"), std::string::npos) << copy;
}

}  // namespace
}  // namespace zarqenta
