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

// The wheel and the mouse's buttons, which are no keys.
bool IsWheel(const ReaderKey& key) {
  return key.key.starts_with("Wheel") || key.key.starts_with("Mouse");
}

// Presses the key, or the mouse's button a row of the table names.
void PressOrClick(QWidget* view, const ReaderKey& key) {
  if (key.key == "MouseBack" || key.key == "MouseForward") {
    QWidget* port = static_cast<PdfView*>(view)->viewport();
    QTest::mouseClick(port, key.key == "MouseBack" ? Qt::BackButton : Qt::ForwardButton,
                      Qt::NoModifier, port->rect().center());
  } else {
    Press(view, key);
  }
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
    // The key that leaves full screen is tried there.
    if (key.action == ReaderAction::LeaveFullScreen) {
      window->setWindowState(window->windowState() | Qt::WindowFullScreen);
      form_.events.clear();
    }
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
  bool help = false;
  int x = 0, y = 0;
  double zoom = 0;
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
    s.help = Tools().Help().IsOpen();
    s.x = view.horizontalScrollBar()->value();
    s.y = view.verticalScrollBar()->value();
    s.zoom = view.Zoom();
    s.note = Tools().Overlay().Note();
    s.selected = Tools().Selection().Text();
    return s;
  };
  // Every tool closed, the document scrolled to the middle both ways.
  auto atRest = [&] {
    Tools().DocumentChanged();
    Pdf().SetZoom(300);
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
          {ReaderAction::Back,
           [&](const Seen& rest, const Seen& now, auto&) {
             // Where the link was followed from, not where it went.
             return std::abs(now.y - rest.y) <= 1 && view.CurrentPage() != 5;
           }},
          {ReaderAction::Forward, [&](const Seen& rest, const Seen& now,
                                      auto&) { return now.y > rest.y && view.CurrentPage() == 5; }},
          {ReaderAction::Help, [](const Seen&, const Seen& now, auto&) { return now.help; }},
          {ReaderAction::FitWidth,
           [&](const Seen& rest, const Seen& now, auto&) {
             return now.zoom < rest.zoom && view.CurrentFit() == PdfView::Fit::Width;
           }},
          {ReaderAction::FitPage,
           [&](const Seen& rest, const Seen& now, auto&) {
             return now.zoom < rest.zoom && view.CurrentFit() == PdfView::Fit::Page;
           }},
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
    Seen rest = atRest();
    // Back and Forward go where a jump left: a link followed (and, for Forward, Back after it).
    if (key.action == ReaderAction::Back || key.action == ReaderAction::Forward) {
      const std::vector<LinkHandling::Link>& links = Tools().Links().LinksOn(0);
      ASSERT_FALSE(links.empty());
      ASSERT_TRUE(Tools().Links().Follow(links.front()));
      if (key.action == ReaderAction::Forward) {
        Tools().Carry(ReaderAction::Back, QString());
        rest = seen();
      }
    }
    PressOrClick(&view, key);
    const Seen now = seen();
    EXPECT_TRUE(check->second(rest, now, key));
    // Back comes back to rest from the jump.
    if (key.action != ReaderAction::CopyText && key.action != ReaderAction::Back) {
      EXPECT_NE(now, rest) << "the key did nothing";
    }
    EXPECT_EQ(now.note, QString()) << "a note for a key nothing forbids";
  }
}

TEST_F(ReaderKeysTest, EscapeLeavesFullScreenOnlyWhereNothingInsideTakesIt) {
  Load();
  QWidget* window = Window().Widget();
  const ReaderKey* leave = FindReaderKey("Escape");
  ASSERT_NE(leave, nullptr);
  // At rest it does nothing.
  Press(&Pdf().View(), *leave);
  EXPECT_FALSE(window->windowState() & Qt::WindowFullScreen);
  // The go-to field takes its Escape first, and the window stays full screen.
  window->setWindowState(window->windowState() | Qt::WindowFullScreen);
  Tools().Overlay().OpenGoTo(QString());
  ASSERT_TRUE(Tools().Overlay().GoToOpen());
  Press(QApplication::focusWidget(), *leave);
  EXPECT_FALSE(Tools().Overlay().GoToOpen());
  EXPECT_TRUE(window->windowState() & Qt::WindowFullScreen);
  // The next one leaves full screen.
  Press(QApplication::focusWidget(), *leave);
  EXPECT_FALSE(window->windowState() & Qt::WindowFullScreen);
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
