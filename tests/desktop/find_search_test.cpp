// Find's search of our own: the hits counted with and without case and whole words, the order
// they are found and numbered in, the steps round the ends, the text kept within its bound; then
// the find bar on a document of many pages, searching a page a step from the page the reader
// is on: its progress, the first hit shown once, the view left where the reader moved it,
// Escape stopping the search, Enter with no hit shown going from the page the reader is on.

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPdfDocument>
#include <QTest>
#include <map>
#include <memory>
#include <string>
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

// The find bar on a document of many pages, "needle" on a few of them.
class FindBarTest : public ::testing::Test {
 protected:
  static constexpr int kPages = 60;
  void Show() {
    test_pdfs::ReaderPages pages;
    pages.pages = kPages;
    pages.lines.resize(kPages);
    for (int page : kNeedlePages) pages.lines[page] = {"a needle here"};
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

}  // namespace
}  // namespace zarqenta::desktop
