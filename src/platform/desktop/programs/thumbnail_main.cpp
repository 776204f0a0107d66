// zarqenta-thumbnail: a file manager's thumbnail of a branded file, its document's first page
// as a PNG, made without running the file.
//
//   zarqenta-thumbnail [-s SIZE] FILE OUTPUT.png

#include <unistd.h>

#include <QGuiApplication>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "document/first_page_image.h"
#include "posix/abnormal_end.h"

namespace {

constexpr int kDefaultSize = 256;
// A document that holds the PDF engine longer than this gets no thumbnail: the process ends.
constexpr unsigned kMostSeconds = 20;

int Usage() {
  std::fputs("usage: zarqenta-thumbnail [-s SIZE] FILE OUTPUT.png\n", stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  // The first page's text is in this process's memory: never in a core file.
  zarqenta::posix::NeverDumpCore();
  int size = kDefaultSize;
  int first = 1;
  if (argc >= 2 && std::string_view(argv[1]) == "-s") {
    if (argc < 3) return Usage();
    char* end = nullptr;
    const long asked = std::strtol(argv[2], &end, 10);
    if (end == argv[2] || *end != '\0' || asked < 1 || asked > 4096) return Usage();
    size = static_cast<int>(asked);
    first = 3;
  }
  if (argc - first != 2) return Usage();
  const std::string input = argv[first];
  const std::string output = argv[first + 1];

  ::alarm(kMostSeconds);
  // No window is shown: the thumbnail is drawn off screen, display or none.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  int qtArgc = 1;
  QGuiApplication app(qtArgc, argv);
  const zarqenta::desktop::FirstPageImage page = zarqenta::desktop::RenderFirstPage(input, size);
  if (page.image.isNull()) {
    std::fprintf(stderr, "zarqenta-thumbnail: %s: %s\n", input.c_str(), page.refusal.c_str());
    return 1;
  }
  if (!page.image.save(QString::fromLocal8Bit(output.c_str()), "PNG")) {
    std::fprintf(stderr, "zarqenta-thumbnail: %s: can't be written\n", output.c_str());
    return 1;
  }
  return 0;
}
