#pragma once

// Find: a field over the top right corner of the PDF view's shown area, opened by Ctrl+F, with
// its options beside it (match case, whole words). What is typed is looked for by a search of
// our own (text_search.h) from the page the reader is on onward and round to it, so that neither
// the window nor the engine is held for longer than one page's text takes: "Searching… page 120
// of 2415" shows meanwhile, the hits found so far under it.
// The text is read on a thread of its own (PageTextReader), from the page the reader is on as
// soon as the bar opens, then in the search's order, and each page searched as its text arrives;
// the bar's count and the hits drawn follow a few times a second. The first hit found is shown as
// soon as it is found, unless the reader has moved the view since the search began; nothing else
// moves the view but the reader. Enter or F3 goes to the next hit, Shift+Enter or Shift+F3 to the
// one before (with no hit shown yet, the first from the page the reader is on); the hit is scrolled
// into view, and every hit on the pages shown is drawn, the current one stronger. "3 of 41" beside
// the field once the search is done. Escape stops the search and the reading of the text, and
// closes the bar; its hits go, the text read stays for the run.

#include <QElapsedTimer>
#include <QFrame>
#include <QRect>
#include <QRectF>
#include <QTimer>
#include <optional>
#include <set>
#include <unordered_map>
#include <vector>

#include "reader/text_search.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPainter;

namespace zarqenta::desktop {

class PdfView;

class FindBar : public QFrame {
 public:
  // The pages' rectangles of hits kept for drawing, at most.
  static constexpr std::size_t kPagesOfRectangles = 16;
  // The hits of one page drawn, at most.
  static constexpr int kHitsDrawnOnPage = 400;

  explicit FindBar(PdfView& view);
  ~FindBar() override;

  void Open();
  bool IsOpen() const { return isVisible(); }
  // The next hit (or the one before), wrapping round at the document's ends; opens the bar
  // when closed.
  void Step(bool forward);
  // The hits found so far, and the one shown (-1 for none), numbered from 0 in the document's
  // order.
  int HitCount() const { return search_.HitCount(); }
  int CurrentHit() const { return current_ ? search_.Ordinal(*current_) - 1 : -1; }
  bool Searching() const { return search_.Active() && !search_.Done(); }
  // "Searching… page 12 of 400"; then "3 of 41", "41 hits" with none shown, or "No hits";
  // empty without a search.
  QString CountText() const;
  // Under it while the search goes on: "41 found"; empty before the first hit and once done.
  QString FoundText() const;
  // Draws the hits on the page, as the view draws over a page.
  void Decorate(QPainter& painter, int page, const QRect& pageRect);
  // Follows the view's shown area.
  void Place();
  // A new document: no search, and no text kept.
  void Reset();
  // The search's options, as the boxes beside the field set them.
  void SetOptions(SearchOptions options);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Close();
  void Search();
  void Continue();
  // Has the reader read the pages' text not kept yet, in the order given.
  void AskReader(std::vector<int> pages);
  void Delivered(std::vector<std::pair<int, QString>> pages);
  void Found();
  void ShowCurrent();
  void UpdateCount();
  QString PageText(int page);
  const std::vector<QRectF>& RectanglesOf(const TextHit& hit);
  bool KnowsRectangles(const TextHit& hit) const;
  // The rectangles of the hits drawn on the pages a paint found without them.
  void LearnRectangles();

  PdfView& view_;
  QLineEdit* field_;
  QCheckBox* matchCase_;
  QCheckBox* wholeWord_;
  QLabel* count_;
  QLabel* found_;
  PageTextCache texts_;
  TextSearch search_{texts_};
  QTimer stepper_;
  std::optional<TextHit> current_;
  int startedOn_ = -1;  // the page the reader was on as the search began
  // The rectangles (in points) of the hits drawn, by page and by the hit's start.
  std::unordered_map<int, std::unordered_map<int, std::vector<QRectF>>> rectangles_;
  std::set<int> rectanglesWanted_;  // pages painted with hits whose rectangles are not known
  QElapsedTimer shown_;             // since the count and the hits were last shown
  bool hitsToDraw_ = false;         // hits found since
  PageTextReader reader_;           // last: its thread goes first, and reads into what is above
};

}  // namespace zarqenta::desktop
