// A branded file's first page for a file manager's thumbnail: read from the document region,
// never for a document behind its password, and refused in words for anything else.

#include "document/first_page_image.h"

#include <gtest/gtest.h>

#include <QColor>
#include <algorithm>
#include <string>
#include <vector>

#include "base/format_version.h"
#include "brand/writer.h"
#include "posix/sodium_cryptography.h"
#include "sim/branded_files.h"
#include "sim/protected_files.h"
#include "support/test_helpers.h"
#include "test_pdfs.h"

namespace zarqenta::desktop {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A one-page PDF of 612 x 792 points whose top half is red.
Bytes HalfRedPdf() {
  // PDF coordinates run upwards from the bottom left corner, so the rectangle from y = 396 with a
  // height of 396 covers the upper half, up to 792. The references such as "4 0 R" follow the
  // order of this list, so an object put in between would shift them.
  const std::string pdf = test_pdfs::PdfOf({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >>",
      test_pdfs::Stream("", "1 0 0 rg 0 396 612 396 re f"),
  });
  return Bytes(pdf.begin(), pdf.end());
}

const Bytes kImage(700, 0x7F);  // stands for the viewer program

// A `protection` of "1" changes only the setting: the document handed over is the same readable
// PDF, so the refusal for a password has to come from the setting.
Bytes Branded(const Bytes& document, const char* protection = "0") {
  std::vector<brand::Setting> settings = brand::DefaultSettings("manual.pdf");
  brand::SetSetting(settings, "Protected", Value::Text(protection));
  return brand::Assemble(kImage, document, settings);
}

TEST(FirstPageImage, ThePageIsDrawnOnPaperAtTheAskedSizeOfItsLongerSide) {
  testing_support::TempFolder folder("zarqenta-thumbnail");
  const std::string path = folder / "Manual.zq";
  testing_support::WriteFile(path, Branded(HalfRedPdf()));
  const FirstPageImage page = RenderFirstPage(path, 128);
  ASSERT_FALSE(page.image.isNull()) << page.refusal;
  EXPECT_EQ(page.image.height(), 128);
  EXPECT_EQ(page.image.width(), 99);  // 612 / 792 of 128, rounded
  // Both samples lie in the middle column, at rows 10 and 118, well away from the edge of the red
  // at row 64, where scaling may blend the colours.
  const QColor top = page.image.pixelColor(page.image.width() / 2, 10);
  const QColor bottom = page.image.pixelColor(page.image.width() / 2, page.image.height() - 10);
  EXPECT_GT(top.red(), 200);
  EXPECT_LT(top.green(), 60);
  // QColor's comparison includes alpha, so a transparent pixel would fail even if its colour were
  // white.
  EXPECT_EQ(bottom, QColor(Qt::white));  // paper, not transparency
}

TEST(FirstPageImage, NothingIsShownOfAProtectedDamagedOrForeignFile) {
  testing_support::TempFolder folder("zarqenta-thumbnail");
  const Bytes pdf = HalfRedPdf();
  Bytes cut = Branded(pdf);
  cut.resize(cut.size() - 3);  // its trailing position cut off
  // Wrapped in a sound branded file below, so that the refusal concerns the document and not the
  // file around it.
  const Bytes notPdf = {'n', 'o', 't', ' ', 'a', ' ', 'P', 'D', 'F'};
  struct Case {
    const char* what;
    Bytes file;
    int size;
    const char* refusal;
  } cases[] = {
      {"protected", Branded(pdf, "1"), 128, "its document is behind a password"},
      {"a plain PDF", pdf, 128, "not a Zarqenta file"},
      {"cut short", cut, 128, "not a Zarqenta file"},
      {"its document no PDF", Branded(notPdf), 128, "its document can't be read"},
      {"no size", Branded(pdf), 0, "a size from 1 to 4096 pixels is needed"},
      {"too large", Branded(pdf), 5000, "a size from 1 to 4096 pixels is needed"},
  };
  // The checks are EXPECTs that name the case, so one failure doesn't hide the cases after it.
  for (const Case& c : cases) {
    const std::string path = folder / "File.zq";
    testing_support::WriteFile(path, c.file);
    const FirstPageImage page = RenderFirstPage(path, c.size);
    EXPECT_TRUE(page.image.isNull()) << c.what;
    // rfind from position 0 can only match at the start, so this asks whether the refusal begins
    // with the expected words; more detail may follow them.
    EXPECT_EQ(page.refusal.rfind(c.refusal, 0), 0u) << c.what << ": " << page.refusal;
  }
  // A missing file is refused in the same words as a foreign one, without an exception.
  EXPECT_EQ(RenderFirstPage(folder / "missing.zq", 128).refusal.rfind("not a Zarqenta file", 0),
            0u);
}

// The file is refused as the viewer's start refuses it, nothing drawn: what the viewer would not
// show is not shown here either.
TEST(FirstPageImage, NothingIsDrawnOfAFileTheViewerRefuses) {
  testing_support::TempFolder folder("zarqenta-thumbnail");
  posix::SodiumCryptography crypto;
  const auto key = crypto.NewKeyPair();
  const Bytes pdf = HalfRedPdf();
  const auto with = [](const char* name, Value value) {
    std::vector<brand::Setting> settings = sim::Settings();
    brand::SetSetting(settings, name, std::move(value));
    return settings;
  };
  Bytes changedImage = sim::ProtectedBytes(sim::Settings(), pdf, true, key.secretKey);
  changedImage[0] ^= 1;  // under the signed viewer digest
  // The red of the page made black: a document that still draws, not the one its digest names.
  Bytes changedDocument = sim::ProtectedBytes(sim::Settings(), pdf);
  const std::string red = "1 0 0 rg";
  const auto at =
      std::search(changedDocument.begin(), changedDocument.end(), red.begin(), red.end());
  ASSERT_NE(at, changedDocument.end());
  *at = '0';
  // The same change in a file from before chunk digests: its whole digest finds it.
  Bytes changedOlderDocument = sim::ProtectedBytes(sim::Settings(), pdf, true, {}, false);
  *std::search(changedOlderDocument.begin(), changedOlderDocument.end(), red.begin(), red.end()) =
      '0';
  struct Case {
    const char* what;
    Bytes file;
    const char* refusal;  // none: drawn
  } cases[] = {
      {"sound, with digests", sim::ProtectedBytes(sim::Settings(), pdf), nullptr},
      {"sound, signed", sim::ProtectedBytes(sim::Settings(), pdf, true, key.secretKey), nullptr},
      {"its signature fails", changedImage, "This file has been changed since it was published."},
      {"its document not the one its chunk digests name", changedDocument,
       "not a Zarqenta file, or a damaged one (error 321)"},
      {"sound, the whole digest alone", sim::ProtectedBytes(sim::Settings(), pdf, true, {}, false),
       nullptr},
      {"its document not the one its whole digest names", changedOlderDocument,
       "not a Zarqenta file, or a damaged one (error 321)"},
      {"expired", sim::ProtectedBytes(with("Expires", Value::FromDate(Date{36526})), pdf),
       "This document expired on "},
      {"needs a newer viewer",
       sim::ProtectedBytes(with("MinimumViewer", Value::Int32(kViewerFormatVersion + 1)), pdf),
       "This file needs a newer Zarqenta viewer."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = folder / "File.zq";
    testing_support::WriteFile(path, c.file);
    const FirstPageImage page = RenderFirstPage(path, 64);
    if (c.refusal == nullptr) {
      EXPECT_FALSE(page.image.isNull()) << page.refusal;
      continue;
    }
    EXPECT_TRUE(page.image.isNull());
    EXPECT_EQ(page.refusal.rfind(c.refusal, 0), 0u) << page.refusal;
  }
}

}  // namespace
}  // namespace zarqenta::desktop
