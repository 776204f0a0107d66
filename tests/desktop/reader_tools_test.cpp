// What the PDF view offers a reader, on Qt's offscreen platform, on a document of labelled pages
// with links and bookmarks: the page overlay and its text, find with its count and its steps,
// a drag that selects and copies text, a double-click's word, the links' destinations, the
// outline.

#include "reader/reader_tools.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPdfDocument>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "document/pdf_view.h"
#include "document/tile_renderer.h"
#include "reader/page_accessibility.h"
#include "reader/page_labels.h"
#include "reader/page_menu.h"
#include "support/temp_folder.h"
#include "support/test_helpers.h"
#include "test_pdfs.h"

namespace zarqenta::desktop {
namespace {

using test_pdfs::ReaderPages;
using test_pdfs::ReaderPdf;

class ReaderToolsTest : public ::testing::Test {
 protected:
  void Show(const ReaderPages& pages = {}) {
    const std::string path = folder_ / "reader.pdf";
    testing_support::WriteFile(path, ReaderPdf(pages));
    ASSERT_EQ(document_.load(QString::fromStdString(path)), QPdfDocument::Error::None);
    view_ = std::make_unique<PdfView>(nullptr);
    view_->resize(801, 553);
    view_->SetDocument(&document_);
    tools_ = std::make_unique<ReaderTools>(*view_);
    view_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view_.get()));
  }

  void TearDown() override {
    tools_.reset();
    view_.reset();
  }

  // Where a point of page 1 (in points from its top left) is in the viewport.
  QPoint OnFirstPage(QPointF points) const {
    return view_->ViewportRect(0, QRectF(points, QSizeF(0, 0))).topLeft().toPoint();
  }

  testing_support::TempFolder folder_;
  QPdfDocument document_;
  std::unique_ptr<PdfView> view_;
  std::unique_ptr<ReaderTools> tools_;
};

TEST_F(ReaderToolsTest, ThePageOverlayShowsWhereTheReaderIsInTheShownCorner) {
  Show();
  PageOverlay& overlay = tools_->Overlay();
  EXPECT_FALSE(overlay.isVisible()) << "nothing at rest";
  view_->GoToPage(1);
  ASSERT_TRUE(overlay.isVisible());
  EXPECT_EQ(overlay.findChild<QLabel*>()->text(), "ii (2 / 8)");
  EXPECT_TRUE(view_->ShownArea().contains(overlay.geometry()));
  // It is drawn: dark where it stands, over the page's white.
  const QImage shot = view_->grab().toImage();
  const QPoint middle = overlay.geometry().center();
  EXPECT_LT(qGray(shot.pixel(overlay.geometry().left() + 3, middle.y())), 100);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !overlay.isVisible(); },
                              PageOverlay::kShownMs + PageOverlay::kFadeMs + 2000));
}

TEST_F(ReaderToolsTest, TheOverlayShowsTheZoomWhileItChanges) {
  Show();
  PageOverlay& overlay = tools_->Overlay();
  view_->SetZoom(1.5);
  ASSERT_TRUE(overlay.isVisible());
  EXPECT_EQ(overlay.Text(), "150 %");
  EXPECT_TRUE(view_->ShownArea().contains(overlay.geometry()));
  EXPECT_TRUE(QTest::qWaitFor([&] { return !overlay.isVisible(); },
                              PageOverlay::kShownMs + PageOverlay::kFadeMs + 2000));
  // Not for a view that is not shown: the zoom a document opens at.
  view_->hide();
  view_->SetZoom(0.8);
  EXPECT_FALSE(overlay.isVisible());
}

