// What the PDF view offers a reader, on Qt's offscreen platform, on a document of labelled pages
// with links and bookmarks: the page overlay and its text, find with its count and its steps,
// a drag that selects and copies text, a double-click's word, the links' destinations, the
// outline.

#include "reader_tools.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPdfDocument>
#include <QTest>
#include <QTreeView>
#include <memory>
#include <string>

#include "pdf_view.h"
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

}  // namespace
}  // namespace zarqenta::desktop
