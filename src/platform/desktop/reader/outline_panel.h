#pragma once

// The document's outline (its bookmarks, from QtPdf's bookmark model) in a panel over the left
// of the PDF view's shown area, opened and closed with F9 or Ctrl+B; a click or Enter on an entry
// goes to its place, Escape closes the panel. Hidden until asked for, and never shown for a
// document without bookmarks.

#include <QFrame>
#include <functional>

class QPdfBookmarkModel;
class QTreeView;

namespace zarqenta::desktop {

class PdfView;

class OutlinePanel : public QFrame {
 public:
  explicit OutlinePanel(PdfView& view);
  ~OutlinePanel() override;

  // Opens the panel, or closes it when open.
  void Toggle();
  bool IsOpen() const { return isVisible(); }
  bool HasEntries() const;
  // Follows the view's shown area.
  void Place();
  // Called just before it goes to another place of the document.
  std::function<void()> onJump;
  // A new document: its outline, the panel closed.
  void Reset();
  QTreeView* Tree() const { return tree_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Close();
  void GoTo(const QModelIndex& entry);

  PdfView& view_;
  QTreeView* tree_;
  QPdfBookmarkModel* model_;
};

}  // namespace zarqenta::desktop
