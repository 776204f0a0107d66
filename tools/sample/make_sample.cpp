// zarqenta-sample: writes the bundled sample document, a small PDF of a few pages, each with a
// large page heading and some lines of text. `--check FILE` reads a PDF written this way back
// and verifies its cross-reference table and stream lengths.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

// An empty string among the lines leaves a blank row on the page.
struct Page {
  std::string heading;
  std::vector<std::string> lines;
};

// The number of entries sets the page count in the page tree and the footers, but the first page's
// text also says four in words and has to change with it.
std::vector<Page> SamplePages() {
  return {
      {"Welcome",
       {"This is the Zarqenta sample document.",
        "It travels inside its own viewer: the viewer program, this PDF and",
        "its presentation settings are one executable file.", "",
        "Use Next Page and Previous Page to move through its four pages,",
        "Zoom In and Zoom Out to change the size."}},
      {"Pages",
       {"Each page carries its number in large type at the top,",
        "so a glance tells which page is shown.", "",
        "Next Page and Previous Page move one page at a time."}},
      {"Zoom",
       {"Zoom In and Zoom Out change the size in steps.",
        "When the window grows or shrinks, the buttons and the page",
        "keep their places in proportion to the window."}},
      {"The end",
       {"This is the last page.", "Closing the viewer removes the working copy of this document",
        "and may open an exit page, when the settings ask for one."}},
  };
}

// A PDF string literal: backslashes and parentheses escaped.
std::string PdfString(std::string_view text) {
  // For example, a(b) becomes (a\(b\)). Other bytes pass unchanged.
  std::string out = "(";
  for (char c : text) {
    if (c == '\\' || c == '(' || c == ')') out += '\\';
    out += c;
  }
  return out + ")";
}

// Writes the operators in painting order: the band first, so that the white number and heading
// land on top of it. Each BT resets the text position, so each Td counts from the page's lower
// left corner. F1 and F2 are the names MakeSample gives the fonts in the page's resources.
std::string PageContent(const Page& page, int number, int count) {
  std::ostringstream s;
  // A coloured band across the top with the page number in it.
  s << "0.16 0.32 0.60 rg\n0 722 595 120 re f\n";
  s << "BT\n1 1 1 rg\n/F1 96 Tf\n48 745 Td\n" << PdfString(std::to_string(number)) << " Tj\nET\n";
  s << "BT\n1 1 1 rg\n/F1 40 Tf\n170 760 Td\n" << PdfString(page.heading) << " Tj\nET\n";
  s << "BT\n0 0 0 rg\n/F2 16 Tf\n20 TL\n56 660 Td\n";
  // The ' operator moves down by the 20 set with TL before it shows its string, so the first line
  // sits at 640 and the next at 620.
  for (const std::string& line : page.lines) s << PdfString(line) << " '\n";
  s << "ET\n";
  s << "BT\n0.4 0.4 0.4 rg\n/F2 11 Tf\n56 40 Td\n"
    << PdfString("Zarqenta sample - page " + std::to_string(number) + " of " +
                 std::to_string(count))
    << " Tj\nET\n";
  return s.str();
}

// Gathers the objects first, then joins them while noting their offsets, then adds the table and
// trailer. An object's number is its index plus one, so the order of the push_back calls has to
// match the numbers written in the references.
std::string MakeSample() {
  const std::vector<Page> pages = SamplePages();
  const int count = static_cast<int>(pages.size());
  // Objects: 1 catalog, 2 page tree, 3 and 4 fonts, 5 document information, then a page and
  // its content stream for each page.
  std::vector<std::string> objects;
  objects.push_back("<< /Type /Catalog /Pages 2 0 R >>");
  std::string kids;
  for (int i = 0; i < count; ++i) {
    if (i > 0) kids += ' ';
    // Page i is object 6 + 2i and its stream 7 + 2i: four pages give kids 6, 8, 10 and 12, and the
    // last stream is 13.
    kids += std::to_string(6 + 2 * i) + " 0 R";
  }
  objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(count) + " >>");
  objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold >>");
  objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  objects.push_back("<< /Title (Zarqenta sample) /Producer (zarqenta-sample) >>");
  for (int i = 0; i < count; ++i) {
    objects.push_back(
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 3 0 R "
        "/F2 4 0 R >> >> /Contents " +
        std::to_string(7 + 2 * i) + " 0 R >>");
    const std::string content = PageContent(pages[static_cast<std::size_t>(i)], i + 1, count);
    // The length covers the content with its own last newline, but not the line breaks after
    // "stream" and before "endstream".
    objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
                      "\nendstream");
  }

  std::string pdf = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
  std::vector<std::size_t> offsets;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    offsets.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const std::size_t xref = pdf.size();
  // Entry 0, the head of the free list, counts as well: 13 objects make 14 entries.
  pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (std::size_t offset : offsets) {
    char entry[32];
    // An entry takes 20 bytes, 10 of them offset digits; Check steps through the table by that
    // size.
    std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
    pdf += entry;
  }
  pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) +
         " /Root 1 0 R /Info 5 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\r\n";
  return pdf;
}

