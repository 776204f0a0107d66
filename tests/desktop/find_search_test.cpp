// Find's search of our own: the hits counted with and without case and whole words, the order
// they are found and numbered in, the steps round the ends, the text kept within its bound; then
// the find bar on a document of many pages, searching a page a step from the page the reader
// is on: its progress, the first hit shown once, the view left where the reader moved it,
// Escape stopping the search, Enter with no hit shown going from the page the reader is on;
// the reader of the text on its own thread: the order it reads in, what it hands over and where,
// what it forgets, and the same hits as the document's text read where the search runs.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLineEdit>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QTest>
#include <QThread>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "document/pdf_view.h"
#include "reader/find_bar.h"
#include "reader/reader_tools.h"
#include "reader/text_search.h"
#include "support/temp_folder.h"
#include "support/test_helpers.h"
#include "test_pdfs.h"

namespace zarqenta::desktop {
namespace {

// Pages of text by number, counting what is asked of them.
struct FakePages {
  explicit FakePages(std::vector<QString> pages = {}) : texts(std::move(pages)) {}
  std::vector<QString> texts;
  std::map<int, int> asked;
  PageTextCache::Source Source() {
    return [this](int page) {
      ++asked[page];
      return texts[static_cast<std::size_t>(page)];
    };
  }
};

TEST(TextSearchTest, CountsByTheOptions) {
  FakePages pages({QStringLiteral("The theme: then the end."), QStringLiteral("THE_x the"),
                   QStringLiteral("nothing"), QStringLiteral("bathe, the.")});
  PageTextCache texts(pages.Source());
  struct Case {
    QString query;
    SearchOptions options;
    int hits;
  };
  const Case cases[] = {
      {QStringLiteral("the"), {}, 8},
      {QStringLiteral("the"), {.matchCase = true}, 6},
      {QStringLiteral("the"), {.wholeWord = true}, 4},
      {QStringLiteral("THE"), {.matchCase = true, .wholeWord = true}, 0},
      {QStringLiteral("the end"), {}, 1},
      {QStringLiteral("absent"), {}, 0},
  };
  for (const Case& c : cases) {
    TextSearch search(texts);
    search.Start(c.query, c.options, 4, 0);
    while (search.Step()) {
    }
    EXPECT_TRUE(search.Done()) << c.query.toStdString();
    EXPECT_EQ(search.HitCount(), c.hits) << c.query.toStdString();
  }
  for (const auto& [page, times] : pages.asked) {
    EXPECT_EQ(times, 1) << "page " << page << " is read once, whatever the searches";
  }
}

TEST(TextSearchTest, GoesFromThePageGivenRoundToItAndNumbersInTheDocumentsOrder) {
  FakePages pages{
      {QStringLiteral("x"), QStringLiteral("x x"), QString(), QStringLiteral("x"), QString()}};
  PageTextCache texts(pages.Source());
  TextSearch search(texts);
  search.Start(QStringLiteral("x"), {}, 5, 3);
  ASSERT_TRUE(search.Step());  // page 3
  EXPECT_EQ(search.HitCount(), 1);
  EXPECT_EQ(search.FirstFound(), (TextHit{3, 0, 1}));
  EXPECT_EQ(search.Ordinal(TextHit{3, 0, 1}), 1) << "pages 0 and 1 not searched yet";
  EXPECT_TRUE(search.HitsOn(1).empty());
  ASSERT_TRUE(search.Step());   // page 4
  ASSERT_TRUE(search.Step());   // page 0, round the end
  ASSERT_TRUE(search.Step());   // page 1
  ASSERT_FALSE(search.Step());  // page 2, the last
  EXPECT_TRUE(search.Done());
  EXPECT_EQ(search.HitCount(), 4);
  EXPECT_EQ(search.FirstFound(), (TextHit{3, 0, 1})) << "still the first found";
  EXPECT_EQ(search.Ordinal(TextHit{3, 0, 1}), 4);
  EXPECT_EQ(search.Ordinal(TextHit{1, 2, 1}), 3);

  // Forward and back through every hit, round the ends.
  const std::vector<TextHit> order = {{0, 0, 1}, {1, 0, 1}, {1, 2, 1}, {3, 0, 1}};
  for (std::size_t i = 0; i < order.size(); ++i) {
    EXPECT_EQ(search.Next(order[i], true), order[(i + 1) % order.size()]);
    EXPECT_EQ(search.Next(order[i], false), order[(i + order.size() - 1) % order.size()]);
  }
  // From a page: its first hit or the next page's; backward, the last before it.
  EXPECT_EQ(search.NearestFrom(2, true), (TextHit{3, 0, 1}));
  EXPECT_EQ(search.NearestFrom(4, true), (TextHit{0, 0, 1}));
  EXPECT_EQ(search.NearestFrom(3, false), (TextHit{1, 2, 1}));
  EXPECT_EQ(search.NearestFrom(0, false), (TextHit{3, 0, 1}));

  search.Stop();
  EXPECT_FALSE(search.Active());
  EXPECT_EQ(search.HitCount(), 0);
  EXPECT_FALSE(search.Step());
  EXPECT_FALSE(search.NearestFrom(0, true));
}

TEST(TextSearchTest, TheTextKeptStaysWithinItsBound) {
  FakePages pages;
  for (int i = 0; i < 10; ++i) pages.texts.push_back(QString(100, QLatin1Char('a' + i)));
  PageTextCache texts(pages.Source(), 3 * 100 * sizeof(QChar));
  for (int page : {0, 1, 2, 0, 3}) EXPECT_EQ(texts.Text(page)[0], QLatin1Char('a' + page));
  EXPECT_LE(texts.Bytes(), 3 * 100 * sizeof(QChar));
  EXPECT_TRUE(texts.Holds(0)) << "used again, kept";
  EXPECT_FALSE(texts.Holds(1)) << "used longest ago, dropped";
  EXPECT_EQ(texts.Text(1)[0], QLatin1Char('b'));
  EXPECT_EQ(pages.asked[1], 2);
  texts.Clear();
  EXPECT_EQ(texts.Bytes(), 0u);
}

TEST(TextSearchTest, TextPutFromElsewhereIsKeptWithinTheBound) {
  FakePages pages;
  for (int i = 0; i < 4; ++i) pages.texts.push_back(QString(100, QLatin1Char('a' + i)));
  PageTextCache texts(pages.Source(), 2 * 100 * sizeof(QChar));
  texts.Put(0, QString(100, QLatin1Char('x')));
  texts.Put(1, QString(50, QLatin1Char('y')));
  EXPECT_EQ(texts.Text(0)[0], QLatin1Char('x')) << "the text put, not the source's";
  EXPECT_TRUE(pages.asked.empty());
  texts.Put(1, QString(100, QLatin1Char('z')));  // in place of the first
  EXPECT_EQ(texts.Bytes(), 2 * 100 * sizeof(QChar));
  texts.Put(2, QString(100, QLatin1Char('w')));
  EXPECT_LE(texts.Bytes(), 2 * 100 * sizeof(QChar));
  EXPECT_FALSE(texts.Holds(0)) << "used longest ago, dropped";
  EXPECT_EQ(texts.Text(1)[0], QLatin1Char('z'));
}

// A read of pages that holds at a gate the test opens, recording what it read and where.
struct GatedRead {
  std::mutex mutex;
  std::condition_variable changed;
  bool open = true;
  std::vector<int> read;
  std::vector<std::thread::id> threads;
  int reading = -1;
  PageTextReader::Read Read() {
    return [this](int page) {
      std::unique_lock lock(mutex);
      reading = page;
      changed.notify_all();
      changed.wait(lock, [this] { return open; });
      read.push_back(page);
      threads.push_back(std::this_thread::get_id());
      reading = -1;
      return QStringLiteral("page %1").arg(page);
    };
  }
  void Set(bool isOpen) {
    std::lock_guard lock(mutex);
    open = isOpen;
    changed.notify_all();
  }
  void WaitReading(int page) {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return reading == page; });
  }
};