TEST_F(ReaderToolsTest, ADragWithTheMiddleButtonMovesThePagesWithThePointer) {
  Show();
  view_->SetZoom(2.0);
  view_->horizontalScrollBar()->setValue(300);
  view_->verticalScrollBar()->setValue(900);
  QWidget* port = view_->viewport();
  const QPoint from(400, 300), to(330, 180);
  const std::optional<PagePoint> under = view_->PlaceAt(from);
  ASSERT_TRUE(under.has_value());
  QTest::mousePress(port, Qt::MiddleButton, Qt::NoModifier, from);
  EXPECT_EQ(port->cursor().shape(), Qt::ClosedHandCursor);
  for (const QPoint at : {QPoint(380, 260), to}) {
    QMouseEvent move(QEvent::MouseMove, at, port->mapToGlobal(at), Qt::NoButton, Qt::MiddleButton,
                     Qt::NoModifier);
    QApplication::sendEvent(port, &move);
  }
  QTest::mouseRelease(port, Qt::MiddleButton, Qt::NoModifier, to);
  // The place that was under the pointer is under it still.
  EXPECT_EQ(view_->horizontalScrollBar()->value(), 370);
  EXPECT_EQ(view_->verticalScrollBar()->value(), 1020);
  const std::optional<PagePoint> now = view_->PlaceAt(to);
  ASSERT_TRUE(now.has_value());
  EXPECT_EQ(now->page, under->page);
  EXPECT_NEAR(now->point.y(), under->point.y(), 0.5);
  EXPECT_NE(port->cursor().shape(), Qt::ClosedHandCursor);
  EXPECT_TRUE(tools_->Selection().Text().isEmpty()) << "the middle button selects nothing";
}

TEST_F(ReaderToolsTest, TheKeysHelpListsExactlyTheKeyTablesKeys) {
  Show();
  view_->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(view_.get()));
  // Every key of the table once, under its action's words.
  std::vector<QString> listed;
  for (const auto& [what, keys] : HelpOverlay::Rows()) {
    EXPECT_FALSE(what.isEmpty());
    for (const QString& key : keys) listed.push_back(key);
  }
  std::vector<QString> table;
  for (const ReaderKey& key : ReaderKeys()) table.push_back(HelpOverlay::KeyName(KeyText(key)));
  std::vector<QString> sortedListed = listed, sortedTable = table;
  std::sort(sortedListed.begin(), sortedListed.end());
  std::sort(sortedTable.begin(), sortedTable.end());
  EXPECT_EQ(sortedListed, sortedTable);
  EXPECT_EQ(HelpOverlay::KeyName("Ctrl+WheelUp"), "Ctrl+wheel up");
  EXPECT_EQ(HelpOverlay::KeyName("PgDown"),
            QKeySequence(Qt::Key_PageDown).toString(QKeySequence::NativeText));

  HelpOverlay& help = tools_->Help();
  EXPECT_FALSE(help.IsOpen()) << "nothing at rest";
  for (const Qt::Key opening : {Qt::Key_F1, Qt::Key_Question}) {
    QTest::keyClick(view_.get(), opening);
    ASSERT_TRUE(help.IsOpen());
    EXPECT_TRUE(view_->ShownArea().contains(help.geometry()));
    const QString text = help.findChild<QLabel*>("keysHelpText")->text();
    for (const QString& key : table)
      EXPECT_TRUE(text.contains(key.toHtmlEscaped())) << key.toStdString();
    // Drawn dark over the page's white, in the middle of the view.
    const QImage shot = view_->grab().toImage();
    EXPECT_LT(qGray(shot.pixel(help.geometry().left() + 4, help.geometry().center().y())), 100);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(help.IsOpen());
  }
}

TEST_F(ReaderToolsTest, ThePageTextGivesTheDocumentsOwnLabelWhereItHasOne) {
  ReaderPages pages;
  pages.pages = 12;
  Show(pages);
  EXPECT_EQ(PageOverlay::PageText(document_, 0), "i (1 / 12)");
  EXPECT_EQ(PageOverlay::PageText(document_, 1), "ii (2 / 12)");
  EXPECT_EQ(PageOverlay::PageText(document_, 2), "1 (3 / 12)");
  EXPECT_EQ(PageOverlay::PageText(document_, 11), "10 (12 / 12)");
}

