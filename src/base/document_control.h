#pragma once

// The PDF control as the program reaches it: a typed interface, since only the program's own
// code calls it. A window hands out its PDF control by the control's design name
// (Window::Document); the control's place and size stay late-bound, as every control's do.

#include <cstdint>
#include <string>
#include <variant>

#include "base/secret.h"

namespace zarqenta {

// The zoom the PDF control shows, in percent: what is asked for is held within these.
inline constexpr double kLeastZoomPercent = 10;
inline constexpr double kMostZoomPercent = 800;

// A document read from a file, by its path.
struct DocumentFile {
  std::string path;
  bool operator==(const DocumentFile&) const = default;
};

// The carried document's place in the program's own file: `size` bytes from 1-based
// `position`. The working copy holds the same bytes, once it is written.
struct DocumentRegion {
  std::int64_t position = 1;  // 1-based
  std::int64_t size = 0;
  bool operator==(const DocumentRegion&) const = default;
};

// Where the PDF control reads a document from: a file, or a region of the program's own file.
using DocumentSource = std::variant<DocumentFile, DocumentRegion>;

// Pages are 1-based. Every member may fail with a Failure (the engine held too long: 1002).
class DocumentControl {
 public:
  virtual ~DocumentControl() = default;

  // Shows the document from `source` at its first page. Fails with 53 when the file is not
  // there, 70 when another program holds it, 321 when it is no PDF document, and 1001 when it
  // has a password of its own that was not given (SetDocumentPassword, then Load again).
  virtual void Load(const DocumentSource& source) = 0;
  // The document's own password, for the next Load only: the control keeps it no longer, and
  // overwrites it when it goes.
  virtual void SetDocumentPassword(Secret password) = 0;

  virtual void GoToFirstPage() = 0;
  virtual void GoToLastPage() = 0;
  virtual void GoToNextPage() = 0;
  virtual void GoToPreviousPage() = 0;
  // Page `page`, held within the document.
  virtual void GoToPage(std::int32_t page) = 0;
  // The page the reader is on; 0 without a document.
  virtual std::int32_t CurrentPage() = 0;

  // The zoom in percent, held within kLeastZoomPercent to kMostZoomPercent; a request that is
  // no number keeps the zoom shown.
  virtual void SetZoom(float percent) = 0;
  // Whether the reader may select and copy the document's text (allowed until told otherwise).
  virtual void AllowCopy(bool allowed) = 0;
  // The print dialog for the document shown; without a document, nothing.
  virtual void PrintWithDialog() = 0;
};

}  // namespace zarqenta
