// The splash page a branded file carries, read as the viewer reads it before it starts.

#include "web/embedded_page_files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "brand/writer.h"
#include "sim/protected_files.h"
#include "support/test_helpers.h"

namespace zarqenta::desktop {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Filler of a known length; one case below also uses it alone as a file that is not branded.
const Bytes kImage(300, 0x7F);
const Bytes kDocument = {'%', 'P', 'D', 'F', '-', '1', '.', '4', '\n', '%', '%', 'E', 'O', 'F'};

// A branded file whose splash page is `page`, shown or not, its region placed at `position`
// (0: right after the document), with the digest of `digestOf` as its page's when given.
Bytes FileWith(const Bytes& page, bool shown = true, std::int64_t position = 0,
               const Bytes* digestOf = nullptr) {
  std::vector<brand::Setting> settings = brand::DefaultSettings("manual.pdf");
  if (digestOf != nullptr) {
    brand::SetSetting(settings, "SplashPageDigest", Value::Text(sim::DigestText(*digestOf)));
  }
  brand::SetEmbeddedPageRegion(
      settings, "welcome.html",
      position > 0 ? position : static_cast<std::int64_t>(kImage.size() + kDocument.size() + 1),
      static_cast<std::int64_t>(page.size()));
  if (!shown) brand::SetSetting(settings, "Splashscreen", Value::Boolean(false));
  return brand::Assemble(kImage, kDocument, settings, true, page);
}

TEST(EmbeddedPageFiles, ThePagesFilesAreServedByNameAndNothingElse) {
  testing_support::TempFolder folder("zarqenta-page");
  const Bytes page = brand::EncodeEmbeddedPage(
      {{"welcome.html", {'<', 'p', '>'}}, {"pictures/mark.svg", {'<', 's', '/', '>'}}});
  // With the digest it was made with, and without one (an older file).
  for (const Bytes* digestOf : {&page, static_cast<const Bytes*>(nullptr)}) {
    SCOPED_TRACE(digestOf != nullptr ? "its digest" : "no digest");
    const std::string path = folder / "Branded";
    testing_support::WriteFile(path, FileWith(page, true, 0, digestOf));
    const auto files = ReadEmbeddedPageFiles(path);
    ASSERT_NE(files, nullptr);
    const auto mark = files->Find("pictures/mark.svg");
    ASSERT_TRUE(mark.has_value());
    EXPECT_EQ(Bytes(mark->begin(), mark->end()), (Bytes{'<', 's', '/', '>'}));
    const auto welcome = files->Find("welcome.html");
    ASSERT_TRUE(welcome.has_value());
    EXPECT_EQ(Bytes(welcome->begin(), welcome->end()), (Bytes{'<', 'p', '>'}));
    for (const char* other : {"", "/welcome.html", "pictures", "../Branded", "manual.pdf"}) {
      EXPECT_FALSE(files->Find(other).has_value()) << other;
    }
  }
}

TEST(EmbeddedPageFiles, NoPageIsServedUnlessTheFileCarriesASoundOneItShows) {
  testing_support::TempFolder folder("zarqenta-page");
  const Bytes page = brand::EncodeEmbeddedPage({{"welcome.html", {'<', 'p', '>'}}});
  Bytes damaged = page;
  damaged[0] = 'X';
  Bytes edited = page;
  edited[edited.size() - 2] = 'q';  // '<p>' becomes '<q>', the index still sound
  struct Case {
    const char* what;
    Bytes file;
  };
  const Case cases[] = {
      {"a page not shown", FileWith(page, false)},
      {"a damaged page", FileWith(damaged)},
      {"a page edited after its digest", FileWith(edited, true, 0, &page)},
      {"a region in the viewer image", FileWith(page, true, 1)},
      {"no branded file", kImage},
      {"a plain branded file", brand::Assemble(kImage, kDocument, brand::DefaultSettings("m.pdf"))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = folder / "Branded";
    testing_support::WriteFile(path, c.file);
    EXPECT_EQ(ReadEmbeddedPageFiles(path), nullptr);
  }
  EXPECT_EQ(ReadEmbeddedPageFiles(folder / "missing"), nullptr);
}

}  // namespace
}  // namespace zarqenta::desktop
