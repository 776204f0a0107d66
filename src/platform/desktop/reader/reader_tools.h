#pragma once

// What the PDF view offers a reader beyond the window's buttons, none of it there until used:
// where the reader is and the field to go to a page (page_overlay.h), find (find_bar.h),
// selecting and copying text (text_selection.h), links (link_handling.h), the outline
// (outline_panel.h), and the keys that reach them: the view's keys of the reader-key table
// (base/reader_keys.h), such as Ctrl+G or a digit, Ctrl+F, F3, Ctrl+C, Ctrl+A, F9, Space and the
// arrows; the page's menu of some of those actions (page_menu.h); and the page's text for
// assistive technology (page_accessibility.h).
// Every action asks the table whether the publisher's switches forbid it (the switches come from
// the viewer through the PDF control); one that is forbidden is not carried out, and the page
// overlay's note says why.

#include <QPoint>
#include <QPointer>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "base/reader_keys.h"
#include "reader/find_bar.h"
#include "reader/help_overlay.h"
#include "reader/link_handling.h"
#include "reader/outline_panel.h"
#include "reader/page_overlay.h"
#include "reader/text_selection.h"

namespace zarqenta::desktop {

class PdfView;

class ReaderTools {
 public:
  explicit ReaderTools(PdfView& view);
  ~ReaderTools();
  ReaderTools(const ReaderTools&) = delete;
  ReaderTools& operator=(const ReaderTools&) = delete;

  // A new document (or none): every tool starts afresh.
  void DocumentChanged();

  // The overlay, the find bar and the outline are made when first used, not on the way to the
  // first page.
  PageOverlay& Overlay();
  FindBar& Find();
  TextSelection& Selection() { return selection_; }
  LinkHandling& Links() { return links_; }
  OutlinePanel& Outline();
  HelpOverlay& Help();

  // What the publisher's switches forbid, as the viewer says (at first nothing).
  void SetForbidden(const ForbiddenByPublisher& forbidden);
  const ForbiddenByPublisher& Forbidden() const { return forbidden_; }
  // Carries out an action of the view pressed with `key` (KeyText), unless it is forbidden.
  void Carry(ReaderAction action, const QString& key);

 private:
  void BindKeys();
  void PlaceAll();
  // A drag with the middle button moves the pages with the pointer; true when it took the event.
  bool Pan(QMouseEvent* event);
  // The place the reader is at, as a jump leaves it and Back and Forward go to it.
  PagePoint Here() const;
  void Jumping();
  void Step(std::vector<PagePoint>& from, std::vector<PagePoint>& to);

  PdfView& view_;
  QPointer<PdfView> viewAlive_;     // the view may go first, its children with it
  PageOverlay* overlay_ = nullptr;  // children of the view, once made
  FindBar* find_ = nullptr;
  OutlinePanel* outline_ = nullptr;
  HelpOverlay* help_ = nullptr;
  TextSelection selection_;
  LinkHandling links_;
  ForbiddenByPublisher forbidden_;
  std::optional<QPoint> panFrom_;          // where the middle button's drag was last
  std::vector<PagePoint> back_, forward_;  // the places Back and Forward go to, the next last
};

}  // namespace zarqenta::desktop
