/*
 * Tells the page, the zoom or a note in a small panel at the bottom right of the shown area, and
 * holds the field for going to a page. ShowLabel brings the panel to full strength and starts
 * hold_; when that runs out Fade runs the animation, whose end calls Dismiss. While the field is
 * open the timer is not started and Fade does nothing, so the panel stays. Return looks the text
 * up in labels_, closes the field and then moves the view or shows a note.
 */
#include "reader/page_overlay.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPdfDocument>
#include <QPropertyAnimation>
#include <QTimer>

#include "base/reader_messages.h"
#include "document/pdf_view.h"
#include "engine/engine_lock.h"

namespace zarqenta::desktop {

namespace {

// Room between the overlay and the edges of the shown area.
constexpr int kInset = 10;

}  // namespace

PageOverlay::PageOverlay(PdfView& view)
    : QFrame(&view),
      view_(view),
      label_(new QLabel(this)),
      note_(new QLabel(this)),
      field_(new QLineEdit(this)),
      opacity_(new QGraphicsOpacityEffect(this)),
      fade_(new QPropertyAnimation(opacity_, "opacity", this)),
      hold_(new QTimer(this)) {
  setObjectName(QStringLiteral("pageOverlay"));
  setAutoFillBackground(true);
  setStyleSheet(
      QStringLiteral("#pageOverlay { background: rgba(32, 32, 32, 230); border-radius: "
                     "6px; } QLabel { color: white; font-size: 15px; font-weight: bold; "
                     "} QLineEdit { font-size: 15px; }"));
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(10, 6, 10, 6);
  layout->addWidget(note_);
  layout->addWidget(field_);
  layout->addWidget(label_);
  note_->setObjectName(QStringLiteral("readerNote"));
  note_->hide();
  field_->setObjectName(QStringLiteral("goToPage"));
  field_->setFixedWidth(field_->fontMetrics().horizontalAdvance(QStringLiteral("0000000")) + 12);
  field_->installEventFilter(this);
  field_->hide();
  setGraphicsEffect(opacity_);
  fade_->setDuration(kFadeMs);
  fade_->setStartValue(1.0);
  fade_->setEndValue(0.0);
  // An animation stopped part way does not send finished, so a new text shown during the fade is
  // not dismissed by it.
  connect(fade_, &QPropertyAnimation::finished, this, [this] {
    if (!GoToOpen()) Dismiss();
  });
  hold_->setSingleShot(true);
  connect(hold_, &QTimer::timeout, this, [this] { Fade(); });
  field_->setMaxLength(kMostTyped);
  connect(field_, &QLineEdit::returnPressed, this, [this] {
    const QString typed = field_->text().trimmed();
    QPdfDocument* document = view_.Document();
    if (typed.isEmpty() || document == nullptr) return;
    const std::optional<int> page = labels_.PageOf(*document, typed, view_.Watchdog());
    // Closed before the outcome is shown, so that ShowNote and ShowPage find the field gone and
    // start the timer.
    CloseGoTo();
    if (!page) {
      ShowNote(QString::fromStdString(NoSuchPageNote(typed.toStdString())));
      return;
    }
    if (onJump) onJump();
    view_.GoToPage(*page);
    ShowPage(view_.CurrentPage());
  });
  hide();
}

QString PageOverlay::PageText(QPdfDocument& document, int page, EngineWatchdog* watchdog) {
  EngineLock engine(watchdog);
  const int count = document.pageCount();
  const QString numbers = QStringLiteral("%1 / %2").arg(page + 1).arg(count);
  const QString label = document.pageLabel(page);
  // A label that only repeats the number is left out: the second page of 8 gives "2 / 8" when
  // labelled "2", and "ii (2 / 8)" when labelled "ii".
  if (label.isEmpty() || label == QString::number(page + 1)) return numbers;
  // Both texts go in at one pass, so a "%2" within a label stays as it is.
  return QStringLiteral("%1 (%2)").arg(label, numbers);
}

void PageOverlay::ShowPage(int page) {
  QPdfDocument* document = view_.Document();
  if (document == nullptr || document->pageCount() <= 0) return;
  ShowLabel(PageText(*document, page, view_.Watchdog()));
}

void PageOverlay::ShowZoom(double zoom) {
  ShowLabel(QStringLiteral("%1 %").arg(qRound(zoom * 100)));
}

QString PageOverlay::Text() const {
  return label_->text();
}

// The field counts as visible only once the panel is, so GoToOpen is asked after show(); asked
// earlier, it would start the timer under a field just opened.
void PageOverlay::ShowLabel(const QString& text) {
  label_->setText(text);
  fade_->stop();
  opacity_->setOpacity(1.0);
  Place();
  show();
  raise();
  // A note shown is left its own time.
  if (!GoToOpen())
    hold_->start(std::max(kShownMs, note_->isVisible() ? hold_->remainingTime() : 0));
}

void PageOverlay::ShowNote(const QString& text) {
  note_->setText(text);
  note_->show();
  hold_->stop();
  ShowPage(view_.CurrentPage());
  // ShowPage shows nothing without a document that has pages, so a hidden panel is still hidden
  // here.
  if (!isVisible()) {
    // No document to tell the page of: the note alone.
    fade_->stop();
    opacity_->setOpacity(1.0);
    label_->clear();
    Place();
    show();
    raise();
  }
  // Replaces the shorter time ShowLabel has just set.
  if (!GoToOpen()) hold_->start(kNoteShownMs);
}

QString PageOverlay::Note() const {
  return note_->isVisible() ? note_->text() : QString();
}

void PageOverlay::Dismiss() {
  fade_->stop();
  hold_->stop();
  note_->hide();
  note_->clear();
  hide();
}

void PageOverlay::DocumentChanged() {
  Dismiss();
  // The labels are kept without regard to which document they came from, so the old ones would
  // answer for the new document.
  labels_.Forget();
}

void PageOverlay::OpenGoTo(const QString& typed) {
  QPdfDocument* document = view_.Document();
  if (document == nullptr || document->pageCount() <= 0) return;
  field_->setText(typed);
  // Shown before ShowPage, so that the panel is sized with the field in it.
  field_->show();
  hold_->stop();
  ShowPage(view_.CurrentPage());
  // Not as a shortcut's focus, which selects the field's text: the next digit typed would take
  // the place of the one that opened it.
  field_->setFocus(Qt::OtherFocusReason);
  // Leaves the caret after the text already there, so typing goes on from it.
  field_->deselect();
  field_->end(false);
}

bool PageOverlay::GoToOpen() const {
  return field_->isVisible();
}

void PageOverlay::CloseGoTo() {
  // Hidden before the focus moves: the focus-out this causes then finds GoToOpen false and does
  // not close it again.
  field_->hide();
  view_.setFocus(Qt::OtherFocusReason);
  hold_->start(kShownMs);
}

void PageOverlay::Fade() {
  if (GoToOpen()) return;
  fade_->start();
}

void PageOverlay::Place() {
  adjustSize();
  const QRect area = view_.ShownArea();
  // In an area 800 wide from 0, right() is 799, so a panel 100 wide goes to 799 - 100 - 10 = 689.
  // A panel too large for the area keeps to its left or top edge.
  move(std::max(area.left(), area.right() - width() - kInset),
       std::max(area.top(), area.bottom() - height() - kInset));
}

bool PageOverlay::eventFilter(QObject* watched, QEvent* event) {
  if (watched == field_ && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
    CloseGoTo();
    return true;
  }
  // Leaving the field closes it, except for a popup such as its own context menu, which would
  // otherwise lose the field it acts on. The event is still passed on, unlike Escape.
  if (watched == field_ && event->type() == QEvent::FocusOut && GoToOpen() &&
      static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason) {
    CloseGoTo();
  }
  return QFrame::eventFilter(watched, event);
}

}  // namespace zarqenta::desktop
