/*
 * Gives assistive technology the current page as a read-only text with a name, a caret and
 * character positions. Qt makes the object through Factory when the view's interface is asked for.
 * PageChanged and DocumentChanged lead to Follow, which compares the current page with the one
 * last told and sends the name and text events. Page text goes through TextOf, which holds a small
 * cache per document and takes the engine lock just for the read.
 */
#include "reader/page_accessibility.h"

#include <QPdfDocument>
#include <QPdfSelection>
#include <mutex>

#include "document/pdf_view.h"
#include "engine/engine_lock.h"
#include "reader/page_overlay.h"

namespace zarqenta::desktop {

namespace {

QAccessibleInterface* Factory(const QString& className, QObject* object) {
  // Qt offers class names to each factory in turn, and null leaves the object to the others. The
  // widget check comes before the cast; Qt owns the interface returned.
  if (className == QLatin1String(PdfView::staticMetaObject.className()) && object != nullptr &&
      object->isWidgetType()) {
    return new PageAccessibility(static_cast<PdfView*>(object));
  }
  return nullptr;
}

bool Ready(const QPdfDocument* document) {
  return document != nullptr && document->status() == QPdfDocument::Status::Ready &&
         document->pageCount() > 0;
}

// The view's interface when assistive technology is listening; null otherwise.
PageAccessibility* Listened(PdfView& view) {
  // Checked first, because the query below would itself make the interface.
  if (!QAccessible::isActive()) return nullptr;
  return dynamic_cast<PageAccessibility*>(QAccessible::queryAccessibleInterface(&view));
}

}  // namespace

void InstallPageAccessibility() {
  static std::once_flag installed;
  std::call_once(installed, [] { QAccessible::installFactory(Factory); });
}

PageAccessibility::PageAccessibility(PdfView* view)
    : QAccessibleWidget(view, QAccessible::Document) {
  page_ = view->CurrentPage();
}

PdfView& PageAccessibility::View() const {
  return *static_cast<PdfView*>(widget());
}

void PageAccessibility::PageChanged(PdfView& view) {
  if (PageAccessibility* a11y = Listened(view)) a11y->Follow();
}

void PageAccessibility::DocumentChanged(PdfView& view) {
  if (PageAccessibility* a11y = Listened(view)) {
    // Forget sets the page last told to -1, so Follow reports the new document even when it opens
    // at the same page number. It also drops the old texts, which a document reloaded in the same
    // object would otherwise still be given.
    a11y->Forget();
    a11y->Follow();
  }
}

void PageAccessibility::Forget() {
  texts_.clear();
  textsOf_ = nullptr;
  page_ = -1;
}

void PageAccessibility::Follow() {
  const int page = View().CurrentPage();
  if (page == page_) return;
  // Fetched before page_ moves on, since the update event carries both the old text and the new.
  // With no page told before, the old text is empty.
  const QString before = page_ >= 0 ? TextOf(page_) : QString();
  page_ = page;
  // The caret is an offset into the old page's text and means nothing in the new one.
  caret_ = 0;
  QAccessibleEvent named(widget(), QAccessible::NameChanged);
  QAccessible::updateAccessibility(&named);
  QAccessibleTextUpdateEvent changed(widget(), 0, before, PageText());
  QAccessible::updateAccessibility(&changed);
}

QString PageAccessibility::TextOf(int page) const {
  QPdfDocument* document = View().Document();
  // An empty answer for a document not yet ready is not kept, so the text is read once it is.
  if (!Ready(document) || page < 0 || page >= document->pageCount()) return {};
  if (document != textsOf_) {
    texts_.clear();
    textsOf_ = document;
  }
  if (auto kept = texts_.find(page); kept != texts_.end()) return kept->second;
  QString text;
  {
    EngineLock engine(View().Watchdog());
    text = document->getAllText(page).text();
  }
  // The map is ordered by page, so the lowest page kept makes room: with 3 to 10 kept, reading 11
  // drops 3. Dropping before adding keeps the new page from being the one to go.
  if (texts_.size() >= kPagesKept) texts_.erase(texts_.begin());
  texts_.emplace(page, text);
  return text;
}

QString PageAccessibility::PageText() const {
  return TextOf(View().CurrentPage());
}

QAccessible::Role PageAccessibility::role() const {
  return QAccessible::Document;
}

QAccessible::State PageAccessibility::state() const {
  QAccessible::State state = QAccessibleWidget::state();
  state.readOnly = true;
  state.multiLine = true;
  state.focusable = true;
  return state;
}

QString PageAccessibility::text(QAccessible::Text t) const {
  if (t == QAccessible::Name) {
    QPdfDocument* document = View().Document();
    if (!Ready(document)) return QStringLiteral("Document");
    // PageText takes the engine lock itself, so none is taken here.
    return QStringLiteral("Page %1").arg(
        PageOverlay::PageText(*document, View().CurrentPage(), View().Watchdog()));
  }
  return QAccessibleWidget::text(t);
}

void* PageAccessibility::interface_cast(QAccessible::InterfaceType type) {
  // The cast matters: the text interface is the second base, so its address differs from that of
  // the object, and a void pointer can't be adjusted later.
  if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
  return QAccessibleWidget::interface_cast(type);
}

void PageAccessibility::selection(int, int* startOffset, int* endOffset) const {
  *startOffset = *endOffset = 0;
}

int PageAccessibility::selectionCount() const {
  return 0;
}

void PageAccessibility::addSelection(int, int) {}

void PageAccessibility::removeSelection(int) {}

void PageAccessibility::setSelection(int, int, int) {}

int PageAccessibility::cursorPosition() const {
  return caret_;
}

void PageAccessibility::setCursorPosition(int position) {
  // The position after the last character is allowed. Moving this caret does not scroll the view.
  caret_ = std::clamp(position, 0, characterCount());
}

QString PageAccessibility::text(int startOffset, int endOffset) const {
  const QString all = PageText();
  // -1 for the end, as AT-SPI asks for the whole text.
  if (endOffset < 0 || endOffset > all.size()) endOffset = static_cast<int>(all.size());
  // The end is settled first because it bounds the start. Of 100 characters, (0, -1) gives all,
  // (90, 200) the last ten and (60, 50) none.
  startOffset = std::clamp(startOffset, 0, endOffset);
  return all.mid(startOffset, endOffset - startOffset);
}

int PageAccessibility::characterCount() const {
  return static_cast<int>(PageText().size());
}

QRect PageAccessibility::characterRect(int offset) const {
  QPdfDocument* document = View().Document();
  const int page = View().CurrentPage();
  if (!Ready(document) || offset < 0 || offset >= characterCount()) return {};
  QRectF points;
  {
    EngineLock engine(View().Watchdog());
    points = document->getSelectionAtIndex(page, offset, 1).boundingRectangle();
  }
  if (points.isEmpty()) return {};
  // From page points to the viewport, rounded outwards to whole pixels, then to the screen, which
  // is where assistive technology expects it.
  const QRect inViewport = View().ViewportRect(page, points).toAlignedRect();
  return QRect(View().viewport()->mapToGlobal(inViewport.topLeft()), inViewport.size());
}

int PageAccessibility::offsetAtPoint(const QPoint&) const {
  return -1;
}

void PageAccessibility::scrollToSubstring(int startIndex, int endIndex) {
  QPdfDocument* document = View().Document();
  const int page = View().CurrentPage();
  if (!Ready(document) || endIndex <= startIndex) return;
  QRectF points;
  {
    EngineLock engine(View().Watchdog());
    // The end is exclusive: 5 to 9 asks for four characters.
    points =
        document->getSelectionAtIndex(page, startIndex, endIndex - startIndex).boundingRectangle();
  }
  if (!points.isEmpty()) View().ShowArea(page, points);
}

QString PageAccessibility::attributes(int offset, int* startOffset, int* endOffset) const {
  *startOffset = *endOffset = offset;
  return {};
}

}  // namespace zarqenta::desktop
