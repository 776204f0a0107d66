// Which file a start reads: a branded executable always itself, a viewer with no document of its
// own the one file named on its command line.

#include "host/open_request.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_folder.h"
#include "support/viewer_elf.h"

namespace zarqenta::desktop {
namespace {

using Kind = OpenRequest::Kind;

TEST(OpenRequest, OnlyAViewerWithoutADocumentTakesTheFileNamedOnItsCommandLine) {
  testing_support::TempFolder folder;
  const viewer_elf::Bytes image = viewer_elf::ViewerElf();
  viewer_elf::Bytes branded = image;
  branded.insert(branded.end(), {'%', 'P', 'D', 'F', '-', 's', 'e', 't'});
  const std::string plain = folder / "zarqenta";
  const std::string carrying = folder / "Branded";
  const std::string notElf = folder / "script";
  testing_support::WriteFile(plain, image);
  testing_support::WriteFile(carrying, branded);
  testing_support::WriteFile(notElf, std::string("#!/bin/sh\n"));
  const std::string cwd = std::filesystem::current_path().string();

  struct Case {
    std::string own;
    std::vector<const char*> args;  // after the program's name
    Kind kind;
    std::string path;
  } cases[] = {
      {plain, {"/srv/doc.zq"}, Kind::Named, "/srv/doc.zq"},
      {plain, {"doc.zq"}, Kind::Named, cwd + "/doc.zq"},
      {plain, {"--", "-dash.zq"}, Kind::Named, cwd + "/-dash.zq"},
      {plain, {}, Kind::Missing, ""},
      {plain, {"-v"}, Kind::Usage, ""},
      {plain, {"a.zq", "b.zq"}, Kind::Usage, ""},
      {plain, {""}, Kind::Usage, ""},
      // A branded executable honours no argument: it reads itself.
      {carrying, {"/srv/doc.zq"}, Kind::Own, ""},
      {carrying, {}, Kind::Own, ""},
      {carrying, {"a", "b", "c"}, Kind::Own, ""},
      // A file it can't read as an image reads itself, as if branded.
      {notElf, {"/srv/doc.zq"}, Kind::Own, ""},
      {folder / "missing", {"/srv/doc.zq"}, Kind::Own, ""},
  };
  for (const Case& c : cases) {
    std::vector<const char*> argv = {"zarqenta"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const std::string what = c.own + " with " + std::to_string(c.args.size()) + " arguments";
    const OpenRequest got = ReadOpenRequest(static_cast<int>(argv.size()), argv.data(), c.own);
    EXPECT_EQ(got.kind, c.kind) << what;
    EXPECT_EQ(got.path, c.path) << what;
  }
}

}  // namespace
}  // namespace zarqenta::desktop
