#pragma once

// Small PDF documents the desktop tests write: the file's bytes with a cross-reference table at
// the right offsets, and pages of coloured cells whose colour at any point is known.

#include <QColor>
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
// CellColour(c, r), each of its neighbours in another.
struct CellPages {
  int pages = 1;
  double width = 0;
  double height = 0;
  double cell = 0;
};

inline QColor CellColour(int column, int row) {
  return QColor((column * 53 + row * 17) % 200 + 30, (row * 71 + column * 29) % 200 + 30,
                ((column + row) % 2) * 150 + 50);
}

inline std::string CellPdf(const CellPages& pages) {
  std::string content;
  char command[160];
  for (int row = 0; row * pages.cell < pages.height; ++row) {
    for (int column = 0; column * pages.cell < pages.width; ++column) {
      const QColor c = CellColour(column, row);
      std::snprintf(command, sizeof command, "%.4f %.4f %.4f rg %.3f %.3f %.3f %.3f re f\n",
                    c.redF(), c.greenF(), c.blueF(), column * pages.cell,
                    pages.height - (row + 1) * pages.cell, pages.cell, pages.cell);
      content += command;
    }
  }
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", "", Stream("", content)};
  std::string kids;
  char box[96];
  std::snprintf(box, sizeof box, "[0 0 %.3f %.3f]", pages.width, pages.height);
  for (int i = 0; i < pages.pages; ++i) {
    kids += std::to_string(4 + i) + " 0 R ";
    objects.push_back(std::string("<< /Type /Page /Parent 2 0 R /MediaBox ") + box +
                      " /Contents 3 0 R >>");
  }
  objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.pages) + " >>";
  return PdfOf(objects);
}

}  // namespace zarqenta::desktop::test_pdfs
