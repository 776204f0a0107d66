#pragma once

// Small PDF documents the desktop tests write: the file's bytes with a cross-reference table at
// the right offsets, and pages of coloured cells whose colour at any point is known.

#include <QColor>
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace zarqenta::desktop::test_pdfs {

// A PDF of these objects (numbered from 1, the first the catalog), its cross-reference table
// at the right offsets.
inline std::string PdfOf(const std::vector<std::string>& objects) {
  std::string pdf = "%PDF-1.4\n";
  std::vector<std::size_t> offsets;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    offsets.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  std::size_t xref = pdf.size();
  pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (std::size_t offset : offsets) {
    char line[32];
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
    pdf += line;
  }
  pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) +
         " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return pdf;
}

// A stream object.
inline std::string Stream(const std::string& dictionary, const std::string& data) {
  return "<< " + dictionary + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data +
         "\nendstream";
}

// Pages `width` x `height` points, each covered by square cells of `cell` points, cut off at
// the right and bottom edges; the cell in column c and row r (from the top left) is painted
// CellColour(c, r), each of its neighbours in another; with a `pageShift`, page p's cells are
// those of CellColour(c + p * pageShift, r), so that no two pages look alike.
struct CellPages {
  int pages = 1;
  double width = 0;
  double height = 0;
  double cell = 0;
  int pageShift = 0;
};

inline QColor CellColour(int column, int row) {
  return QColor((column * 53 + row * 17) % 200 + 30, (row * 71 + column * 29) % 200 + 30,
                ((column + row) % 2) * 150 + 50);
}

inline std::string CellPdf(const CellPages& pages) {
  const int contents = pages.pageShift != 0 ? pages.pages : 1;
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", ""};
  char command[160];
  for (int page = 0; page < contents; ++page) {
    std::string content;
    for (int row = 0; row * pages.cell < pages.height; ++row) {
      for (int column = 0; column * pages.cell < pages.width; ++column) {
        const QColor c = CellColour(column + page * pages.pageShift, row);
        std::snprintf(command, sizeof command, "%.4f %.4f %.4f rg %.3f %.3f %.3f %.3f re f\n",
                      c.redF(), c.greenF(), c.blueF(), column * pages.cell,
                      pages.height - (row + 1) * pages.cell, pages.cell, pages.cell);
        content += command;
      }
    }
    objects.push_back(Stream("", content));
  }
  std::string kids;
  char box[96];
  std::snprintf(box, sizeof box, "[0 0 %.3f %.3f]", pages.width, pages.height);
  const int first = 3 + contents;
  for (int i = 0; i < pages.pages; ++i) {
    kids += std::to_string(first + i) + " 0 R ";
    objects.push_back(std::string("<< /Type /Page /Parent 2 0 R /MediaBox ") + box + " /Contents " +
                      std::to_string(3 + (contents > 1 ? i : 0)) + " 0 R >>");
  }
  objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.pages) + " >>";
  return PdfOf(objects);
}

// A reader's document: `pages` letter pages of 28-point Helvetica, page i's first line "This is
// page i" (1-based) at 72 points from the left and 92 from the top, each further line of
// `lines[i]` 40 points lower; labels i and ii on the first two pages, then 1, 2, ... (or
// `pageLabels`); bookmarks
// "Chapter Three" and "Chapter Seven" (to pages 3 and 7, when there); on page 1 a link to page
// `linkTarget` over its first line, a web link to `webAddress` over its second and a file: link
// over its third, and a red square annotation at 430 to 570 points across and 80 to 180 up,
// drawn by its appearance stream (a red frame), as a viewer that drew it left it.
struct ReaderPages {
  int pages = 8;
  std::vector<std::vector<std::string>> lines;  // more lines, by page (0-based)
  int linkTarget = 6;
  std::string webAddress = "https://example.org/reader";
  // The catalog's /PageLabels.
  std::string pageLabels = "<< /Nums [0 << /S /r >> 2 << /S /D >>] >>";
};