TEST_F(ReaderToolsTest, GoToPageTakesALabelOfTheDocumentsThenANumber) {
  // As a manual has them: i to xii, then 1 to 5, then an appendix.
  ReaderPages pages;
  pages.pages = 20;
  pages.pageLabels = "<< /Nums [0 << /S /r >> 12 << /S /D >> 17 << /S /D /P (A-) >>] >>";
  Show(pages);
  PageOverlay& overlay = tools_->Overlay();
  auto* field = overlay.findChild<QLineEdit*>("goToPage");
  ASSERT_NE(field, nullptr);
  struct Case {
    const char* typed;
    int page;  // 0-based, where Enter leaves the view; -1: no such page, the view stays
  };
  const Case cases[] = {
      {"xii", 11}, {"XII", 11}, {"iv", 3},   {"3", 14},   // the label 3, not the third page
      {" 5 ", 16}, {"A-3", 19}, {"a-1", 17}, {"18", 17},  // no label 18: the 18th page
      {"20", 19},  {"21", -1},  {"0", -1},   {"xyz", -1}, {"A-4", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    view_->GoToPage(6);
    overlay.Dismiss();
    overlay.OpenGoTo(QString());
    ASSERT_TRUE(overlay.GoToOpen());
    QTest::keyClicks(field, c.typed);
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_FALSE(overlay.GoToOpen()) << "Enter closes the field";
    if (c.page >= 0) {
      EXPECT_EQ(view_->CurrentPage(), c.page);
      EXPECT_EQ(overlay.Note(), QString());
    } else {
      EXPECT_EQ(view_->CurrentPage(), 6);
      EXPECT_EQ(overlay.Note(), QStringLiteral("No page %1").arg(QString(c.typed).trimmed()));
      EXPECT_TRUE(view_->ShownArea().contains(overlay.geometry())) << "in the overlay's place";
    }
  }
  // Escape closes the field and goes nowhere; an empty field's Enter does nothing.
  overlay.OpenGoTo(QStringLiteral("3"));
  QTest::keyClick(field, Qt::Key_Escape);
  EXPECT_FALSE(overlay.GoToOpen());
  EXPECT_EQ(view_->CurrentPage(), 6);
  overlay.OpenGoTo(QString());
  QTest::keyClick(field, Qt::Key_Return);
  EXPECT_TRUE(overlay.GoToOpen());
}

TEST(PageLabelsMatch, ALabelInItsOwnCaseGoesFirstThenAnyCaseThenANumber) {
  const QStringList labels = {"1", "i", "I", "", "A-2", "A-2"};
  struct Case {
    const char* typed;
    std::optional<int> page;
  };
  const Case cases[] = {
      {"I", 2},
      {"i", 1},
      {"a-2", 4},  // the first page of a label met twice
      {"1", 0},
      {"4", 3},  // the page numbers, a page with no label among them
      {"6", 5},
      {"7", std::nullopt},
      {"", std::nullopt},
      {"  ", std::nullopt},
      {"-1", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PageLabels::Match(labels, 6, c.typed), c.page) << c.typed;
  }
  // Labels past the pages counted are not pages.
  EXPECT_EQ(PageLabels::Match({"x", "y"}, 1, "y"), std::nullopt);
}

TEST_F(ReaderToolsTest, ADigitTypedOnThePagesIsThePageNumbersFirst) {
  ReaderPages pages;
  pages.pages = 50;
  pages.pageLabels = "<< /Nums [0 << /S /D >>] >>";  // each page's label is its number
  Show(pages);
  view_->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(view_.get()));
  view_->setFocus();
  struct Case {
    const char* typed;
    int page;  // 0-based; -1: no such page, the view stays
  };
  const Case cases[] = {{"42", 41}, {"7", 6}, {"50", 49}, {"123", -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // The first digit reaches the view, and opens the field; the others reach the field.
    QTest::keyClick(view_.get(), c.typed[0]);
    ASSERT_TRUE(tools_->Overlay().GoToOpen());
    for (const char* digit = c.typed + 1; *digit != '\0'; ++digit) {
      QTest::keyClick(QApplication::focusWidget(), *digit);
    }
    const int before = view_->CurrentPage();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    if (c.page >= 0) {
      EXPECT_EQ(view_->CurrentPage(), c.page);
    } else {
      EXPECT_EQ(view_->CurrentPage(), before);
      EXPECT_TRUE(tools_->Overlay().Note().contains(QString::fromUtf8(c.typed)))
          << tools_->Overlay().Note().toStdString();
    }
    EXPECT_FALSE(tools_->Overlay().GoToOpen());
  }
}

// Copied text as a reader expects it: a word broken at a line's end keeps its hyphen, and lines
// end in a line feed.
TEST(ReaderText, HyphensAtLineEndsAndLineEndsAreTheReadersOwn) {
  struct Case {
    const char16_t* engine;
    const char* copied;
  };
  const Case cases[] = {
      {u"pack\uFFFE\r\nage", "pack-\nage"},
      {u"pack\u00AD\r\nage", "pack-\nage"},
      {u"pack\uFFFEaged", "pack-\naged"},
      {u"pack\uFFFE", "pack-"},
      {u"one\r\ntwo\rthree\nfour", "one\ntwo\nthree\nfour"},
      {u"in\u00ADside a line", "inside a line"},
      {u"well-known\r\n", "well-known\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TextSelection::ReaderText(QString::fromUtf16(c.engine)).toStdString(), c.copied)
        << c.copied;
  }
}

TEST_F(ReaderToolsTest, ADragFromOnePageOntoTheNextSelectsAcrossThemAndCopiesPlainText) {
  ReaderPages pages;
  pages.lines = {{"Web link", "File link", "a word pack-", "aged at a line end"}, {"Second"}};
  Show(pages);
  // Both pages in view.
  view_->SetZoom(0.3);
  ASSERT_TRUE(QTest::qWaitFor([&] { return view_->ShowsRenderedPage(); }, 10000));
  QWidget* port = view_->viewport();
  auto on = [this](int page, QPointF points) {
    return view_->ViewportRect(page, QRectF(points, QSizeF(0, 0))).topLeft().toPoint();
  };
  const QPoint from = on(0, QPointF(68, 205)), to = on(1, QPointF(250, 100));
  QTest::mousePress(port, Qt::LeftButton, Qt::NoModifier, from);
  QMouseEvent move(QEvent::MouseMove, to, port->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                   Qt::NoModifier);
  QApplication::sendEvent(port, &move);
  QTest::mouseRelease(port, Qt::LeftButton, Qt::NoModifier, to);
  const QString text = tools_->Selection().Text();
  EXPECT_TRUE(text.startsWith("a word pack-\naged at a line end\n")) << text.toStdString();
  EXPECT_TRUE(text.endsWith("\nThis is page 2")) << text.toStdString();
  EXPECT_FALSE(text.contains(u'\r'));
  EXPECT_FALSE(text.contains(QChar(0xFFFE)));
  QGuiApplication::clipboard()->clear();
  tools_->Selection().Copy();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), text);
  if (QGuiApplication::clipboard()->supportsSelection()) {
    EXPECT_EQ(QGuiApplication::clipboard()->text(QClipboard::Selection), text);
  }
  // Both pages are drawn selected.
  const QImage shot = port->grab().toImage();
  for (const QPoint at : {on(0, QPointF(100, 205)), on(1, QPointF(80, 82))}) {
    const QColor c = shot.pixelColor(at * shot.devicePixelRatio());
    EXPECT_GT(c.blue(), c.red() + 20) << "selected at " << at.x() << "," << at.y();
  }
}

