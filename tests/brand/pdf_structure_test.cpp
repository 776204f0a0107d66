// What the tool takes for a document a reader's engine can open: the header, the end mark and
// the cross-reference its startxref points at; broken documents of each kind are refused with
// what is wrong.

#include "brand/pdf_structure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace zarqenta::brand {
namespace {

std::optional<std::string> ProblemOf(const std::string& pdf) {
  return PdfStructureProblem(static_cast<std::int64_t>(pdf.size()),
                             [&pdf](std::int64_t offset, std::span<std::uint8_t> out) {
                               ASSERT_LE(offset + static_cast<std::int64_t>(out.size()),
                                         static_cast<std::int64_t>(pdf.size()));
                               std::memcpy(out.data(), pdf.data() + offset, out.size());
                             });
}

// A one-page document with a cross-reference table at the offset its startxref gives.
std::string TablePdf(const std::string& afterEof = "\n") {
  std::string pdf = "%PDF-1.4\n1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n";
  pdf += "2 0 obj\n<< /Type /Pages /Kids [] /Count 0 >>\nendobj\n";
  const std::size_t xref = pdf.size();
  pdf += "xref\n0 3\n0000000000 65535 f \n0000000009 00000 n \n0000000058 00000 n \n";
  pdf += "trailer\n<< /Size 3 /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF" +
         afterEof;
  return pdf;
}

// The same with a cross-reference stream (PDF 1.5 and later).
std::string StreamPdf(const std::string& type = "/XRef") {
  std::string pdf = "%PDF-1.5\n1 0 obj\n<< /Type /Catalog >>\nendobj\n";
  const std::size_t xref = pdf.size();
  pdf += "2 0 obj\n<< /Type " + type + " /Size 3 /W [1 2 1] /Root 1 0 R /Length 0 >>\nstream\n";
  pdf += "\nendstream\nendobj\nstartxref\n" + std::to_string(xref) + "\n%%EOF\r\n";
  return pdf;
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.rfind(from);
  EXPECT_NE(at, std::string::npos) << from;
  return text.replace(at, from.size(), to);
}

TEST(PdfStructure, SoundDocumentsPassAndBrokenOnesAreToldWhatIsWrong) {
  const std::string table = TablePdf();
  const std::size_t xref = table.find("xref\n");
  // An incremental update: a second section whose startxref is the one read.
  std::string updated = table;
  const std::size_t second = updated.size();
  updated += "xref\n0 1\n0000000000 65535 f \ntrailer\n<< /Size 3 /Root 1 0 R /Prev " +
             std::to_string(xref) + " >>\nstartxref\n" + std::to_string(second) + "\n%%EOF\n";
  struct Case {
    const char* what;
    std::string pdf;
    const char* problem;  // a part of the problem told; nullptr: none
  };
  const Case cases[] = {
      {"a cross-reference table", table, nullptr},
      {"a cross-reference stream", StreamPdf(), nullptr},
      {"an incremental update", updated, nullptr},
      {"white space and junk after the end mark", TablePdf(std::string("\r\n\0\0 junk", 9)),
       nullptr},
      {"no header", Replaced(table, "%PDF-1.4", "%XYZ-1.4"), "does not start with"},
      {"shorter than the header", "%PD", "does not start with"},
      {"cut to its first 150 bytes", table.substr(0, 150), "no %%EOF"},
      {"no number after its startxref",
       Replaced(table, "startxref\n" + std::to_string(xref) + "\n", "startxref\n"), "no position"},
      {"no startxref", Replaced(table, "startxref", "startref"), "no startxref"},
      {"an offset past the end", Replaced(table, "\n" + std::to_string(xref) + "\n", "\n99999\n"),
       "past its end"},
      {"an offset that misses the table",
       Replaced(table, "\n" + std::to_string(xref) + "\n", "\n" + std::to_string(xref + 3) + "\n"),
       "where no cross-reference is"},
      {"a table without its trailer", Replaced(table, "trailer", "trailor"), "no trailer"},
      {"an object that is no cross-reference stream", StreamPdf("/Catalog"),
       "no cross-reference stream"},
      {"the end mark missing, though an older one is far back",
       table + std::string(5000, ' ') + "startxref\n0\n", "no %%EOF"},
  };
  for (const Case& c : cases) {
    const std::optional<std::string> problem = ProblemOf(c.pdf);
    if (c.problem == nullptr) {
      EXPECT_EQ(problem, std::nullopt) << c.what << ": " << problem.value_or("");
    } else {
      ASSERT_TRUE(problem.has_value()) << c.what;
      EXPECT_NE(problem->find(c.problem), std::string::npos) << c.what << ": " << *problem;
    }
  }
}

TEST(PdfStructure, AMarkBeyondTheLastFourKilobytesIsNotLookedFor) {
  // A document whose marks are followed by more than the window read is refused rather than
  // read whole: the end is where a reader's engine looks too.
  const std::string pdf = TablePdf() + std::string(8192, ' ');
  ASSERT_TRUE(ProblemOf(pdf).has_value());
}

}  // namespace
}  // namespace zarqenta::brand