// The rectangle in PDF points (left, bottom, right, top) of line `line` (0 the first).
inline std::string ReaderLineBox(int line) {
  const int baseline = 700 - 40 * line;
  return "[72 " + std::to_string(baseline - 8) + " 400 " + std::to_string(baseline + 26) + "]";
}

inline std::string ReaderPdf(const ReaderPages& r) {
  // 1 catalog, 2 pages, 3 font, 4 outlines, 5 and 6 bookmarks, 7 to 9 links, then each page and
  // its content.
  const int firstPage = 10;
  auto pageRef = [&](int page) { return std::to_string(firstPage + 2 * (page - 1)) + " 0 R"; };
  std::vector<std::string> objects(static_cast<std::size_t>(9 + 2 * r.pages));
  objects[0] = "<< /Type /Catalog /Pages 2 0 R /Outlines 4 0 R /PageLabels " + r.pageLabels + " >>";
  std::string kids;
  for (int p = 1; p <= r.pages; ++p) kids += pageRef(p) + " ";
  objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(r.pages) + " >>";
  objects[2] = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";
  objects[3] = "<< /Type /Outlines /First 5 0 R /Last 6 0 R /Count 2 >>";
  objects[4] = "<< /Title (Chapter Three) /Parent 4 0 R /Next 6 0 R /Dest [" +
               pageRef(std::min(3, r.pages)) + " /XYZ 0 792 0] >>";
  objects[5] = "<< /Title (Chapter Seven) /Parent 4 0 R /Prev 5 0 R /Dest [" +
               pageRef(std::min(7, r.pages)) + " /XYZ 0 792 0] >>";
  objects[6] = "<< /Type /Annot /Subtype /Link /Rect " + ReaderLineBox(0) +
               " /Border [0 0 0] /Dest [" + pageRef(r.linkTarget) + " /XYZ 0 792 0] >>";
  objects[7] = "<< /Type /Annot /Subtype /Link /Rect " + ReaderLineBox(1) +
               " /Border [0 0 0] /A << /S /URI /URI (" + r.webAddress + ") >> >>";
  objects[8] = "<< /Type /Annot /Subtype /Link /Rect " + ReaderLineBox(2) +
               " /Border [0 0 0] /A << /S /URI /URI (file:///etc/hostname) >> >>";
  // The square and its appearance follow the pages.
  const std::string square = std::to_string(objects.size() + 1);
  for (int p = 1; p <= r.pages; ++p) {
    std::string content = "BT /F1 28 Tf 72 740 Td 40 TL (This is page " + std::to_string(p) + ") '";
    if (static_cast<std::size_t>(p - 1) < r.lines.size()) {
      for (const std::string& line : r.lines[static_cast<std::size_t>(p - 1)]) {
        content += " (" + line + ") '";
      }
    }
    content += " ET";
    const std::size_t at = static_cast<std::size_t>(firstPage - 1 + 2 * (p - 1));
    objects[at] =
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << "
        "/F1 3 0 R >> >> /Contents " +
        std::to_string(firstPage + 2 * (p - 1) + 1) + " 0 R" +
        (p == 1 ? " /Annots [7 0 R 8 0 R 9 0 R " + square + " 0 R]" : std::string()) + " >>";
    objects[at + 1] = Stream("", content);
  }
  const std::string appearance = std::to_string(objects.size() + 2);
  objects.push_back(
      "<< /Type /Annot /Subtype /Square /Rect [430 80 570 180] /C [1 0 0] /BS << /W 6 >> /F 4 "
      "/AP << /N " +
      appearance + " 0 R >> >>");
  objects.push_back(
      Stream("/Type /XObject /Subtype /Form /BBox [0 0 140 100]", "1 0 0 RG 6 w 3 3 134 94 re S"));
  return PdfOf(objects);
}

}  // namespace zarqenta::desktop::test_pdfs