// Fails with a message when the text at `at` is not `expected`.
bool Expect(const std::string& pdf, std::size_t at, std::string_view expected,
            std::string_view what) {
  // compare throws for a start beyond the end, so that is tested first. Text that runs out early
  // compares unequal.
  if (at > pdf.size() || pdf.compare(at, expected.size(), expected) != 0) {
    std::cerr << "zarqenta-sample: " << what << ": expected \"" << expected << "\" at offset " << at
              << "\n";
    return false;
  }
  return true;
}

// Verifies the header, the end marker, that every cross-reference entry points at its object
// and that every stream is as long as its /Length says.
bool Check(const std::string& pdf) {
  if (!Expect(pdf, 0, "%PDF-", "header")) return false;
  const std::size_t eof = pdf.rfind("%%EOF");
  const std::size_t start = pdf.rfind("startxref\n");
  if (eof == std::string::npos || start == std::string::npos || start > eof) {
    std::cerr << "zarqenta-sample: no startxref and %%EOF at the end\n";
    return false;
  }
  // The 10 skips "startxref" and its newline. Without digits the result is 0, where the header
  // stands, so the next test fails.
  const std::size_t xref = std::strtoull(pdf.c_str() + start + 10, nullptr, 10);
  if (!Expect(pdf, xref, "xref\n0 ", "cross-reference table")) return false;
  char* end = nullptr;
  const std::size_t entries = std::strtoull(pdf.c_str() + xref + 7, &end, 10);
  // `end` is at the line break after the count; one further is entry 0.
  std::size_t at = static_cast<std::size_t>(end - pdf.c_str()) + 1;
  if (entries < 2) {
    std::cerr << "zarqenta-sample: the cross-reference table is empty\n";
    return false;
  }
  if (!Expect(pdf, at, "0000000000 65535 f \n", "free entry")) return false;
  for (std::size_t object = 1; object < entries; ++object) {
    // `at` still points at the entry before, entry 0 on the first round.
    at += 20;
    if (at + 20 > pdf.size() || pdf.compare(at + 10, 10, " 00000 n \n") != 0) {
      std::cerr << "zarqenta-sample: cross-reference entry " << object << " is malformed\n";
      return false;
    }
    const std::size_t offset = std::strtoull(pdf.substr(at, 10).c_str(), nullptr, 10);
    const std::string head = std::to_string(object) + " 0 obj\n";
    if (!Expect(pdf, offset, head, "object " + std::to_string(object))) return false;
    const std::size_t close = pdf.find("endobj", offset);
    const std::size_t length = pdf.find("/Length ", offset);
    // The search can run on into a later object; a /Length found beyond this object's endobj is
    // not its own, and the object is taken as having no stream.
    if (length != std::string::npos && length < close) {
      const std::size_t n = std::strtoull(pdf.c_str() + length + 8, nullptr, 10);
      const std::size_t data = pdf.find("stream\n", length);
      // The data begins 7 bytes after the start of "stream", so a /Length of 5 puts the closing
      // line break at data + 12.
      if (data == std::string::npos || data > close ||
          !Expect(pdf, data + 7 + n, "\nendstream", "end of the stream of object " + head)) {
        return false;
      }
    }
  }
  // `at` is at the last entry here. The space after the number keeps 14 from matching 140.
  if (!Expect(pdf, at + 20, "trailer\n<< /Size " + std::to_string(entries) + " ",
              "trailer after the table")) {
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 2 && args[0] == "--check") {
    std::ifstream in(args[1], std::ios::binary);
    if (!in) {
      std::cerr << "zarqenta-sample: cannot read " << args[1] << "\n";
      return 1;
    }
    const std::string pdf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return Check(pdf) ? 0 : 1;
  }
  // A leading dash is refused, so --check without a file is a usage error and not an output name.
  if (args.size() != 1 || args[0].empty() || args[0][0] == '-') {
    std::cerr << "usage: zarqenta-sample OUTPUT.pdf | zarqenta-sample --check FILE.pdf\n";
    return 2;
  }
  const std::string pdf = MakeSample();
  // Checked before the output is opened, because opening it empties an existing file.
  if (!Check(pdf)) return 1;
  // Binary mode keeps each newline one byte, as the offsets in the table assume.
  std::ofstream out(args[0], std::ios::binary | std::ios::trunc);
  out << pdf;
  // Closing writes out what is still buffered, so a failure there shows in the test below.
  out.close();
  if (!out) {
    std::cerr << "zarqenta-sample: cannot write " << args[0] << "\n";
    return 1;
  }
  return 0;
}