struct Handed {
  std::vector<std::pair<int, QString>> pages;
  bool elsewhere = false;  // handed on another thread than the receiver's
  PageTextReader::Delivered Delivered() {
    return [this](std::vector<std::pair<int, QString>> batch) {
      if (QThread::currentThread() != qApp->thread()) elsewhere = true;
      for (auto& page : batch) pages.push_back(std::move(page));
    };
  }
  std::vector<int> Pages() const {
    std::vector<int> numbers;
    for (const auto& [page, text] : pages) numbers.push_back(page);
    return numbers;
  }
};

TEST(PageTextReaderTest, ReadsInTheOrderAskedOnAThreadOfItsOwnAndHandsOverOnTheReceivers) {
  QObject receiver;
  Handed handed;
  GatedRead gate;
  PageTextReader reader(&receiver, handed.Delivered());
  reader.Want(gate.Read(), {3, 1, 2});
  ASSERT_TRUE(QTest::qWaitFor([&] { return handed.pages.size() == 3; }, 5000));
  EXPECT_EQ(handed.Pages(), (std::vector<int>{3, 1, 2}));
  EXPECT_EQ(handed.pages[0].second, QStringLiteral("page 3"));
  EXPECT_FALSE(handed.elsewhere);
  for (std::thread::id thread : gate.threads) EXPECT_NE(thread, std::this_thread::get_id());

  // Asked again while a page is being read: the page read goes on and is handed over, the
  // pages asked before and not begun are forgotten, and the one being read is not read twice.
  handed.pages.clear();
  gate.Set(false);
  reader.Want(gate.Read(), {0, 1, 2});
  gate.WaitReading(0);
  reader.Want(gate.Read(), {5, 0, 6});
  EXPECT_TRUE(reader.Owes(0));
  EXPECT_TRUE(reader.Owes(6));
  EXPECT_FALSE(reader.Owes(1));
  gate.Set(true);
  ASSERT_TRUE(QTest::qWaitFor([&] { return handed.pages.size() == 3; }, 5000));
  QTest::qWait(50);
  EXPECT_EQ(handed.Pages(), (std::vector<int>{0, 5, 6}));
  EXPECT_FALSE(reader.Owes(6)) << "handed over";
}