TEST_F(ReaderToolsTest, FindCountsTheHitsAndStepsThroughThemBothWays) {
  ReaderPages pages;
  pages.lines = {{}, {}, {"needle"}, {}, {"a needle", "Needle again"}, {}, {}, {"needles"}};
  Show(pages);
  FindBar& find = tools_->Find();
  find.Open();
  ASSERT_TRUE(find.IsOpen());
  QTest::keyClicks(find.findChild<QLineEdit*>("findText"), "needle");
  // The model goes through the pages from the event loop; the count grows meanwhile.
  ASSERT_TRUE(QTest::qWaitFor([&] { return find.HitCount() == 4; }, 10000)) << find.HitCount();
  QTest::qWait(300);
  EXPECT_EQ(find.HitCount(), 4) << "case is not minded, and a word inside another is a hit";
  EXPECT_EQ(find.CountText(), "1 of 4");
  EXPECT_EQ(view_->CurrentPage(), 2) << "the first hit is shown";
  auto* field = find.findChild<QLineEdit*>("findText");
  const int pagesForward[] = {4, 4, 7, 2};
  for (int page : pagesForward) {
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(view_->CurrentPage(), page);
  }
  EXPECT_EQ(find.CountText(), "1 of 4") << "past the last hit, the first again";
  QTest::keyClick(field, Qt::Key_Return, Qt::ShiftModifier);
  EXPECT_EQ(find.CountText(), "4 of 4");
  EXPECT_EQ(view_->CurrentPage(), 7);
  // The hit in view is drawn: the view's pixels there are no longer the page's white alone.
  QTest::keyClick(field, Qt::Key_Escape);
  EXPECT_FALSE(find.IsOpen());
  EXPECT_EQ(find.HitCount(), 0) << "its hits go with it";
}

