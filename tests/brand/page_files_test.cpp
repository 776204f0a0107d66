// The files of an embedded splash page as the tool gathers them: the page once, wherever it
// lies, and as many files as the viewer's reader takes (kMostEmbeddedFiles), not one more.

#include "brand/page_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "brand/page_references.h"
#include "brand/tool_error.h"
#include "container/embedded_page.h"
#include "support/temp_folder.h"

namespace zarqenta::brand {
namespace {

using testing_support::TempFolder;
using testing_support::WriteFile;

// The page counts towards the limit: kMostEmbeddedFiles - 1 other files and the page make exactly
// the limit, and one more file is refused. With the page inside its assets folder, a walk of that
// folder meets it again; were it counted twice, the first row would already be one over.
TEST(EmbeddedPageFiles, ThePageCountsOnceAndTheReadersLimitHoldsWhereverItLies) {
  struct Case {
    const char* what;
    bool pageInside;     // the page in its own assets folder
    std::size_t others;  // asset files besides the page
    bool taken;
  };
  const Case cases[] = {
      {"page inside, the limit in all", true, kMostEmbeddedFiles - 1, true},
      {"page inside, one over", true, kMostEmbeddedFiles, false},
      {"page beside, the limit in all", false, kMostEmbeddedFiles - 1, true},
      {"page beside, one over", false, kMostEmbeddedFiles, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Made anew in each pass, so the asset files of one row do not add to the count of the next.
    TempFolder folder{"zarqenta-page-files"};
    const std::string site = folder / "site";
    const std::string page = c.pageInside ? site + "/index.html" : folder / "index.html";
    // The folder must exist before the page is written, since in half of the rows the page goes
    // into it.
    std::filesystem::create_directory(site);
    WriteFile(page, std::string_view("<p>welcome</p>"));
    for (std::size_t i = 0; i < c.others; ++i) {
      WriteFile(site + "/a" + std::to_string(i) + ".css", std::string_view("p{}"));
    }
    if (!c.taken) {
      // Asked for names only, so the limit has to hold even when no contents are wanted. The
      // expected text is built from the constant and follows it when the limit changes.
      try {
        (void)CollectEmbeddedPage(page, site, PageContents::kNamesOnly);
        ADD_FAILURE() << "taken";
      } catch (const ToolError& e) {
        EXPECT_NE(std::string(e.what()).find("more than " + std::to_string(kMostEmbeddedFiles) +
                                             " files"),
                  std::string::npos)
            << e.what();
      }
      continue;
    }
    const std::vector<EmbeddedPageFile> files =
        CollectEmbeddedPage(page, site, PageContents::kRead);
    // ASSERT, because front() on an empty vector is undefined. In both accepted rows the total is
    // the others plus the page.
    ASSERT_EQ(files.size(), kMostEmbeddedFiles);
    // The page comes first and goes by its bare file name, whether it was read from the site
    // folder or from beside it.
    EXPECT_EQ(files.front().name, "index.html");
    EXPECT_EQ(std::count_if(files.begin(), files.end(),
                            [](const EmbeddedPageFile& f) { return f.name == "index.html"; }),
              1);
    const std::string text = "<p>welcome</p>";
    EXPECT_EQ(files.front().bytes, std::vector<std::uint8_t>(text.begin(), text.end()));
  }
}

}  // namespace
}  // namespace zarqenta::brand

namespace zarqenta::brand {
namespace {

// What a splash page names that it will not find where the viewer serves it: the page at the
// top, its assets by their paths below their folder.
TEST(MissingPageReferences, AFileThePageUsesThatIsNotCarriedIsNamedOnce) {
  // The names as the viewer serves them, which is what a reference must come down to. The blank in
  // the last one is a real blank, to be met by "%20" in the markup.
  const std::vector<std::string> carried = {"index.html", "logo.png", "css/site.css", "js/app.js",
                                            "img/back ground.jpg"};
  struct Case {
    const char* what;
    std::string html;
    // The flag is true when the path climbs above the assets folder, and false when it stays
    // inside but names a file that is not carried.
    std::vector<MissingReference> missing;
  };
  // A reference is reduced before it is looked up: "./logo.png?v=2#top" loses its "./", query and
  // fragment and becomes "logo.png", "css/../logo.png" becomes the same, and "q&amp;a.png" becomes
  // "q&a.png". "../logo.png" counts as outside although a logo.png is carried. Rows with an empty
  // list guard against false alarms.
  const std::vector<Case> cases = {
      {"every file carried",
       "<img src=\"logo.png\"><link rel=stylesheet href='css/site.css'>"
       "<script src=js/app.js></script><IMG SRC=\"./logo.png?v=2#top\">"
       "<img src=\"img/back%20ground.jpg\"><img src=\"/logo.png\">",
       {}},
      {"a picture not carried",
       "<p><img alt=x src=\"img/photo.png\"></p>",
       {{"img/photo.png", false}}},
      {"one missing named twice, told once",
       "<img src=\"gone.png\"><img src='gone.png'>",
       {{"gone.png", false}}},
      {"above the assets folder",
       "<img src=\"../shared/logo.png\">",
       {{"../shared/logo.png", true}}},
      {"climbing back in is still outside", "<img src=\"../logo.png\">", {{"../logo.png", true}}},
      {"a folder's own parent stays inside", "<img src=\"css/../logo.png\">", {}},
      {"a stylesheet and a script",
       "<link href=\"css/print.css\" rel=\"stylesheet\">"
       "<script src=\"js/missing.js\"></script>",
       {{"css/print.css", false}, {"js/missing.js", false}}},
      {"a link that is no stylesheet", "<link rel=\"canonical\" href=\"other.html\">", {}},
      {"url() in a style attribute and a style block",
       "<div style=\"background: url('img/tile.png')\"></div>"
       "<style>body { background: URL(logo.png) } h1 { background: url(\"h1.svg\") }</style>",
       {{"img/tile.png", false}, {"h1.svg", false}}},
      {"addresses of the web and data",
       "<img src=\"https://example.org/a.png\"><img src=\"//cdn.example.org/b.png\">"
       "<img src=\"data:image/png;base64,AAAA\"><script src=\"HTTP://x/y.js\"></script>"
       "<img src=\"#here\"><img src=\"\">",
       {}},
      {"markup in a comment or a script is not read",
       "<!-- <img src=\"old.png\"> --><script>var s = '<img src=\"js.png\">';</script>",
       {}},
      {"a '>' inside a quoted value",
       "<img alt=\"a > b\" src=\"after.png\">",
       {{"after.png", false}}},
      {"an entity in the path",
       "<img src=\"logo.png?x=1&amp;y=2\"><img src=\"q&amp;a.png\">",
       {{"q&a.png", false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The vectors are compared element by element, so the order counts too: missing files are told
    // in the order in which the page names them.
    EXPECT_EQ(MissingPageReferences(c.html, carried), c.missing);
  }
  EXPECT_EQ(MissingReferenceText("/p/index.html", {"img/photo.png", false}),
            "/p/index.html uses \"img/photo.png\", which is not in the --splash-assets folder: a "
            "reader sees it missing; put it into the folder and name it by its path there");
}

}  // namespace
}  // namespace zarqenta::brand
