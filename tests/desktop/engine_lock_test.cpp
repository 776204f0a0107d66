// One document used from two threads at once: the view's render worker draws tiles of pages
// while the user-interface thread asks the same document for page labels, selections, the text
// of a word, links and bookmarks, and searches it. QtPdf does not keep the two apart; the
// engine lock must (engine/engine_lock.h). Without it the engine traps within a few hundred
// rounds of this test.

#include "engine/engine_lock.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPdfDocument>
#include <QTest>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "document/pdf_view.h"
#include "document/tile_renderer.h"
#include "reader/reader_tools.h"
#include "support/temp_folder.h"
#include "support/test_helpers.h"
#include "test_pdfs.h"

namespace zarqenta::desktop {
namespace {

using test_pdfs::ReaderPages;
using test_pdfs::ReaderPdf;

constexpr int kPages = 16;

// Page i's label as the document gives it: i and ii, then 1, 2, ...
QString Label(int page) {
  if (page == 0) return QStringLiteral("i");
  if (page == 1) return QStringLiteral("ii");
  return QString::number(page - 1);
}

TEST(EngineLockTest, TheWorkerRendersWhileTheReaderToolsAskTheSameDocument) {
  testing_support::TempFolder folder;
  ReaderPages pages;
  pages.pages = kPages;
  for (int page = 0; page < kPages; ++page) {
    pages.lines.push_back({"a needle in the hay", "more words to draw", "and a needle again",
                           "line upon line of text", "the last line here"});
  }
  const std::string path = folder / "many.pdf";
  testing_support::WriteFile(path, ReaderPdf(pages));
  QPdfDocument document;
  ASSERT_EQ(document.load(QString::fromStdString(path)), QPdfDocument::Error::None);
  PdfView view(nullptr);
  view.resize(801, 553);
  view.SetDocument(&document);
  ReaderTools tools(view);
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  auto* findField = tools.Find().findChild<QLineEdit*>("findText");
  ASSERT_NE(findField, nullptr);
  QWidget* port = view.viewport();

  const double zooms[] = {0.5, 1.25, 0.75, 2.0, 1.0, 1.6};
  constexpr int kRounds = 400;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(round);
    // A new zoom and another page: the worker has new tiles to render.
    view.SetZoom(zooms[round % std::size(zooms)]);
    const int page = 1 + (round * 7) % (kPages - 1);
    view.GoToPage(page);
    // Meanwhile, on this thread: the page's label...
    ASSERT_EQ(PageOverlay::PageText(document, page),
              QStringLiteral("%1 (%2 / %3)").arg(Label(page)).arg(page + 1).arg(kPages));
    // ...the word under a double-click (a selection, the page's text, a selection by index)...
    const QPoint word =
        view.ViewportRect(page, QRectF(QPointF(80, 84), QSizeF(0, 0))).topLeft().toPoint();
    QTest::mouseDClick(port, Qt::LeftButton, Qt::NoModifier, word);
    ASSERT_EQ(tools.Selection().Text(), "This");
    // ...the links of a page, the outline read afresh, and a search going on from the event
    // loop.
    tools.Links().Reset();
    ASSERT_EQ(tools.Links().LinksOn(0).size(), 3u);
    if (round % 10 == 0) {
      tools.Outline().Reset();
      tools.Outline().Toggle();
      ASSERT_TRUE(tools.Outline().HasEntries());
      tools.Outline().Toggle();
    }
    if (round % 25 == 0) {
      if (!tools.Find().IsOpen()) tools.Find().Open();
      findField->setText(round % 50 == 0 ? QStringLiteral("needle") : QStringLiteral("line"));
    }
    // Tiles come back and the search goes on.
    QApplication::processEvents();
  }
  // The search ran to its end meanwhile: two hits on every page.
  findField->setText(QStringLiteral("needle"));
  EXPECT_TRUE(QTest::qWaitFor([&] { return tools.Find().HitCount() == 2 * kPages; }, 20000))
      << tools.Find().HitCount();
  EXPECT_TRUE(QTest::qWaitFor([&] { return view.ShowsRenderedPage(); }, 10000));
}

// Find's reader of the text lets a thread waiting for the engine go first: it is told of one
// from before it asks for the lock until it holds it, and of none once it holds it.
TEST(EngineLockTest, AThreadWaitingForTheEngineIsToldOfUntilItHoldsIt) {
  EXPECT_FALSE(EngineLock::Wanted());
  std::atomic<bool> held{false};
  std::thread waiter;
  {
    EngineLock engine(nullptr);
    EXPECT_FALSE(EngineLock::Wanted()) << "the one holding it waits for nothing";
    waiter = std::thread([&] {
      EngineLock mine(nullptr);
      held = true;
      EXPECT_FALSE(EngineLock::Wanted());
    });
    for (int i = 0; i < 500 && !EngineLock::Wanted(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_TRUE(EngineLock::Wanted());
    EXPECT_FALSE(held);
  }
  waiter.join();
  EXPECT_TRUE(held);
  EXPECT_FALSE(EngineLock::Wanted());
}

}  // namespace
}  // namespace zarqenta::desktop