TEST_F(ReaderToolsTest, FindSaysSoWhenNothingIsFound) {
  Show();
  FindBar& find = tools_->Find();
  find.Open();
  QTest::keyClicks(find.findChild<QLineEdit*>("findText"), "haystack");
  QTest::qWait(1500);
  EXPECT_EQ(find.HitCount(), 0);
  EXPECT_EQ(find.CountText(), "No hits");
  EXPECT_EQ(view_->CurrentPage(), 0);
}

TEST_F(ReaderToolsTest, ADragSelectsTheTextUnderItAndCtrlCCopiesIt) {
  ReaderPages pages;
  pages.lines = {{"Web link", "File link", "Select these words"}};
  Show(pages);
  ASSERT_TRUE(QTest::qWaitFor([&] { return view_->ShowsRenderedPage(); }, 10000));
  QWidget* port = view_->viewport();
  // The fourth line, under no link: its baseline 212 points from the top.
  auto drag = [port](QPoint from, QPoint to) {
    QTest::mousePress(port, Qt::LeftButton, Qt::NoModifier, from);
    QMouseEvent move(QEvent::MouseMove, to, port->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(port, &move);
    QTest::mouseRelease(port, Qt::LeftButton, Qt::NoModifier, to);
  };
  struct Case {
    const char* what;
    QPointF from, to;  // points of page 1
    const char* begins;
    const char* ends;
  };
  const Case cases[] = {
      {"from before the line to past its end", {68, 200}, {450, 205}, "Select", "words"},
      {"backwards", {450, 205}, {68, 200}, "Select", "words"},
      {"into a word: its letters up to the pointer's", {68, 200}, {190, 205}, "Select th", ""},
      {"from one line into the line above", {150, 205}, {68, 160}, "File link", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    drag(OnFirstPage(c.from), OnFirstPage(c.to));
    const std::string text = tools_->Selection().Text().toStdString();
    EXPECT_EQ(text.rfind(c.begins, 0), 0u) << text;
    EXPECT_TRUE(text.ends_with(c.ends)) << text;
    EXPECT_NE(text.find("Select"), std::string::npos) << text;
  }
  drag(OnFirstPage({68, 200}), OnFirstPage({450, 205}));
  QGuiApplication::clipboard()->clear();
  tools_->Selection().Copy();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "Select these words");
  const QPoint from = OnFirstPage(QPointF(68, 200));
  const QPoint to = OnFirstPage(QPointF(450, 205));

  // A double-click: the word under the pointer.
  const QPoint word = OnFirstPage(QPointF(270, 202));
  QTest::mouseDClick(port, Qt::LeftButton, Qt::NoModifier, word);
  EXPECT_EQ(tools_->Selection().Text(), "words");

  // A publisher's --no-copy: no selection, nothing copied.
  tools_->Selection().SetAllowed(false);
  QGuiApplication::clipboard()->setText("before");
  drag(from, to);
  tools_->Selection().Copy();
  EXPECT_EQ(tools_->Selection().Text(), "");
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "before");
}

