#pragma once

// Selecting and copying the document's text in the PDF view: a drag with the left button selects
// from the character where it began to the one where the pointer is, both included
// (QPdfDocument::getSelection), across pages when it goes onto another: the rest of the first
// page, the pages between whole, the next one up to the pointer; an end off the text counts from
// the nearest character on the way to the other end; a double-click selects the word under the
// pointer. The selection is drawn over the pages, goes to the selection clipboard each time it
// changes (where the system has one), and to the clipboard with Ctrl+C, as plain text
// (ReaderText). Ctrl+A selects the page's whole text. A publisher may switch it all off
// (DocumentControl::AllowCopy).

#include <QPdfSelection>
#include <QPointF>
#include <optional>
#include <vector>

#include "document/pdf_view.h"

class QMouseEvent;
class QPainter;

namespace zarqenta::desktop {

class TextSelection {
 public:
  explicit TextSelection(PdfView& view) : view_(view) {}

  // Takes the left button's presses, drags, releases and double-clicks on the pages.
  bool Mouse(QMouseEvent* event);
  void Decorate(QPainter& painter, int page, const QRect& pageRect) const;
  // To the clipboard; nothing without a selection.
  void Copy() const;
  // The whole text of the page selected (Ctrl+A), to the selection clipboard as a drag's is;
  // nothing where copying is forbidden.
  void SelectAll(int page);
  // Lets go of the selection (a new document).
  void Clear();
  void SetAllowed(bool allowed);
  bool Allowed() const { return allowed_; }

  // The text selected, as it is copied.
  QString Text() const;
  // The first page selected; -1 for none.
  int Page() const { return parts_.empty() ? -1 : parts_.front().page; }

  // The engine's text as a reader copies it: its line ends "\n", and a hyphen the engine marks
  // as one that breaks a word at a line's end (U+FFFE, or a soft hyphen) the hyphen it shows.
  static QString ReaderText(const QString& engineText);

  // The word of `text` around the character at `index`: its first index and its length; an
  // index on no letter or digit gives that one character.
  static std::pair<int, int> WordAround(const QString& text, int index);

 private:
  // What a drag from `from` to `to` on the same page selects.
  std::optional<QPdfSelection> SelectOnPage(int page, QPointF from, QPointF to) const;
  void Select(const PagePoint& from, const PagePoint& to);
  // The index of the character at the point of the page; -1 off the text.
  int CharacterAt(int page, QPointF point) const;
  void SelectWord(const PagePoint& at);
  void Publish() const;

  struct Part {
    int page;
    QPdfSelection selection;
    QString text;  // as it is copied
  };
  void AddPart(int page, QPdfSelection selection);

  PdfView& view_;
  bool allowed_ = true;
  std::optional<PagePoint> anchor_;  // where the drag began
  bool dragging_ = false;
  std::vector<Part> parts_;  // in page order
};

}  // namespace zarqenta::desktop
