#pragma once

// The first page of a branded file's document as a picture, for a file manager's thumbnail:
// read from the file's document region, never by running the file, and never for a file whose
// document is behind its password.

#include <QImage>
#include <string>

namespace zarqenta::desktop {

struct FirstPageImage {
  QImage image;         // the page, at most `size` pixels on its longer side; null on refusal
  std::string refusal;  // why there is none, in a few words
};

// The first page of the document in the branded file at `path`, white behind it, scaled so that
// its longer side is `size` pixels (1 to 4096).
FirstPageImage RenderFirstPage(const std::string& path, int size);

}  // namespace zarqenta::desktop
