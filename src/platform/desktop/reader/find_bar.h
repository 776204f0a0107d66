#pragma once

// Find: a field over the top right corner of the PDF view's shown area, opened by Ctrl+F. What
// is typed is looked for in the whole document by QtPdf's search model, which goes through the
// pages a few at a time from the event loop, so a long document does not hold the window. Enter
// or F3 goes to the next hit, Shift+Enter or Shift+F3 to the one before; the hit is scrolled into
// view and drawn stronger than the others, "3 of 41" beside the field. Escape closes it and its
// hits go.

#include <QFrame>
#include <QRect>

class QLabel;
class QLineEdit;
class QPainter;
class QPdfDocument;
class QPdfSearchModel;

namespace zarqenta::desktop {

class PdfView;

class FindBar : public QFrame {
 public:
  explicit FindBar(PdfView& view);
  ~FindBar() override;

  void Open();
  bool IsOpen() const { return isVisible(); }
  // The next hit (or the one before), wrapping round at the document's ends; opens the bar
  // when closed.
  void Step(bool forward);
  // The hits found so far, and the one shown (-1 for none).
  int HitCount() const;
  int CurrentHit() const { return current_; }
  // "3 of 41"; "No hits" when the search found none; empty without a search.
  QString CountText() const;
  // Draws the hits on the page, as the view draws over a page.
  void Decorate(QPainter& painter, int page, const QRect& pageRect) const;
  // Follows the view's shown area.
  void Place();
  // A new document: no search.
  void Reset();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Close();
  void Search(const QString& text);
  void Found();
  void ShowCurrent();
  void UpdateCount();

  PdfView& view_;
  QLineEdit* field_;
  QLabel* count_;
  QPdfSearchModel* model_;
  int current_ = -1;
};

}  // namespace zarqenta::desktop
