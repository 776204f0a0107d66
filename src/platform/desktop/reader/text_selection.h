#pragma once

// Selecting and copying the document's text in the PDF view: a drag with the left button selects
// from the character where it began to the one where the pointer is, both included, on the page
// it began on (QPdfDocument::getSelection); an end off the text counts from the nearest character
// on the way to the other end; a double-click selects the word under the pointer. The selection is
// drawn over the page, goes to the selection clipboard as it is made (where the system has one),
// and to the clipboard with Ctrl+C. Ctrl+A selects the page's whole text. A publisher may switch it
// all off (DocumentControl::AllowCopy).

#include <QPdfSelection>
#include <QPointF>
#include <optional>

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

  QString Text() const { return selection_ ? selection_->text() : QString(); }
  int Page() const { return page_; }

  // The word of `text` around the character at `index`: its first index and its length; an
  // index on no letter or digit gives that one character.
  static std::pair<int, int> WordAround(const QString& text, int index);

 private:
  void Select(const PagePoint& from, QPointF to);
  // The index of the character at the point of the page; -1 off the text.
  int CharacterAt(int page, QPointF point) const;
  void SelectWord(const PagePoint& at);
  void Publish() const;

  PdfView& view_;
  bool allowed_ = true;
  std::optional<PagePoint> anchor_;  // where the drag began
  bool dragging_ = false;
  int page_ = -1;
  std::optional<QPdfSelection> selection_;
};

}  // namespace zarqenta::desktop
