// The reader-key table bound on the Qt host, on the offscreen platform, in the viewer's own
// design: every key of the buttons, the window and the frame reaches its action, every key of
// the view reaches its tool, a copy the publisher forbids is refused with its note over the
// document and no dialog, and the note the core shows (a refused print) stands there too.

#include "base/reader_keys.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QIntValidator>
#include <QKeySequence>
#include <QLineEdit>
#include <QPdfDocument>
#include <QScrollBar>
#include <QTest>
#include <cctype>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "base/component_contract.h"
#include "base/designs.h"
#include "base/names.h"
#include "base/reader_messages.h"
#include "document/pdf_view.h"
#include "host/pdf_control.h"
#include "host/qt_host.h"
#include "host/qt_window.h"
#include "reader/reader_tools.h"
#include "support/scripted_form.h"
#include "support/temp_folder.h"
#include "support/test_helpers.h"
#include "test_pdfs.h"

namespace zarqenta::desktop {
namespace {

// The viewer's design, its clicks and its keys recorded.
class KeyForm : public testing_support::ScriptedForm {
 public:
  KeyForm() : ScriptedForm(ViewerDesign()) {}
  void KeyDown(std::string_view key) override { events.push_back("KeyDown " + std::string(key)); }
};

// A key of the table as the keyboard sends it.
QKeyCombination Combination(const ReaderKey& key) {
  const QKeySequence sequence(QString::fromStdString(KeyText(key)), QKeySequence::PortableText);
  EXPECT_EQ(sequence.count(), 1) << KeyText(key) << " is no key Qt knows";
  return sequence[0];
}

void Press(QWidget* widget, const ReaderKey& key) {
  const QKeyCombination combination = Combination(key);
  QTest::keyClick(widget, combination.key(), combination.keyboardModifiers());
}

bool IsWheel(const ReaderKey& key) {
  return key.key.starts_with("Wheel");
}

class ReaderKeysTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host_.windows.Show(form_);
    QWidget* widget = Window().Widget();
    widget->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(widget));
    Pdf().View().setFocus();
  }

  // The reader's document in the PDF control, shown large enough to scroll either way.
  void Load() {
    const std::string path = folder_ / "reader.pdf";
    testing_support::WriteFile(path, test_pdfs::ReaderPdf({}));
    Pdf().Load(DocumentFile{path});
    Pdf().SetZoom(300);
  }

  QtWindow& Window() { return static_cast<QtWindow&>(form_.Me()); }
  PdfControl& Pdf() { return static_cast<PdfControl&>(form_.Me().Control(names::kPdfControl)); }
  ReaderTools& Tools() { return Pdf().Tools(); }

  testing_support::TempFolder folder_;  // goes after the host
  QtHost host_;
  KeyForm form_;
};

TEST_F(ReaderKeysTest, EveryKeyOfTheButtonsTheWindowAndTheFrameReachesItsAction) {
  QWidget* window = Window().Widget();
  int pressed = 0;
  for (const ReaderKey& key : ReaderKeys()) {
    const ReaderActionInfo& info = ActionInfo(key.action);
    // The wheel is no key (qt_host_test.cpp turns it); the view's keys are the next test's.
    if (IsWheel(key) || info.place == ActionPlace::View) continue;
    SCOPED_TRACE(KeyText(key));
    form_.events.clear();
    const Qt::WindowStates before = window->windowState();
    Press(&Pdf().View(), key);
    ++pressed;
    switch (info.place) {
      case ActionPlace::Button:
        EXPECT_EQ(form_.events, std::vector<std::string>{"Click " + std::string(info.button)});
        break;
      case ActionPlace::Window:
        EXPECT_EQ(form_.events, std::vector<std::string>{"KeyDown " + KeyText(key)});
        break;
      case ActionPlace::Frame:
        EXPECT_TRUE(form_.events.empty() || form_.events == std::vector<std::string>{"Resize"});
        EXPECT_NE(window->windowState() & Qt::WindowFullScreen, before & Qt::WindowFullScreen);
        window->setWindowState(before);
        break;
      case ActionPlace::View:
        break;
    }
  }
  EXPECT_GT(pressed, 0);
}

// What the reader can see of the view's tools.
struct Seen {
  bool goTo = false;
  QString typed;
  bool find = false;
  bool outline = false;
  int x = 0, y = 0;
  QString note;
  QString selected;
  bool operator==(const Seen&) const = default;
};