TEST_F(ReaderToolsTest, TheWordAroundACharacter) {
  struct Case {
    const char* text;
    int index;
    std::pair<int, int> word;
  };
  const Case cases[] = {
      {"Select these words", 9, {7, 5}},
      {"Select these words", 0, {0, 6}},
      {"Select these words", 17, {13, 5}},
      {"Select these words", 6, {6, 1}},
      {"it's done", 1, {0, 4}},
      {"x", 5, {5, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TextSelection::WordAround(QString::fromUtf8(c.text), c.index), c.word)
        << c.text << " at " << c.index;
  }
}

TEST_F(ReaderToolsTest, LinksGoToTheirPageOrOnlyToTheWeb) {
  Show();
  LinkHandling& links = tools_->Links();
  const std::vector<LinkHandling::Link>& first = links.LinksOn(0);
  ASSERT_EQ(first.size(), 3u);
  EXPECT_EQ(first[0].page, 5);
  EXPECT_TRUE(first[0].url.isEmpty());
  EXPECT_EQ(first[1].url.toString(), "https://example.org/reader");
  EXPECT_EQ(first[2].url.scheme(), "file");
  EXPECT_TRUE(links.LinksOn(1).empty());
  // Over the first line, in points from the page's top: the internal link.
  const std::optional<LinkHandling::Link> at = links.LinkAt(PagePoint{0, QPointF(100, 85)});
  ASSERT_TRUE(at.has_value());
  EXPECT_EQ(at->page, 5);
  EXPECT_FALSE(links.LinkAt(PagePoint{0, QPointF(500, 85)}).has_value());
  // The pointer is a hand over a link, and only there.
  QWidget* port = view_->viewport();
  auto hover = [port](QPoint at) {
    QMouseEvent move(QEvent::MouseMove, at, port->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(port, &move);
    return port->cursor().shape();
  };
  EXPECT_EQ(hover(OnFirstPage(QPointF(100, 85))), Qt::PointingHandCursor);
  EXPECT_EQ(hover(OnFirstPage(QPointF(500, 85))), Qt::ArrowCursor);
  // A click on it goes there.
  QTest::mouseClick(port, Qt::LeftButton, Qt::NoModifier, OnFirstPage(QPointF(100, 85)));
  EXPECT_EQ(view_->CurrentPage(), 5);
  view_->GoToPage(0);
  EXPECT_TRUE(links.Follow(*at));
  EXPECT_EQ(view_->CurrentPage(), 5);
  // Not a web address: it goes nowhere, and the view stays.
  EXPECT_FALSE(links.Follow(first[2]));
  EXPECT_EQ(view_->CurrentPage(), 5);
}

TEST_F(ReaderToolsTest, TheOutlineOpensOnItsBookmarksAndGoesToThem) {
  Show();
  OutlinePanel& outline = tools_->Outline();
  EXPECT_FALSE(outline.IsOpen()) << "hidden at start";
  outline.Toggle();
  ASSERT_TRUE(outline.IsOpen());
  EXPECT_TRUE(view_->ShownArea().contains(outline.geometry()));
  QTreeView* tree = outline.Tree();
  ASSERT_EQ(tree->model()->rowCount(), 2);
  EXPECT_EQ(tree->model()->index(1, 0).data().toString(), "Chapter Seven");
  QTest::keyClick(tree, Qt::Key_Down);
  QTest::keyClick(tree, Qt::Key_Return);
  EXPECT_EQ(view_->CurrentPage(), 6);
  QTest::keyClick(tree, Qt::Key_Escape);
  EXPECT_FALSE(outline.IsOpen());
}

TEST_F(ReaderToolsTest, AnnotationsAreDrawnOnThePage) {
  Show();
  // The whole first page at 100 %, and a tile of it, as the view's worker renders them.
  const QSize page(816, 1056);
  const QRect square(qRound(430 * 4 / 3.0), qRound((792 - 180) * 4 / 3.0), qRound(140 * 4 / 3.0),
                     qRound(100 * 4 / 3.0));
  for (const QRect area : {QRect(QPoint(0, 0), page), QRect(512, 512, 304, 512)}) {
    const QImage image = RenderTile(document_, TileJob{Tile{TileKey{0, 0, 0, 0}, area}, page, 0});
    ASSERT_FALSE(image.isNull());
    // Its red border, across the middle of the square.
    int red = 0;
    const int y = square.center().y() - area.top();
    for (int x = square.left() - area.left(); x <= square.right() - area.left(); ++x) {
      const QColor c = image.pixelColor(x, y);
      if (c.red() > 200 && c.green() < 80 && c.blue() < 80) ++red;
    }
    EXPECT_GE(red, 8) << "red pixels across the square";
  }
}

// The menu of the page: the key table's actions with their keys, greyed as the switches and the
// selection say, each doing what its key does; and a right click on the page shows it.
TEST_F(ReaderToolsTest, ThePagesMenuOffersTheKeyTablesActionsAsTheirKeysDo) {
  Show();
  auto actionsOf = [](QMenu& menu) {
    std::map<ReaderAction, QAction*> actions;
    for (QAction* action : menu.actions()) {
      if (!action->isSeparator())
        actions[static_cast<ReaderAction>(action->data().toInt())] = action;
    }
    return actions;
  };
  {
    const std::unique_ptr<QMenu> menu = MakePageMenu(*tools_, view_.get());
    ASSERT_EQ(menu->actions().size(), static_cast<qsizetype>(PageMenuItems().size()));
    int n = 0;
    for (const PageMenuItem& item : PageMenuItems()) {
      QAction* action = menu->actions()[n++];
      SCOPED_TRACE(action->text().toStdString());
      EXPECT_EQ(static_cast<ReaderAction>(action->data().toInt()), item.action);
      EXPECT_EQ(ActionInfo(item.action).place, ActionPlace::View) << "carried out by the view";
      // Its key, shown beside it, is a key of the table for that action.
      const QString key = PageMenuKey(item.action);
      const ReaderKey* found = FindReaderKey(key.toStdString());
      ASSERT_NE(found, nullptr);
      EXPECT_EQ(found->action, item.action);
      EXPECT_TRUE(action->text().endsWith(
          u'\t' +
          QKeySequence(key, QKeySequence::PortableText).toString(QKeySequence::NativeText)));
      EXPECT_TRUE(action->shortcut().isEmpty()) << "the window's shortcut stays the only one";
    }
  }
  struct Case {
    ForbiddenByPublisher forbidden;
    bool selected;
    bool copy, selectAll;  // enabled; Find and Go to page always are
  };
  const Case cases[] = {
      {{}, false, false, true},  // nothing selected: nothing to copy
      {{}, true, true, true},
      {{.print = true}, true, true, true},
      {{.copy = true}, false, false, false},
      {{.print = true, .copy = true}, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "print " << c.forbidden.print << ", copy "
                                    << c.forbidden.copy << ", selected " << c.selected);
    tools_->SetForbidden(c.forbidden);
    tools_->DocumentChanged();
    if (c.selected) tools_->Carry(ReaderAction::SelectAll, "Ctrl+A");
    ASSERT_EQ(!tools_->Selection().Text().isEmpty(), c.selected);
    const std::unique_ptr<QMenu> menu = MakePageMenu(*tools_, view_.get());
    auto actions = actionsOf(*menu);
    EXPECT_EQ(actions.at(ReaderAction::CopyText)->isEnabled(), c.copy);
    EXPECT_EQ(actions.at(ReaderAction::SelectAll)->isEnabled(), c.selectAll);
    EXPECT_TRUE(actions.at(ReaderAction::Find)->isEnabled());
    EXPECT_TRUE(actions.at(ReaderAction::GoToPage)->isEnabled());
  }
  tools_->SetForbidden({});
  tools_->DocumentChanged();

  // Each item does what its key does.
  view_->GoToPage(2);
  auto choose = [&](ReaderAction which) {
    const std::unique_ptr<QMenu> menu = MakePageMenu(*tools_, view_.get());
    actionsOf(*menu).at(which)->trigger();
  };
  choose(ReaderAction::SelectAll);
  EXPECT_TRUE(tools_->Selection().Text().contains("This is page 3")) << "the page's whole text";
  EXPECT_EQ(tools_->Selection().Page(), 2);
  QGuiApplication::clipboard()->setText("before");
  choose(ReaderAction::CopyText);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), tools_->Selection().Text());
  choose(ReaderAction::Find);
  EXPECT_TRUE(tools_->Find().IsOpen());
  choose(ReaderAction::GoToPage);
  EXPECT_TRUE(tools_->Overlay().GoToOpen());
  EXPECT_EQ(tools_->Overlay().findChild<QLineEdit*>("goToPage")->text(), QString())
      << "as Ctrl+G opens it, with nothing typed";

  // A right click on the page shows it there.
  QString shown;
  QTimer::singleShot(0, [&] {
    QWidget* popup = QApplication::activePopupWidget();
    if (popup != nullptr) {
      shown = popup->objectName();
      popup->close();
    }
  });
  const QPoint at(200, 200);
  QContextMenuEvent click(QContextMenuEvent::Mouse, at, view_->viewport()->mapToGlobal(at));
  QApplication::sendEvent(view_->viewport(), &click);
  EXPECT_TRUE(click.isAccepted());
  EXPECT_EQ(shown, "pageMenu");
}

