#pragma once

// The PDF view as assistive technology sees it (Orca, through AT-SPI on Linux): a read-only
// document whose text is the text of the page the reader is on (QPdfDocument::getAllText, read
// under the engine lock and kept for the last pages read), named by the page as the page overlay
// tells it ("Page ii (2 / 8)"). When the reader goes to another page the view says so: its name
// and its text changed (QAccessibleTextUpdateEvent), so a screen reader reads the new page.
//
// The text is exposed where the publisher forbids copying too: a screen reader speaks the page
// to its reader and puts nothing on the clipboard, and reading is what the document is for.
//
// Qt makes the interface when assistive technology first asks for the view (the factory is
// installed once, by InstallPageAccessibility); no text is read before then.

#include <QAccessibleWidget>
#include <QString>
#include <map>

class QPdfDocument;

namespace zarqenta::desktop {

class PdfView;

class PageAccessibility : public QAccessibleWidget, public QAccessibleTextInterface {
 public:
  // Pages whose text is kept.
  static constexpr std::size_t kPagesKept = 8;

  explicit PageAccessibility(PdfView* view);

  // The page the reader is on changed, or the document did: the view's interface, if assistive
  // technology has asked for it, reads the page and says what changed.
  static void PageChanged(PdfView& view);
  static void DocumentChanged(PdfView& view);

  // QAccessibleInterface
  QAccessible::Role role() const override;
  QAccessible::State state() const override;
  QString text(QAccessible::Text t) const override;
  void* interface_cast(QAccessible::InterfaceType type) override;

  // QAccessibleTextInterface: the page's text, with a caret of its own and no selection.
  void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
  int selectionCount() const override;
  void addSelection(int startOffset, int endOffset) override;
  void removeSelection(int selectionIndex) override;
  void setSelection(int selectionIndex, int startOffset, int endOffset) override;
  int cursorPosition() const override;
  void setCursorPosition(int position) override;
  QString text(int startOffset, int endOffset) const override;
  int characterCount() const override;
  QRect characterRect(int offset) const override;
  int offsetAtPoint(const QPoint& point) const override;
  void scrollToSubstring(int startIndex, int endIndex) override;
  QString attributes(int offset, int* startOffset, int* endOffset) const override;

  // The text of the page the reader is on; empty without a ready document.
  QString PageText() const;

 private:
  PdfView& View() const;
  QString TextOf(int page) const;
  void Follow();
  void Forget();

  mutable std::map<int, QString> texts_;  // by page
  mutable QPdfDocument* textsOf_ = nullptr;
  int page_ = -1;  // the page last told
  int caret_ = 0;
};

// Installs the factory that gives the PDF view its interface; once a process, later calls do
// nothing.
void InstallPageAccessibility();

}  // namespace zarqenta::desktop