TEST_F(ReaderKeysTest, EveryKeyOfTheViewReachesItsTool) {
  Load();
  PdfView& view = Pdf().View();
  auto seen = [&] {
    Seen s;
    s.goTo = Tools().Overlay().GoToOpen();
    s.typed = Tools().Overlay().findChild<QLineEdit*>("goToPage")->text();
    s.find = Tools().Find().IsOpen();
    s.outline = Tools().Outline().IsOpen();
    s.x = view.horizontalScrollBar()->value();
    s.y = view.verticalScrollBar()->value();
    s.note = Tools().Overlay().Note();
    s.selected = Tools().Selection().Text();
    return s;
  };
  // Every tool closed, the document scrolled to the middle both ways.
  auto atRest = [&] {
    Tools().DocumentChanged();
    view.horizontalScrollBar()->setValue(view.horizontalScrollBar()->maximum() / 2);
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum() / 2);
    view.setFocus();
    return seen();
  };
  ASSERT_GT(view.horizontalScrollBar()->maximum(), 0);
  ASSERT_GT(view.verticalScrollBar()->maximum(), 0);
  // What each action shows, from rest.
  const std::map<ReaderAction, std::function<bool(const Seen&, const Seen&, const ReaderKey&)>>
      shows = {
          {ReaderAction::GoToPage,
           [&](const Seen&, const Seen& now, const ReaderKey& key) {
             // A digit is typed into the field: it begins a page's label or its number.
             QString typed;
             if (key.key.size() == 1 && std::isdigit(key.key[0])) typed = QChar(key.key[0]);
             return now.goTo && now.typed == typed;
           }},
          {ReaderAction::Find, [](const Seen&, const Seen& now, auto&) { return now.find; }},
          {ReaderAction::FindNext, [](const Seen&, const Seen& now, auto&) { return now.find; }},
          {ReaderAction::FindPrevious,
           [](const Seen&, const Seen& now, auto&) { return now.find; }},
          {ReaderAction::Outline, [](const Seen&, const Seen& now, auto&) { return now.outline; }},
          {ReaderAction::ScreenDown,
           [](const Seen& rest, const Seen& now, auto&) { return now.y > rest.y + 100; }},
          {ReaderAction::ScreenUp,
           [](const Seen& rest, const Seen& now, auto&) { return now.y < rest.y - 100; }},
          {ReaderAction::StepDown,
           [](const Seen& rest, const Seen& now, auto&) { return now.y > rest.y; }},
          {ReaderAction::StepUp,
           [](const Seen& rest, const Seen& now, auto&) { return now.y < rest.y; }},
          {ReaderAction::StepRight,
           [](const Seen& rest, const Seen& now, auto&) { return now.x > rest.x; }},
          {ReaderAction::StepLeft,
           [](const Seen& rest, const Seen& now, auto&) { return now.x < rest.x; }},
          {ReaderAction::SelectAll,
           [](const Seen&, const Seen& now, auto&) { return !now.selected.isEmpty(); }},
          // Nothing selected: nothing to copy, and nothing refused.
          {ReaderAction::CopyText,
           [](const Seen& rest, const Seen& now, auto&) { return now == rest; }},
      };
  for (const ReaderKey& key : ReaderKeys()) {
    if (ActionInfo(key.action).place != ActionPlace::View) continue;
    SCOPED_TRACE(KeyText(key));
    const auto check = shows.find(key.action);
    ASSERT_NE(check, shows.end()) << "a key of the view with nothing to show for it";
    const Seen rest = atRest();
    Press(&view, key);
    const Seen now = seen();
    EXPECT_TRUE(check->second(rest, now, key));
    if (key.action != ReaderAction::CopyText) {
      EXPECT_NE(now, rest) << "the key did nothing";
    }
    EXPECT_EQ(now.note, QString()) << "a note for a key nothing forbids";
  }
}

TEST_F(ReaderKeysTest, AForbiddenCopyIsRefusedWithItsNoteEachTimeAndNoDialog) {
  Load();
  const ReaderKey* copy = FindReaderKey("Ctrl+C");
  ASSERT_NE(copy, nullptr);
  ASSERT_EQ(copy->action, ReaderAction::CopyText);
  const QString refused = QString::fromStdString(RefusedActionMessage(PublisherSwitch::NoCopy));
  // The viewer's word for --no-copy, as it says it.
  Pdf().AllowCopy(false);
  EXPECT_TRUE(Tools().Forbidden().copy);
  EXPECT_FALSE(Tools().Selection().Allowed());
  QGuiApplication::clipboard()->setText("before");
  for (int time = 0; time < 2; ++time) {
    SCOPED_TRACE(time);
    Press(&Pdf().View(), *copy);
    EXPECT_EQ(Tools().Overlay().Note(), refused);
    EXPECT_TRUE(Tools().Overlay().isVisible());
    EXPECT_TRUE(Pdf().View().ShownArea().contains(Tools().Overlay().geometry()));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "a refused key asks nothing";
    EXPECT_EQ(QApplication::activeWindow(), Window().Widget());
  }
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "before");
  // Allowed again: nothing refused.
  Pdf().AllowCopy(true);
  Tools().Overlay().Dismiss();
  Press(&Pdf().View(), *copy);
  EXPECT_EQ(Tools().Overlay().Note(), QString());
}

TEST_F(ReaderKeysTest, TheCoresNoteStandsOverTheDocumentAndGoesByItself) {
  Load();
  const std::string refused = RefusedActionMessage(PublisherSwitch::NoPrint);
  host_.dialogs.ShowNote(form_, refused);
  PageOverlay& overlay = Tools().Overlay();
  EXPECT_EQ(overlay.Note(), QString::fromStdString(refused));
  ASSERT_TRUE(overlay.isVisible());
  EXPECT_TRUE(Pdf().View().ShownArea().contains(overlay.geometry()));
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  // A page change meanwhile leaves the note its time.
  Pdf().View().GoToPage(2);
  EXPECT_EQ(overlay.Note(), QString::fromStdString(refused));
  EXPECT_TRUE(QTest::qWaitFor([&] { return !overlay.isVisible(); },
                              PageOverlay::kNoteShownMs + PageOverlay::kFadeMs + 3000));
  EXPECT_EQ(overlay.Note(), QString());
  // The next page change shows the page alone.
  Pdf().View().GoToPage(3);
  EXPECT_TRUE(overlay.isVisible());
  EXPECT_EQ(overlay.Note(), QString());
}

}  // namespace
}  // namespace zarqenta::desktop