TEST(PageTextReaderTest, DropWaitsForThePageBeingReadAndHandsNothingOver) {
  QObject receiver;
  Handed handed;
  GatedRead gate;
  PageTextReader reader(&receiver, handed.Delivered());
  gate.Set(false);
  reader.Want(gate.Read(), {7, 8, 9});
  gate.WaitReading(7);
  std::thread opener([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    gate.Set(true);
  });
  reader.Drop();
  {
    std::lock_guard lock(gate.mutex);
    EXPECT_EQ(gate.read, (std::vector<int>{7})) << "the page being read is over once Drop ends";
  }
  opener.join();
  EXPECT_FALSE(reader.Owes(7));
  EXPECT_FALSE(reader.Owes(8));
  QTest::qWait(100);
  EXPECT_TRUE(handed.pages.empty()) << "nothing read before the Drop is handed over";
  std::lock_guard lock(gate.mutex);
  EXPECT_EQ(gate.read.size(), 1u) << "the pages asked for are forgotten";
}

// The find bar on a document of many pages, "needle" on a few of them.
class FindBarTest : public ::testing::Test {
 protected:
  static constexpr int kPages = 60;
  // `common`: every page has lines of common words besides.
  void Show(bool common = false) {
    test_pdfs::ReaderPages pages;
    pages.pages = kPages;
    pages.lines.resize(kPages);
    if (common) {
      for (int page = 0; page < kPages; ++page) {
        pages.lines[page] = {"the theme of the page", "then the end " + std::to_string(page)};
      }
    }
    for (int page : kNeedlePages) pages.lines[page].push_back("a needle here");
    const std::string path = folder_ / "many.pdf";
    testing_support::WriteFile(path, test_pdfs::ReaderPdf(pages));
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
  QLineEdit* Field() { return tools_->Find().findChild<QLineEdit*>("findText"); }
  void Type(const char* text) {
    tools_->Find().Open();
    QTest::keyClicks(Field(), text);
  }
  bool WaitDone() {
    return QTest::qWaitFor([&] { return !tools_->Find().Searching(); }, 20000);
  }

  static constexpr int kNeedlePages[] = {5, 20, 40};
  testing_support::TempFolder folder_;
  QPdfDocument document_;
  std::unique_ptr<PdfView> view_;
  std::unique_ptr<ReaderTools> tools_;
};

TEST_F(FindBarTest, SearchesFromThePageTheReaderIsOnAndShowsProgress) {
  Show();
  view_->GoToPage(30);
  Type("needle");
  FindBar& find = tools_->Find();
  EXPECT_TRUE(find.Searching()) << "a page a step, not the whole document at once";
  EXPECT_TRUE(find.CountText().startsWith(QStringLiteral("Searching… page ")))
      << find.CountText().toStdString();
  ASSERT_TRUE(WaitDone());
  EXPECT_EQ(find.HitCount(), 3);
  EXPECT_EQ(view_->CurrentPage(), 40) << "the first hit after the page the reader was on";
  EXPECT_EQ(find.CountText(), "3 of 3");
  QTest::keyClick(Field(), Qt::Key_Return);
  EXPECT_EQ(view_->CurrentPage(), 5) << "round the end";
  EXPECT_EQ(find.CountText(), "1 of 3");
  QTest::keyClick(Field(), Qt::Key_Return, Qt::ShiftModifier);
  EXPECT_EQ(view_->CurrentPage(), 40);
}

TEST_F(FindBarTest, LeavesTheViewWhereTheReaderMovedIt) {
  Show();
  view_->GoToPage(41);
  Type("needle");
  // The reader goes elsewhere before the first hit (page 5, round the end) is found.
  view_->GoToPage(12);
  ASSERT_TRUE(WaitDone());
  FindBar& find = tools_->Find();
  EXPECT_EQ(find.HitCount(), 3);
  EXPECT_EQ(view_->CurrentPage(), 12) << "no hit shown unasked";
  EXPECT_EQ(find.CountText(), "3 hits");
  // Enter then goes to the first hit from where the reader is, not to the document's first.
  QTest::keyClick(Field(), Qt::Key_Return);
  EXPECT_EQ(view_->CurrentPage(), 20);
  EXPECT_EQ(find.CountText(), "2 of 3");
}

TEST_F(FindBarTest, EscapeStopsTheSearch) {
  Show();
  view_->GoToPage(45);
  Type("needle");
  FindBar& find = tools_->Find();
  ASSERT_TRUE(find.Searching());
  QTest::keyClick(Field(), Qt::Key_Escape);
  EXPECT_FALSE(find.IsOpen());
  EXPECT_FALSE(find.Searching());
  QTest::qWait(300);
  EXPECT_EQ(find.HitCount(), 0);
  EXPECT_EQ(find.CountText(), "");
  EXPECT_EQ(view_->CurrentPage(), 45) << "a search stopped moves nothing";
}

TEST_F(FindBarTest, TheOptionsSearchAgain) {
  Show();
  Type("Needle");
  ASSERT_TRUE(WaitDone());
  FindBar& find = tools_->Find();
  EXPECT_EQ(find.HitCount(), 3);
  find.SetOptions({.matchCase = true});
  ASSERT_TRUE(WaitDone());
  EXPECT_EQ(find.HitCount(), 0);
  EXPECT_EQ(find.CountText(), "No hits");
  find.SetOptions({.wholeWord = true});
  QTest::keyClick(Field(), Qt::Key_Backspace);  // "Needl": inside a word only
  ASSERT_TRUE(WaitDone());
  EXPECT_EQ(find.HitCount(), 0);
}

TEST_F(FindBarTest, TheTextReadOnTheReadersThreadGivesTheHitsOfTheDocumentsOwnText) {
  Show(true);
  view_->GoToPage(17);
  FindBar& find = tools_->Find();
  for (const char* word : {"the", "needle", "end 4"}) {
    find.Open();
    Field()->selectAll();
    QTest::keyClicks(Field(), word);
    ASSERT_TRUE(WaitDone()) << word;
    // The same search over the text read here, page by page.
    PageTextCache texts([this](int page) { return document_.getAllText(page).text(); });
    TextSearch search(texts);
    search.Start(QString::fromLatin1(word), {}, kPages, 17);
    while (search.Step()) {
    }
    EXPECT_EQ(find.HitCount(), search.HitCount()) << word;
    EXPECT_GT(find.HitCount(), 0) << word;
    EXPECT_EQ(find.CurrentHit(), search.Ordinal(*search.FirstFound()) - 1)
        << word << ": the first hit at or after the page the reader was on";
    QTest::keyClick(Field(), Qt::Key_Escape);
    view_->GoToPage(17);
  }
  EXPECT_EQ(view_->CurrentPage(), 17);
}

}  // namespace
}  // namespace zarqenta::desktop
