/*
 * Turns what happens in the PDF view into calls on the reader's tools. The constructor fills the
 * view's callbacks and binds shortcuts for the view's keys; the destructor takes the callbacks
 * back. Shortcuts and the mouse's side buttons meet in Carry, which refuses a forbidden action or
 * hands it to a tool or to the view itself. Jumps from links, the outline and the go-to field are
 * reported to Jumping, which records the place left, so that two stacks of places can serve Back
 * and Forward.
 */
#include "reader/reader_tools.h"

#include <QContextMenuEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QShortcut>

#include "base/document_control.h"
#include "base/reader_messages.h"
#include "document/pdf_view.h"
#include "reader/page_accessibility.h"
#include "reader/page_menu.h"

namespace zarqenta::desktop {

namespace {

// How much of a screen Space keeps in view: a few lines of the one before.
constexpr int kSpaceOverlap = 40;

}  // namespace

ReaderTools::ReaderTools(PdfView& view)
    : view_(view), viewAlive_(&view), selection_(view), links_(view) {
  // Without tracking, Qt sends mouse moves only while a button is held; with it onMouse gets the
  // others too.
  view_.viewport()->setMouseTracking(true);
  view_.SetFitBounds(kLeastZoomPercent / 100, kMostZoomPercent / 100);
  InstallPageAccessibility();
  view_.onPageChanged = [this](int page) {
    Overlay().ShowPage(page);
    PageAccessibility::PageChanged(view_);
  };
  view_.onContextMenu = [this](QContextMenuEvent* event) {
    if (view_.Document() == nullptr) return false;
    const std::unique_ptr<QMenu> menu = MakePageMenu(*this, &view_);
    menu->exec(event->globalPos());
    return true;
  };
  view_.onGeometryChanged = [this] { PlaceAll(); };
  // The zoom shown while it changes; not the zoom a document opens at.
  view_.onZoomChanged = [this](double zoom) {
    if (view_.isVisible() && view_.Document() != nullptr) Overlay().ShowZoom(zoom);
  };
  // Painted in this order, the selection lies over the find bar's marks.
  view_.onDecoratePage = [this](QPainter& painter, int page, const QRect& rect) {
    if (find_ != nullptr) find_->Decorate(painter, page, rect);
    selection_.Decorate(painter, page, rect);
  };
  // The first taker ends the chain: a pan, a side button, a link, then the text selection. A side
  // button found in the key table counts as taken even when Carry refuses its action.
  view_.onMouse = [this](QMouseEvent* event) {
    if (Pan(event)) return true;
    // The mouse's side buttons, as their rows of the key table.
    if (event->type() == QEvent::MouseButtonPress &&
        (event->button() == Qt::BackButton || event->button() == Qt::ForwardButton)) {
      const ReaderKey* key =
          FindReaderKey(event->button() == Qt::BackButton ? "MouseBack" : "MouseForward");
      if (key != nullptr) Carry(key->action, QString::fromStdString(KeyText(*key)));
      return key != nullptr;
    }
    // A link takes its click before the text under it.
    if (links_.Mouse(event)) return true;
    return selection_.Mouse(event);
  };
  links_.onJump = [this] { Jumping(); };
  BindKeys();
}

// The callbacks hold `this`, so they must be cleared when the view lives on. If the view went
// first, viewAlive_ is null and view_ must not be touched.
ReaderTools::~ReaderTools() {
  if (!viewAlive_) return;
  view_.onPageChanged = nullptr;
  view_.onGeometryChanged = nullptr;
  view_.onZoomChanged = nullptr;
  view_.onDecoratePage = nullptr;
  view_.onMouse = nullptr;
  view_.onContextMenu = nullptr;
}

// The distance is measured in the viewport's pixels and divided by the scale: with the page's top
// at -300, the shown area's top at 0 and a scale of 1.5, y is 200. x is left at 0.
PagePoint ReaderTools::Here() const {
  // The place at the top of the shown area, on the page the reader is on.
  const int page = view_.CurrentPage();
  const QRectF rect = view_.ViewportRect(page, QRectF(0, 0, 0, 0));
  // Moved from the view's coordinates to the viewport's, the ones `rect` is in.
  const QRect shown = view_.ShownArea().translated(-view_.viewport()->pos());
  return PagePoint{page, QPointF(0, (shown.top() - rect.top()) / view_.Scale())};
}

// Must run before the view moves, since Here() reads where it stands now. A new jump drops the
// places ahead: after A to B and Back to A, a jump to C forgets B.
void ReaderTools::Jumping() {
  back_.push_back(Here());
  forward_.clear();
}

// Back passes (back_, forward_) and Forward the reverse. At B with A on back_, Back puts B on
// forward_ and goes to A. With `from` empty nothing changes, so the other stack gains no false
// place.
void ReaderTools::Step(std::vector<PagePoint>& from, std::vector<PagePoint>& to) {
  if (from.empty()) return;
  to.push_back(Here());
  // A copy, because pop_back destroys the element.
  const PagePoint place = from.back();
  from.pop_back();
  view_.GoToPlace(place.page, place.point);
}

// The stacked places name pages of the document before, so both stacks are emptied. Tools not made
// yet stay unmade.
void ReaderTools::DocumentChanged() {
  back_.clear();
  forward_.clear();
  links_.Reset();
  selection_.Clear();
  if (find_ != nullptr) find_->Reset();
  if (outline_ != nullptr) outline_->Reset();
  if (help_ != nullptr) help_->Close();
  if (overlay_ != nullptr) overlay_->DocumentChanged();
  PageAccessibility::DocumentChanged(view_);
}

// PlaceAll passes over an overlay that does not exist yet, so a new one is placed here rather than
// at the next geometry change.
PageOverlay& ReaderTools::Overlay() {
  if (overlay_ == nullptr) {
    overlay_ = new PageOverlay(view_);
    overlay_->onJump = [this] { Jumping(); };
    overlay_->Place();
  }
  return *overlay_;
}

FindBar& ReaderTools::Find() {
  if (find_ == nullptr) {
    find_ = new FindBar(view_);
    find_->Place();
  }
  return *find_;
}

OutlinePanel& ReaderTools::Outline() {
  if (outline_ == nullptr) {
    outline_ = new OutlinePanel(view_);
    outline_->onJump = [this] { Jumping(); };
    outline_->Place();
  }
  return *outline_;
}

HelpOverlay& ReaderTools::Help() {
  if (help_ == nullptr) help_ = new HelpOverlay(view_);
  return *help_;
}

void ReaderTools::PlaceAll() {
  if (overlay_ != nullptr) overlay_->Place();
  if (help_ != nullptr && help_->IsOpen()) help_->Place();
  if (find_ != nullptr) find_->Place();
  if (outline_ != nullptr) outline_->Place();
}

// panFrom_ is set from the middle button's press to its release; a move or release outside that is
// left to the next taker in onMouse.
bool ReaderTools::Pan(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  switch (event->type()) {
    case QEvent::MouseButtonPress:
      if (event->button() != Qt::MiddleButton) return false;
      panFrom_ = at;
      view_.viewport()->setCursor(Qt::ClosedHandCursor);
      return true;
    case QEvent::MouseMove:
      // The held buttons are checked as well, so a move after a release that never arrived scrolls
      // nothing.
      if (!panFrom_ || !(event->buttons() & Qt::MiddleButton)) return false;
      // From (100, 200) to (100, 180) this scrolls by (0, 20), so the pages follow the pointer.
      // The next move is measured from the new point, or this distance would count twice.
      view_.ScrollBy(panFrom_->x() - at.x(), panFrom_->y() - at.y());
      panFrom_ = at;
      return true;
    case QEvent::MouseButtonRelease:
      if (event->button() != Qt::MiddleButton || !panFrom_) return false;
      panFrom_.reset();
      view_.viewport()->unsetCursor();
      return true;
    default:
      return false;
  }
}

void ReaderTools::SetForbidden(const ForbiddenByPublisher& forbidden) {
  forbidden_ = forbidden;
  // A drag selects nothing where copying is forbidden: no selection goes anywhere.
  selection_.SetAllowed(ForbiddingSwitch(ReaderAction::CopyText, forbidden_) ==
                        PublisherSwitch::None);
}

void ReaderTools::BindKeys() {
  for (const ReaderKey& key : ReaderKeys()) {
    if (ActionInfo(key.action).place != ActionPlace::View) continue;
    // The mouse's buttons are no keys: onMouse takes them.
    if (key.key.starts_with("Mouse")) continue;
    const QString text = QString::fromStdString(KeyText(key));
    auto* shortcut = new QShortcut(QKeySequence(text, QKeySequence::PortableText), &view_);
    // Anywhere in the window; a field being typed in keeps the keys it takes.
    shortcut->setContext(Qt::WindowShortcut);
    // The action and the text are captured by value, since the shortcut fires long after the loop
    // has ended.
    QObject::connect(shortcut, &QShortcut::activated, &view_,
                     [this, action = key.action, text] { Carry(action, text); });
  }
}

// forbidden_ is read at each call, so a change of the switches holds from the next key on without
// binding the keys again.
void ReaderTools::Carry(ReaderAction action, const QString& key) {
  const PublisherSwitch forbidding = ForbiddingSwitch(action, forbidden_);
  if (forbidding != PublisherSwitch::None) {
    Overlay().ShowNote(QString::fromStdString(RefusedActionMessage(forbidding)));
    return;
  }
  // Half the height wins below 80 pixels: a viewport 800 high scrolls by 760, one 60 high by 30
  // rather than 20.
  const int screen =
      std::max(view_.viewport()->height() - kSpaceOverlap, view_.viewport()->height() / 2);
  const int step = view_.verticalScrollBar()->singleStep();
  switch (action) {
    case ReaderAction::GoToPage:
      // A digit is the page number's first.
      Overlay().OpenGoTo(key.size() == 1 && key[0].isDigit() ? key : QString());
      break;
    case ReaderAction::Find:
      Find().Open();
      break;
    case ReaderAction::FindNext:
    case ReaderAction::FindPrevious:
      Find().Step(action == ReaderAction::FindNext);
      break;
    case ReaderAction::CopyText:
      selection_.Copy();
      break;
    case ReaderAction::SelectAll:
      selection_.SelectAll(view_.CurrentPage());
      break;
    case ReaderAction::Outline:
      Outline().Toggle();
      break;
    case ReaderAction::ScreenDown:
    case ReaderAction::ScreenUp:
      view_.ScrollBy(0, action == ReaderAction::ScreenDown ? screen : -screen);
      break;
    case ReaderAction::StepDown:
    case ReaderAction::StepUp:
      view_.ScrollBy(0, action == ReaderAction::StepDown ? step : -step);
      break;
    case ReaderAction::StepRight:
    case ReaderAction::StepLeft:
      view_.ScrollBy(action == ReaderAction::StepRight ? step : -step, 0);
      break;
    case ReaderAction::Back:
      Step(back_, forward_);
      break;
    case ReaderAction::Forward:
      Step(forward_, back_);
      break;
    case ReaderAction::Help:
      Help().Toggle();
      break;
    case ReaderAction::FitWidth:
      view_.SetFit(PdfView::Fit::Width);
      break;
    case ReaderAction::FitPage:
      view_.SetFit(PdfView::Fit::Page);
      break;
    default:
      // Not the view's (reader_keys.h): carried out by the window or its buttons.
      break;
  }
}

}  // namespace zarqenta::desktop