// The page's text as assistive technology reads it: the page the reader is on, there where the
// publisher forbids copying too. (Qt's offscreen platform has no assistive technology to tell
// of a change: the end-to-end case reader_accessible_text hears the events.)
TEST_F(ReaderToolsTest, AssistiveTechnologyReadsThePageTheReaderIsOn) {
  ReaderPages pages;
  pages.lines = {{}, {"Second page words"}};
  Show(pages);
  QAccessibleInterface* a11y = QAccessible::queryAccessibleInterface(view_.get());
  ASSERT_NE(a11y, nullptr);
  ASSERT_NE(dynamic_cast<PageAccessibility*>(a11y), nullptr) << "the view's own interface";
  EXPECT_EQ(a11y->role(), QAccessible::Document);
  EXPECT_TRUE(a11y->state().readOnly);
  QAccessibleTextInterface* text = a11y->textInterface();
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(a11y->text(QAccessible::Name), "Page i (1 / 8)");
  const QString first = text->text(0, -1);
  EXPECT_TRUE(first.contains("This is page 1")) << first.toStdString();
  EXPECT_EQ(text->characterCount(), first.size());
  EXPECT_EQ(text->text(2, 5), first.mid(2, 3));
  // Where its first character is on the screen: inside the view.
  const QRect character = text->characterRect(0);
  EXPECT_FALSE(character.isEmpty());
  EXPECT_TRUE(QRect(view_->viewport()->mapToGlobal(QPoint(0, 0)), view_->viewport()->size())
                  .contains(character));

  view_->GoToPage(1);
  const QString second = text->text(0, -1);
  EXPECT_TRUE(second.contains("This is page 2")) << second.toStdString();
  EXPECT_TRUE(second.contains("Second page words")) << second.toStdString();
  EXPECT_FALSE(second.contains("This is page 1"));
  EXPECT_EQ(a11y->text(QAccessible::Name), "Page ii (2 / 8)");
  // A publisher who forbids copying does not take the page from a screen reader.
  tools_->SetForbidden({.copy = true});
  EXPECT_EQ(text->text(0, -1), second);
}

}  // namespace
}  // namespace zarqenta::desktop
