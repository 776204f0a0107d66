#include "reader/find_bar.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfSelection>
#include <chrono>
#include <thread>

#include "bench/find_events.h"
#include "document/pdf_view.h"
#include "engine/engine_lock.h"

namespace zarqenta::desktop {

namespace {

constexpr int kInset = 10;
// How long the search goes on before the event loop has the thread again: a page's text takes
// a few milliseconds, and each page holds the engine on its own.
constexpr qint64 kSliceMs = 15;
// How often the count and the hits found are shown again while the search goes on.
constexpr qint64 kShownMs = 50;
// How long the reader of the text lets others waiting for the engine go first, at most, before
// each page: a wait of kYieldStep at a time, kYieldSteps times.
constexpr auto kYieldStep = std::chrono::microseconds(200);
constexpr int kYieldSteps = 100;
const QColor kHit(255, 200, 0, 90);
const QColor kCurrentHit(255, 120, 0, 150);

}  // namespace

FindBar::FindBar(PdfView& view)
    : QFrame(&view),
      view_(view),
      field_(new QLineEdit(this)),
      matchCase_(new QCheckBox(QStringLiteral("Aa"), this)),
      wholeWord_(new QCheckBox(QStringLiteral("Word"), this)),
      count_(new QLabel(this)),
      found_(new QLabel(this)),
      texts_([this](int page) { return PageText(page); }),
      reader_(this,
              [this](std::vector<std::pair<int, QString>> pages) { Delivered(std::move(pages)); }) {
  setObjectName(QStringLiteral("findBar"));
  setAutoFillBackground(true);
  setFrameShape(QFrame::StyledPanel);
  // Read at a glance over the page, as the page overlay is.
  QFont larger = font();
  larger.setPixelSize(15);
  setFont(larger);
  // One row, as low as the field: the field, its options, the count, the hits found so far.
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(6, 4, 8, 4);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  layout->addWidget(field_);
  layout->addWidget(matchCase_);
  layout->addWidget(wholeWord_);
  layout->addWidget(count_);
  layout->addWidget(found_);
  matchCase_->setToolTip(QStringLiteral("Match case"));
  wholeWord_->setToolTip(QStringLiteral("Whole words"));
  field_->setObjectName(QStringLiteral("findText"));
  field_->setPlaceholderText(QStringLiteral("Find"));
  field_->setFixedWidth(field_->fontMetrics().horizontalAdvance(QLatin1Char('M')) * 14);
  matchCase_->setObjectName(QStringLiteral("findMatchCase"));
  wholeWord_->setObjectName(QStringLiteral("findWholeWords"));
  // A click on the bar (its options, its count) leaves the keyboard in the field: Qt gives a
  // click's focus to the first widget up from the one clicked that takes it, which would
  // otherwise be the view under the bar.
  setFocusPolicy(Qt::ClickFocus);
  setFocusProxy(field_);
  for (QCheckBox* box : {matchCase_, wholeWord_}) {
    box->setFocusPolicy(Qt::NoFocus);
    connect(box, &QCheckBox::toggled, this, [this] { Search(); });
  }
  // Wide enough for the longest it says, so that the bar does not move as the search goes.
  count_->setMinimumWidth(
      count_->fontMetrics().horizontalAdvance(QStringLiteral("Searching… page 0000 of 0000")));
  found_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  count_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  field_->installEventFilter(this);
  connect(field_, &QLineEdit::textChanged, this, [this] { Search(); });
  stepper_.setInterval(0);
  connect(&stepper_, &QTimer::timeout, this, [this] { Continue(); });
  hide();
}

FindBar::~FindBar() = default;

QString FindBar::PageText(int page) {
  EngineLock engine(view_.Watchdog());
  QPdfDocument* document = view_.Document();
  return document != nullptr ? document->getAllText(page).text() : QString();
}

void FindBar::Reset() {
  reader_.Drop();
  stepper_.stop();
  search_.Stop();
  texts_.Clear();
  current_.reset();
  rectangles_.clear();
  field_->blockSignals(true);
  field_->clear();
  field_->blockSignals(false);
  UpdateCount();
  hide();
}

void FindBar::SetOptions(SearchOptions options) {
  // Each box starts the search again; once is enough.
  const QSignalBlocker blockCase(matchCase_);
  const QSignalBlocker blockWord(wholeWord_);
  matchCase_->setChecked(options.matchCase);
  wholeWord_->setChecked(options.wholeWord);
  Search();
}

void FindBar::Open() {
  if (view_.Document() == nullptr) return;
  Place();
  show();
  raise();
  field_->setFocus(Qt::ShortcutFocusReason);
  field_->selectAll();
  // A bar opened again shows its hits again.
  if (!field_->text().isEmpty() && !search_.Active()) Search();
  // The text is read from the page the reader is on while the word is still being typed.
  if (!search_.Active()) {
    const int pageCount = view_.Document()->pageCount();
    std::vector<int> pages;
    pages.reserve(static_cast<std::size_t>(std::max(pageCount, 0)));
    const int from = std::max(view_.CurrentPage(), 0);
    for (int i = 0; i < pageCount; ++i) pages.push_back((from + i) % pageCount);
    AskReader(std::move(pages));
  }
}

void FindBar::Close() {
  hide();
  // The search stops, and its hits go with it; the text stays for the next time.
  reader_.Drop();
  stepper_.stop();
  search_.Stop();
  current_.reset();
  rectangles_.clear();
  UpdateCount();
  view_.viewport()->update();
  view_.setFocus(Qt::OtherFocusReason);
}

void FindBar::Search() {
  stepper_.stop();
  current_.reset();
  rectangles_.clear();
  QPdfDocument* document = view_.Document();
  startedOn_ = view_.CurrentPage();
  search_.Start(IsOpen() ? field_->text() : QString(),
                SearchOptions{matchCase_->isChecked(), wholeWord_->isChecked()},
                document != nullptr ? document->pageCount() : 0, startedOn_);
  if (search_.Active()) {
    FindEvent("search", "length", search_.Query().size(), "pages", search_.PageCount());
    AskReader(search_.PagesLeft());
    stepper_.start();
  }
  hitsToDraw_ = false;
  shown_.start();
  UpdateCount();
  view_.viewport()->update();
}

void FindBar::AskReader(std::vector<int> pages) {
  std::erase_if(pages, [this](int page) { return texts_.Holds(page); });
  if (pages.empty()) return;
  QPdfDocument* document = view_.Document();
  if (document == nullptr) return;
  EngineWatchdog* watchdog = view_.Watchdog();
  reader_.Want(
      [document, watchdog](int page) {
        // Whoever waits for the engine goes first: a render, the user-interface thread.
        for (int i = 0; i < kYieldSteps && EngineLock::Wanted(); ++i) {
          std::this_thread::sleep_for(kYieldStep);
        }
        EngineLock engine(watchdog);
        if (document->status() != QPdfDocument::Status::Ready || page >= document->pageCount()) {
          return QString();
        }
        return document->getAllText(page).text();
      },
      std::move(pages));
}

void FindBar::Delivered(std::vector<std::pair<int, QString>> pages) {
  for (auto& [page, text] : pages) texts_.Put(page, std::move(text));
  if (Searching()) Continue();
}

void FindBar::Continue() {
  QElapsedTimer slice;
  slice.start();
  const int before = search_.HitCount();
  // The pages whose text is here; the search waits for the reader's next.
  while (Searching() && texts_.Holds(search_.NextPage()) && slice.elapsed() < kSliceMs) {
    search_.Step();
  }
  if (Searching() && texts_.Holds(search_.NextPage())) {
    stepper_.start();  // the slice is over: on at the event loop's next turn
  } else {
    stepper_.stop();
    // A page let go of since it was read (the text kept is bounded) is asked for again.
    if (Searching() && !reader_.Owes(search_.NextPage())) AskReader(search_.PagesLeft());
  }
  if (search_.HitCount() != before) {
    hitsToDraw_ = true;
    Found();
  }
  if (Searching() && shown_.elapsed() < kShownMs) return;
  shown_.start();
  UpdateCount();
  if (hitsToDraw_) view_.viewport()->update();
  hitsToDraw_ = false;
  if (search_.Active() && search_.Done()) {
    FindEvent("done", "hits", search_.HitCount(), "length", search_.Query().size());
  }
}

void FindBar::Found() {
  // The first hit found is the one the reader asked for, unless the reader went elsewhere
  // meanwhile: then the view stays where the reader put it.
  if (!current_ && search_.FirstFound() && view_.CurrentPage() == startedOn_) {
    current_ = search_.FirstFound();
    ShowCurrent();
    FindEvent("first-hit", "page", current_->page, "length", search_.Query().size());
    view_.viewport()->update();
  }
}

void FindBar::Step(bool forward) {
  if (!IsOpen()) {
    Open();
    if (current_) return;
  }
  if (current_) {
    current_ = search_.Next(*current_, forward);
  } else {
    current_ = search_.NearestFrom(view_.CurrentPage(), forward);
  }
  if (!current_) return;
  ShowCurrent();
  UpdateCount();
  view_.viewport()->update();
}

bool FindBar::KnowsRectangles(const TextHit& hit) const {
  auto page = rectangles_.find(hit.page);
  return page != rectangles_.end() && page->second.count(hit.start) > 0;
}

const std::vector<QRectF>& FindBar::RectanglesOf(const TextHit& hit) {
  if (rectangles_.size() > kPagesOfRectangles && rectangles_.count(hit.page) == 0) {
    rectangles_.clear();
  }
  std::unordered_map<int, std::vector<QRectF>>& page = rectangles_[hit.page];
  auto found = page.find(hit.start);
  if (found != page.end()) return found->second;
  std::vector<QRectF> rectangles;
  if (QPdfDocument* document = view_.Document()) {
    EngineLock engine(view_.Watchdog());
    const QPdfSelection selection = document->getSelectionAtIndex(hit.page, hit.start, hit.length);
    for (const QPolygonF& bound : selection.bounds()) rectangles.push_back(bound.boundingRect());
  }
  return page.emplace(hit.start, std::move(rectangles)).first->second;
}

void FindBar::ShowCurrent() {
  QRectF area;
  for (const QRectF& r : RectanglesOf(*current_)) area |= r;
  // Never under the bar itself: a hit the reader can't read is not shown.
  view_.ShowArea(current_->page, area, geometry());
}

QString FindBar::CountText() const {
  if (!search_.Active()) return QString();
  const int count = search_.HitCount();
  if (Searching()) {
    return QStringLiteral("Searching… page %1 of %2")
        .arg(search_.PagesSearched() + 1)
        .arg(search_.PageCount());
  }
  if (count == 0) return QStringLiteral("No hits");
  if (!current_) return count == 1 ? QStringLiteral("1 hit") : QStringLiteral("%1 hits").arg(count);
  return QStringLiteral("%1 of %2").arg(search_.Ordinal(*current_)).arg(count);
}

QString FindBar::FoundText() const {
  if (!Searching() || search_.HitCount() == 0) return QString();
  return QStringLiteral("%1 found").arg(search_.HitCount());
}

void FindBar::UpdateCount() {
  count_->setText(CountText());
  found_->setText(FoundText());
  // The bar grows with what it says, and stays in its corner.
  if (isVisible()) Place();
}

void FindBar::Decorate(QPainter& painter, int page, const QRect& pageRect) {
  if (!IsOpen()) return;
  const std::vector<TextHit>& hits = search_.HitsOn(page);
  if (hits.empty()) return;
  const double scale = view_.Scale();
  painter.setPen(Qt::NoPen);
  int drawn = 0;
  for (const TextHit& hit : hits) {
    const bool isCurrent = current_ && *current_ == hit;
    if (drawn++ >= kHitsDrawnOnPage && !isCurrent) continue;
    // A hit whose rectangles are not known yet is drawn once they are, just after this paint:
    // a page turned to while the text is read shows at once, not after the engine has given
    // the rectangles of every hit on it.
    if (!isCurrent && !KnowsRectangles(hit)) {
      if (rectanglesWanted_.empty()) {
        QTimer::singleShot(0, this, [this] { LearnRectangles(); });
      }
      rectanglesWanted_.insert(page);
      continue;
    }
    painter.setBrush(isCurrent ? kCurrentHit : kHit);
    for (const QRectF& r : RectanglesOf(hit)) {
      painter.drawRect(QRectF(pageRect.topLeft() + r.topLeft() * scale, r.size() * scale));
    }
  }
}

void FindBar::LearnRectangles() {
  const std::set<int> pages = std::move(rectanglesWanted_);
  rectanglesWanted_.clear();
  if (!IsOpen() || pages.empty()) return;
  {
    // Under one hold of the engine, not one a hit: the reader of the text would take it between.
    EngineLock engine(view_.Watchdog());
    for (int page : pages) {
      int count = 0;
      for (const TextHit& hit : search_.HitsOn(page)) {
        if (count++ >= kHitsDrawnOnPage) break;
        RectanglesOf(hit);
      }
    }
  }
  view_.viewport()->update();
}

void FindBar::Place() {
  // The size for what it says now, narrower again once the search is done.
  layout()->activate();
  resize(sizeHint());
  const QRect area = view_.ShownArea();
  move(std::max(area.left(), area.right() - width() - kInset), area.top() + kInset);
}

bool FindBar::eventFilter(QObject* watched, QEvent* event) {
  if (watched == field_ && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Escape) {
      Close();
      return true;
    }
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      Step(!(key->modifiers() & Qt::ShiftModifier));
      return true;
    }
  }
  return QFrame::eventFilter(watched, event);
}

}  // namespace zarqenta::desktop
