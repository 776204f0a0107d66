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

#include "brand/tool_error.h"
#include "container/embedded_page.h"
#include "support/temp_folder.h"

namespace zarqenta::brand {
namespace {

using testing_support::TempFolder;
using testing_support::WriteFile;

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
    TempFolder folder{"zarqenta-page-files"};
    const std::string site = folder / "site";
    const std::string page = c.pageInside ? site + "/index.html" : folder / "index.html";
    std::filesystem::create_directory(site);
    WriteFile(page, std::string_view("<p>welcome</p>"));
    for (std::size_t i = 0; i < c.others; ++i) {
      WriteFile(site + "/a" + std::to_string(i) + ".css", std::string_view("p{}"));
    }
    if (!c.taken) {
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
    ASSERT_EQ(files.size(), kMostEmbeddedFiles);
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
