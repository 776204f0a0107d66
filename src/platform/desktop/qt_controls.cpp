/*
 * Puts a window's controls on Qt widgets and answers for them by property name, method name or
 * dispatch identifier. The base class handles place, size, visibility and Move; derived classes
 * build their widget, hand it to the base and add or refuse members. A line keeps its two ends and
 * works out its widget's box from them. The PDF control ties a document, its view and a shared
 * lock on the file together, and their order matters when loading and when going away. The browser
 * makes its web view at the first navigation.
 */
#include "qt_controls.h"

#include <QApplication>
#include <QFile>
#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfPageNavigator>
#include <QPushButton>
#include <QResizeEvent>
#include <QUrl>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "base/component_contract.h"
#include "pdf_view.h"
#include "web_module.h"

namespace zarqenta::desktop {

// ---------------------------------------------------------------------------------------------
// Any control

QtControl::QtControl(const ControlDesign& design, QWidget* widget)
    : design_(design), widget_(widget) {
  widget_->setObjectName(QString::fromStdString(design_.name));
}

QtControl::~QtControl() = default;

void QtControl::PlaceAtDesign() {
  widget_->setGeometry(PixelsFromTwips(design_.left), PixelsFromTwips(design_.top),
                       std::max(0, PixelsFromTwips(design_.width)),
                       std::max(0, PixelsFromTwips(design_.height)));
}

// Tries the names one by one and reads the widget's present state, not the design's. A control
// whose Caption() gives nothing has no such property, which is a failure and not an empty text.
Value QtControl::Get(std::string_view property) {
  if (SameName(property, "Left")) return TwipsFromPixels(widget_->x());
  if (SameName(property, "Top")) return TwipsFromPixels(widget_->y());
  if (SameName(property, "Width")) return TwipsFromPixels(widget_->width());
  if (SameName(property, "Height")) return TwipsFromPixels(widget_->height());
  if (SameName(property, "Name")) return Value::Text(design_.name);
  if (SameName(property, "Visible")) return Value::Boolean(!widget_->isHidden());
  if (SameName(property, "Index")) {
    // Only elements of a control array have an index.
    if (design_.index < 0) FailNoSuchMember();
    return Value::Int16(static_cast<std::int16_t>(design_.index));
  }
  if (SameName(property, "Caption")) {
    std::optional<std::string> caption = Caption();
    if (!caption) FailNoSuchMember();
    return Value::Text(*caption);
  }
  FailNoSuchMember();
}

// Each geometry property changes one number and passes the widget's present value for its partner,
// so writing Left keeps Top and writing Width keeps Height.
void QtControl::Set(std::string_view property, const Value& value) {
  if (SameName(property, "Left")) {
    widget_->move(PlaceFromValue(value), widget_->y());
  } else if (SameName(property, "Top")) {
    widget_->move(widget_->x(), PlaceFromValue(value));
  } else if (SameName(property, "Width")) {
    widget_->resize(SizeFromValue(value), widget_->height());
  } else if (SameName(property, "Height")) {
    widget_->resize(widget_->width(), SizeFromValue(value));
  } else if (SameName(property, "Visible")) {
    widget_->setVisible(value.ToBoolean());
  } else if (SameName(property, "Caption")) {
    SetCaption(value.ToText());
  } else if (SameName(property, "Name") || SameName(property, "Index")) {
    // Outside a control array Index does not exist at all, so writing it fails as an unknown
    // member there and as a read-only one on an array's element.
    if (SameName(property, "Index") && design_.index < 0) FailNoSuchMember();
    FailReadOnly();
  } else {
    FailNoSuchMember();
  }
}

Value QtControl::Call(std::string_view method, std::span<const Value> args) {
  if (!SameName(method, "Move")) FailNoSuchMember();
  Move(args);
  return Value();
}

void QtControl::Move(std::span<const Value> args) {
  if (args.size() < 2 || args.size() > 4) FailArgumentCount();
  // Every argument is checked before anything moves.
  int left = PlaceFromValue(args[0]);
  int top = PlaceFromValue(args[1]);
  // Width and height are optional and default to the present ones; a height can only be given
  // after a width.
  int width = args.size() > 2 ? SizeFromValue(args[2]) : widget_->width();
  int height = args.size() > 3 ? SizeFromValue(args[3]) : widget_->height();
  widget_->setGeometry(left, top, width, height);
}

Value QtControl::Invoke(std::int32_t, std::span<const Value>) {
  FailNoSuchMember();
}

// ---------------------------------------------------------------------------------------------
// Picture box and command button

PictureBox::PictureBox(const ControlDesign& design, QWidget* parent)
    : QtControl(design, new QWidget(parent)) {}

namespace {

// A push button whose caption is set smaller, down to a floor, when it does not fit at the
// normal size: the designs size their buttons for a small dialog font.
class FittingButton : public QPushButton {
 public:
  explicit FittingButton(QWidget* parent) : QPushButton(parent) {}

