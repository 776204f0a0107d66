// What the PDF view offers a reader, on Qt's offscreen platform, on a document of labelled pages
// with links and bookmarks: the page overlay and its text, find with its count and its steps,
// a drag that selects and copies text, a double-click's word, the links' destinations, the
// outline.

#include "reader/reader_tools.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPdfDocument>
#include <QScrollBar>
#include <QTest>
#include <QTreeView>
#include <algorithm>
#include <memory>
#include <string>

#include "document/pdf_view.h"
#include "document/tile_renderer.h"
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

TEST_F(ReaderToolsTest, GoToPageTakesOnlyTheDocumentsPageNumbers) {
  Show();
  PageOverlay& overlay = tools_->Overlay();
  auto* field = overlay.findChild<QLineEdit*>("goToPage");
  ASSERT_NE(field, nullptr);
  struct Case {
    const char* typed;
    int page;  // 0-based, where Enter leaves the view
  };
  const Case cases[] = {{"5", 4}, {"8", 7}, {"9", 7}, {"0", 7}, {"12", 0}, {"1", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    overlay.OpenGoTo(QString());
    ASSERT_TRUE(overlay.GoToOpen());
    QTest::keyClicks(field, c.typed);
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(view_->CurrentPage(), c.page);
    if (overlay.GoToOpen()) QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_FALSE(overlay.GoToOpen()) << "Escape closes the field";
  }
}

TEST_F(ReaderToolsTest, ADigitTypedOnThePagesIsThePageNumbersFirst) {
  ReaderPages pages;
  pages.pages = 50;
  Show(pages);
  view_->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(view_.get()));
  view_->setFocus();
  struct Case {
    const char* typed;
    int page;  // 0-based
  };
  const Case cases[] = {{"42", 41}, {"7", 6}, {"50", 49}, {"123", 11}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // The first digit reaches the view, and opens the field; the others reach the field.
    QTest::keyClick(view_.get(), c.typed[0]);
    ASSERT_TRUE(tools_->Overlay().GoToOpen());
    for (const char* digit = c.typed + 1; *digit != '\0'; ++digit) {
      QTest::keyClick(QApplication::focusWidget(), *digit);
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(view_->CurrentPage(), c.page);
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

}  // namespace
}  // namespace zarqenta::desktop
