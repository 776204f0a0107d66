#pragma once

// The document's links in the PDF view: the pointer is a hand over one; a click follows it. A
// link within the document goes to its page and place; a web link (http, https) opens in the
// desktop's browser as the exit address does (desktop_open.h); any other (file:, javascript:, a
// launch action, which QtPdf gives as no destination at all) does nothing. A page's links are
// read from QtPdf once, when the pointer first comes over the page.

#include <QPointF>
#include <QRectF>
#include <QUrl>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "document/pdf_view.h"

class QMouseEvent;

namespace zarqenta::desktop {

class LinkHandling {
 public:
  struct Link {
    QRectF area;  // points
    int page = -1;
    QPointF location;
    QUrl url;
  };

  explicit LinkHandling(PdfView& view) : view_(view) {}

  // Takes a press and its release on a link, and the moves that change the pointer.
  bool Mouse(QMouseEvent* event);
  // The links of the page, as QtPdf gives them.
  const std::vector<Link>& LinksOn(int page);
  std::optional<Link> LinkAt(const PagePoint& at);
  // Follows the link: a page of the document, or a web address handed to the desktop.
  // Gives whether it went anywhere.
  bool Follow(const Link& link);
  // Called just before a link goes to a place of the document.
  std::function<void()> onJump;
  // A new document: its links are read again.
  void Reset() { links_.clear(); }

 private:
  PdfView& view_;
  std::map<int, std::vector<Link>> links_;
  std::optional<Link> pressed_;
  QPoint pressedAt_;
};

}  // namespace zarqenta::desktop