  void SetCaption(const QString& caption) {
    setText(caption);
    Fit();
  }

 protected:
  // The fit depends on the button's width, so it is worked out again whenever that may have
  // changed.
  void resizeEvent(QResizeEvent* event) override {
    QPushButton::resizeEvent(event);
    Fit();
  }

 private:
  static constexpr qreal kFloorPoints = 6;
  static constexpr int kPadding = 12;  // pixels beside the caption, left and right together

  void Fit() {
    // Starts from the application's font and not from the button's present one, so that a caption
    // made small earlier grows back when the button widens or its text gets shorter.
    QFont font = QApplication::font(this);
    qreal points = font.pointSizeF();
    // A font whose size is set in pixels reports a point size of -1; it is used as it is.
    if (points > 0) {
      QString shown = text();
      // The ampersand marks the shortcut letter and is not drawn as such, so it must not count
      // towards the width.
      shown.remove(QLatin1Char('&'));
      // Goes down in half points until the caption fits or the floor is reached: from 9 points
      // that is at most six steps, to 6. A caption still too wide then stays at that size.
      while (points > kFloorPoints &&
             QFontMetrics(font).horizontalAdvance(shown) + kPadding > width()) {
        points -= 0.5;
        font.setPointSizeF(points);
      }
    }
    setFont(font);
  }
};

}  // namespace

CommandButton::CommandButton(const ControlDesign& design, QWidget* parent,
                             std::function<void()> onClick)
    : QtControl(design, new FittingButton(parent)) {
  button_ = static_cast<QPushButton*>(Widget());
  static_cast<FittingButton*>(button_)->SetCaption(QString::fromStdString(design.caption));
  // In a dialog, an auto-default button becomes the default one when it gets the focus, and Return
  // would then press it.
  button_->setAutoDefault(false);
  // The button is also the connection's context, so the handler, which owns its copy of the
  // callback, goes when the button does.
  QObject::connect(button_, &QPushButton::clicked, button_,
                   [onClick = std::move(onClick)] { onClick(); });
}

std::optional<std::string> CommandButton::Caption() const {
  return button_->text().toStdString();
}

void CommandButton::SetCaption(const std::string& caption) {
  static_cast<FittingButton*>(button_)->SetCaption(QString::fromStdString(caption));
}

// ---------------------------------------------------------------------------------------------
// Line

namespace {

// Paints a line between two points given relative to the widget.
class LineWidget : public QWidget {
 public:
  explicit LineWidget(QWidget* parent) : QWidget(parent) {
    // The widget covers the whole box around the line, so without this a slanting line would take
    // the clicks meant for what lies under that box.
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  void SetPoints(QPoint from, QPoint to) {
    from_ = from;
    to_ = to;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawLine(from_, to_);
  }

 private:
  QPoint from_, to_;
};

}  // namespace

LineControl::LineControl(const ControlDesign& design, QWidget* parent)
    : QtControl(design, new LineWidget(parent)) {}

// A line's design holds its second end in the width and height fields: they are a place in the
// container and not a size, so the base class's placing would be wrong here.
void LineControl::PlaceAtDesign() {
  x1_ = PixelsFromTwips(Design().left);
  y1_ = PixelsFromTwips(Design().top);
  x2_ = PixelsFromTwips(Design().width);
  y2_ = PixelsFromTwips(Design().height);
  Apply();
}

// Rebuilds the widget's box from the two ends and gives the ends again relative to its corner.
// Ends at 10, 20 and 50, 20 make a box 41 pixels wide and 1 high, as both end pixels belong to it,
// with the line drawn from 0, 0 to 40, 0.
void LineControl::Apply() {
  QRect box = QRect(QPoint(x1_, y1_), QPoint(x2_, y2_)).normalized();
  Widget()->setGeometry(box);
  static_cast<LineWidget*>(Widget())->SetPoints(QPoint(x1_, y1_) - box.topLeft(),
                                                QPoint(x2_, y2_) - box.topLeft());
}

Value LineControl::Get(std::string_view property) {
  if (SameName(property, "X1")) return TwipsFromPixels(x1_);
  if (SameName(property, "Y1")) return TwipsFromPixels(y1_);
  if (SameName(property, "X2")) return TwipsFromPixels(x2_);
  if (SameName(property, "Y2")) return TwipsFromPixels(y2_);
  // Refused here because the base class would otherwise answer with the box's geometry, which is
  // only derived from the ends.
  if (SameName(property, "Left") || SameName(property, "Top") || SameName(property, "Width") ||
      SameName(property, "Height")) {
    FailNoSuchMember();
  }
  return QtControl::Get(property);
}

void LineControl::Set(std::string_view property, const Value& value) {
  // Picks the stored coordinate the name stands for; null means that the property is not one of
  // the ends.
  int* end = SameName(property, "X1")   ? &x1_
             : SameName(property, "Y1") ? &y1_
             : SameName(property, "X2") ? &x2_
             : SameName(property, "Y2") ? &y2_
                                        : nullptr;
  if (end != nullptr) {
    *end = PlaceFromValue(value);
    // One changed coordinate can move and resize the box, so it is worked out again from all four.
    Apply();
    return;
  }
  if (SameName(property, "Left") || SameName(property, "Top") || SameName(property, "Width") ||
      SameName(property, "Height")) {
    FailNoSuchMember();
  }
  QtControl::Set(property, value);
}

// Fails for Move too, which the base class would carry out on the box and so leave the stored ends
// behind.
Value LineControl::Call(std::string_view, std::span<const Value>) {
  FailNoSuchMember();
}

// ---------------------------------------------------------------------------------------------
// PDF control

namespace {

constexpr float kMinZoomPercent = 10;
constexpr float kMaxZoomPercent = 800;

void ExpectArguments(std::span<const Value> args, std::size_t count) {
  if (args.size() != count) FailArgumentCount();
}

// Turns the engine's load error into the failure number a caller gets. A wrong password and an
// unsupported protection both count as permission denied, and errors not listed count as an
// invalid format.
int FailureNumberFor(QPdfDocument::Error error) {
  switch (error) {
    case QPdfDocument::Error::FileNotFound:
      return err::kFileNotFound;
    case QPdfDocument::Error::IncorrectPassword:
    case QPdfDocument::Error::UnsupportedSecurityScheme:
      return err::kPermissionDenied;
    case QPdfDocument::Error::Unknown:
      return err::kPathFileAccess;
    default:
      return err::kInvalidFormat;
  }
}

}  // namespace

PdfControl::PdfControl(const ControlDesign& design, QWidget* parent, FirstPaintReport& report)
    : QtControl(design, new PdfView(parent)) {
  view_ = static_cast<PdfView*>(Widget());
  // The control owns the document and the view only points to it, which is why the destructor has
  // to part them first.
  document_ = std::make_unique<QPdfDocument>();
  view_->setPageMode(QPdfView::PageMode::MultiPage);
  view_->setZoomMode(QPdfView::ZoomMode::Custom);
  view_->setZoomFactor(1.0);
  view_->setDocument(document_.get());
  report.Watch(*view_);
}

// The view may already be gone, deleted along with its parent widget, so Widget() is asked before
// view_ is used.
PdfControl::~PdfControl() {
  // The view lets go of the document, the document of the file, and only then the lock.
  if (Widget() != nullptr) view_->setDocument(nullptr);
  document_.reset();
  lock_.reset();
}

// Turns a percentage into a factor held between 0.1 and 8: 250 gives 2.5, 5 gives 0.1 and 1000
// gives 8. Not-a-number is sorted out first, since clamp's comparisons are all false for it and
// would let it through.
std::optional<double> PdfControl::ShownZoom(float percent) {
  if (std::isnan(percent)) return std::nullopt;
  return std::clamp(percent, kMinZoomPercent, kMaxZoomPercent) / 100.0;
}

// Gives the 0-based page a step away, held inside the document: in five pages, a step of 1 from
// page 4 stays on 4. Without pages it gives -1, which GoTo ignores. The sum is made in a wider
// type so that it cannot overflow an int.
int PdfControl::ClampedPage(int current, int step, int count) {
  if (count <= 0) return -1;
  long long page = static_cast<long long>(current) + step;
  return static_cast<int>(std::clamp<long long>(page, 0, count - 1));
}

Value PdfControl::Invoke(std::int32_t id, std::span<const Value> args) {
  switch (id) {
    case dispid::kLoadFile:
      ExpectArguments(args, 1);
      LoadFile(args[0].ToText());
      // The result is true whenever there is one: a load that fails throws from LoadFile.
      return Value::Boolean(true);
    case dispid::kSetShowToolbar:
      // The view has no toolbar of its own; the argument must still be a truth value.
      ExpectArguments(args, 1);
      (void)args[0].ToBoolean();
      return Value();
    case dispid::kGotoFirstPage:
      ExpectArguments(args, 0);
      GoTo(ClampedPage(0, 0, document_->pageCount()));
      return Value();
    case dispid::kGotoNextPage:
    case dispid::kGotoPreviousPage:
      ExpectArguments(args, 0);
      GoTo(ClampedPage(view_->pageNavigator()->currentPage(), id == dispid::kGotoNextPage ? 1 : -1,
                       document_->pageCount()));
      return Value();
    case dispid::kSetZoom: {
      ExpectArguments(args, 1);
      // A zoom that is not a number leaves the view as it is, and the call still succeeds.
      if (std::optional<double> zoom = ShownZoom(args[0].ToSingle())) view_->setZoomFactor(*zoom);
      return Value();
    }
    default:
      FailNoSuchMember();
  }
}

// The old document and its lock are given up before the new path is tried, so a failed load leaves
// the control with no document and not with the one before.
void PdfControl::LoadFile(const std::string& path) {
  document_->close();
  lock_.reset();
  // Held while the file is shown: whoever wants to write it meanwhile is refused.
  std::optional<posix::FileLock> lock =
      posix::FileLock::TryAcquire(path, posix::FileLock::Kind::Shared, false);
  if (!lock) throw Failure(err::kPermissionDenied);
  // The path comes as bytes in the file system's encoding, and decodeName makes of them the name
  // Qt expects.
  QPdfDocument::Error error = document_->load(QFile::decodeName(QByteArray::fromStdString(path)));
  if (error != QPdfDocument::Error::None) {
    document_->close();
    throw Failure(FailureNumberFor(error));
  }
  if (document_->status() != QPdfDocument::Status::Ready) {
    document_->close();
    throw Failure(err::kInvalidFormat);
  }
  // The lock becomes the control's only once the document is ready; a throw above leaves lock_
  // empty.
  lock_ = std::move(lock);
}

void PdfControl::GoTo(int page) {
  if (page < 0) return;
  // The empty point is the page's top left corner, and passing the present zoom keeps the jump
  // from changing it.
  view_->pageNavigator()->jump(page, QPointF(), view_->zoomFactor());
}

// ---------------------------------------------------------------------------------------------
// Web browser

namespace {

// The browser's place: holds the web view, once there is one, over its whole area.
class BrowserPlace : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  // Only direct children are resized; what the web view holds inside it is its own to lay out.
  void resizeEvent(QResizeEvent* event) override {
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      child->setGeometry(QRect(QPoint(0, 0), event->size()));
    }
  }
};

}  // namespace

WebBrowser::WebBrowser(const ControlDesign& design, QWidget* parent, WebModule& web)
    : QtControl(design, new BrowserPlace(parent)), web_(web) {}

Value WebBrowser::Invoke(std::int32_t id, std::span<const Value> args) {
  if (id != dispid::kNavigate2) FailNoSuchMember();
  // Navigate2(URL, Flags, TargetFrameName, PostData, Headers): only the address is used.
  if (args.empty() || args.size() > 5) FailArgumentCount();
  QString address = QString::fromStdString(args[0].ToText());
  // The address goes to the browser as it is; one it cannot load is the browser's affair.
  const QUrl url(address);
  if (view_ == nullptr) {
    view_ = web_.NewView(Widget());
    // The place may have got its size long before this child existed, so the first geometry is set
    // here and later ones come from resizeEvent.
    view_->setGeometry(Widget()->rect());
    view_->show();
  }
  // The address is set through Qt's property system by name, so this code needs no knowledge of
  // the view's class beyond that of a widget.
  view_->setProperty("url", url);
  return Value();
}

}  // namespace zarqenta::desktop
