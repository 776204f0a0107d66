/*
 * Simulates a desktop in memory: windows and controls hold geometry, texts and flags, and the host
 * runs the events of the forms against them. Show makes a window, attaches it to its form, runs
 * Load and then shows it for the first time, which raises a Resize. Clicks, keys, closing and
 * resizing pass through Raise, which turns an escaping failure into a report and the end of the
 * run. Calls are kept in lists and noted in one shared log, so that a test can check what was
 * asked and in which order. Failures a test sets beforehand are thrown before the call changes a
 * value.
 */
#include "sim/sim_host.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <ostream>
#include <stdexcept>
#include <utility>

#include "base/component_contract.h"
#include "base/web_address.h"
#include "support/test_helpers.h"

namespace zarqenta::sim {

namespace {

using testing_support::Lower;

// Twips as a number: a text that is not a number fails with 13 (Value::ToNumber).
double Twips(const Value& value) {
  const double v = value.ToNumber();
  // NaN is tested first because a comparison with it is false, so it would slip through the range
  // check below. An infinity fails there as an overflow.
  if (std::isnan(v)) throw Failure(err::kInvalidProperty);
  if (std::fabs(v) > 2147483647.0) throw Failure(err::kOverflow);
  return v;
}

// Whole pixels of a twips value, the nearest, halves away from zero.
std::int64_t Pixels(double twips) {
  return static_cast<std::int64_t>(std::round(twips / kTwipsPerPixel));
}

// A Single holds whole numbers exactly up to 16777216, which in twips is more than a million
// pixels, so pixel positions on a screen come back unchanged.
Value TwipsValue(double twips) {
  return Value::Single(static_cast<float>(twips));
}

Value TwipsOfPixels(std::int64_t pixels) {
  return Value::Single(static_cast<float>(pixels * kTwipsPerPixel));
}

// Names are lowercased here and when the failure is stored, so they match in any letter case. A
// property without an entry passes.
void CheckKnob(const std::map<std::string, int>& knobs, std::string_view property) {
  auto it = knobs.find(Lower(property));
  if (it != knobs.end()) throw Failure(it->second);
}

}  // namespace

// The type stands before the value so that a failed comparison of, say, Int16 1 with Int32 1 shows
// where the two differ.
std::string Describe(const Value& value) {
  switch (value.Type()) {
    case ValueType::Empty:
      return "Empty";
    case ValueType::Int16:
      return "Int16 " + value.ToText();
    case ValueType::Int32:
      return "Int32 " + value.ToText();
    case ValueType::Single:
      return "Single " + value.ToText();
    case ValueType::Double:
      return "Double " + value.ToText();
    case ValueType::Date:
      return "Date " + value.ToText();
    case ValueType::Text:
      return "Text \"" + value.AsText() + "\"";
    case ValueType::Boolean:
      return "Boolean " + value.ToText();
  }
  return "?";
}

// GoogleTest finds the PrintTo overloads through the type of the printed value, so they stand
// outside the unnamed namespace, where the test files can reach them.
void PrintTo(const Invocation& call, std::ostream* out) {
  *out << call.dispid << "(";
  for (std::size_t i = 0; i < call.args.size(); ++i) {
    *out << (i == 0 ? "" : ", ") << Describe(call.args[i]);
  }
  *out << ")";
}

namespace {

// These names also go into the log, as in "Name.Load", so changing one changes the entries that
// Position looks up.
const char* MemberName(DocumentMember member) {
  switch (member) {
    case DocumentMember::Load:
      return "Load";
    case DocumentMember::SetDocumentPassword:
      return "SetDocumentPassword";
    case DocumentMember::GoToFirstPage:
      return "GoToFirstPage";
    case DocumentMember::GoToLastPage:
      return "GoToLastPage";
    case DocumentMember::GoToNextPage:
      return "GoToNextPage";
    case DocumentMember::GoToPreviousPage:
      return "GoToPreviousPage";
    case DocumentMember::GoToPage:
      return "GoToPage";
    case DocumentMember::CurrentPage:
      return "CurrentPage";
    case DocumentMember::SetZoom:
      return "SetZoom";
    case DocumentMember::AllowCopy:
      return "AllowCopy";
    case DocumentMember::PrintWithDialog:
      return "PrintWithDialog";
  }
  return "?";
}

}  // namespace

// The form of the output follows the type the argument holds, not the member: an integer 3 prints
// as (3), a float 150 as (150 %). A call recorded without an argument prints empty parentheses.
void PrintTo(const DocumentCall& call, std::ostream* out) {
  *out << MemberName(call.member) << "(";
  if (const auto* source = std::get_if<DocumentSource>(&call.argument)) {
    if (const auto* file = std::get_if<DocumentFile>(source)) {
      *out << "file \"" << file->path << "\"";
    } else {
      const auto& region = std::get<DocumentRegion>(*source);
      *out << "region " << region.position << ", " << region.size;
    }
  } else if (const auto* page = std::get_if<std::int32_t>(&call.argument)) {
    *out << *page;
  } else if (const auto* percent = std::get_if<float>(&call.argument)) {
    *out << *percent << " %";
  } else if (const auto* allowed = std::get_if<bool>(&call.argument)) {
    *out << (*allowed ? "true" : "false");
  }
  *out << ")";
}

void PrintTo(const MessageRecord& message, std::ostream* out) {
  *out << "{\"" << message.text << "\", " << message.style << ", \"" << message.title << "\"}";
}

void PrintTo(const PromptRecord& prompt, std::ostream* out) {
  *out << "{\"" << prompt.prompt << "\", \"" << prompt.title << "\", "
       << (prompt.echo == Echo::Masked ? "masked" : "not masked") << "}";
}

void PrintTo(const ShellRecord& open, std::ostream* out) {
  *out << "{" << open.owner << ", \"" << open.verb << "\", \"" << open.address << "\", "
       << (open.opened ? "opened" : "not opened") << "}";
}

void PrintTo(const Report& report, std::ostream* out) {
  *out << "{" << report.number << ", \"" << report.description << "\"}";
}

// ---------------------------------------------------------------------------------------------
// SimControl

SimControl::SimControl(SimWindow& window, ControlDesign design)
    : window_(window), design_(std::move(design)), caption_(design_.caption) {
  // The design's numbers pass through the same rounding as later writes, so a control starts where
  // writing those values would put it. Applied is used for the last two as well, because for a
  // Line they are an end point and may be negative.
  left_ = Applied(Value::Int32(design_.left));
  top_ = Applied(Value::Int32(design_.top));
  width_ = Applied(Value::Int32(design_.width));
  height_ = Applied(Value::Int32(design_.height));
}

// With 15 twips to a pixel, 100 twips are 6.67 pixels, rounded to 7 and kept as 105 twips. Without
// snapping the value is narrowed to the precision of a float, so that reading it back as a Single
// loses nothing more.
double SimControl::Applied(const Value& value) const {
  const double v = Twips(value);
  if (!snapToPixels) return static_cast<float>(v);
  return static_cast<double>(Pixels(v) * kTwipsPerPixel);
}

double SimControl::AppliedSize(const Value& value) const {
  const double v = Twips(value);
  // The sign is checked before rounding: -1 twip would round to zero pixels and pass as a valid
  // size.
  if (v < 0) throw Failure(err::kInvalidProperty);
  return Applied(value);
}

Value SimControl::Get(std::string_view property) {
  // Counted before the checks, so a read that fails counts too.
  ++reads;
  CheckKnob(failGet_, property);
  // Added properties are looked up before the built-in ones, so one added under the name of a
  // built-in property hides it, both here and in Set.
  if (auto it = extra_.find(Lower(property)); it != extra_.end()) return it->second;
  switch (ControlProperty(design_, property)) {
    case Property::Name:
      return Value::Text(design_.name);
    case Property::Index:
      return Value::Int16(static_cast<std::int16_t>(design_.index));
    case Property::Visible:
      return Value::Boolean(visible_);
    case Property::Enabled:
      return Value::Boolean(enabled_);
    case Property::Left:
    case Property::X1:
      return TwipsValue(left_);
    case Property::Top:
    case Property::Y1:
      return TwipsValue(top_);
    // For a Line, left_ and top_ hold the first end point and width_ and height_ the second. These
    // are positions, not distances, so X2 does not change when X1 is written.
    case Property::Width:
    case Property::X2:
      return TwipsValue(width_);
    case Property::Height:
    case Property::Y2:
      return TwipsValue(height_);
    case Property::Caption:
      return Value::Text(caption_);
    default:
      throw Failure(err::kNoSuchMember);
  }
}

void SimControl::Set(std::string_view property, const Value& value) {
  // A write is recorded only after its value has been taken. One that fails, whether set up by a
  // test or refused for its value, leaves no entry in writes and the old value in place.
  CheckKnob(failSet_, property);
  if (auto it = extra_.find(Lower(property)); it != extra_.end()) {
    it->second = value;
    writes.push_back({std::string(property), {value}});
    return;
  }
  const Property p = ControlProperty(design_, property);
  CheckWritable(p);
  switch (p) {
    case Property::Visible:
      visible_ = value.ToBoolean();
      break;
    case Property::Enabled:
      enabled_ = value.ToBoolean();
      break;
    case Property::Left:
    case Property::X1:
      left_ = Applied(value);
      break;
    case Property::Top:
    case Property::Y1:
      top_ = Applied(value);
      break;
    // An end point may lie at a negative position, so it does not get the sign check that Width
    // and Height get.
    case Property::X2:
      width_ = Applied(value);
      break;
    case Property::Y2:
      height_ = Applied(value);
      break;
    case Property::Width:
      width_ = AppliedSize(value);
      break;
    case Property::Height:
      height_ = AppliedSize(value);
      break;
    case Property::Caption:
      caption_ = value.ToText();
      break;
    default:
      throw Failure(err::kNoSuchMember);
  }
  writes.push_back({std::string(property), {value}});
}

Value SimControl::Call(std::string_view method, std::span<const Value> args) {
  // Methods of the control's kind are turned into their dispid and handled by Invoke, so calls by
  // name and by number share the same checks, records and answers.
  if (HasMethod(design_.kind, method)) {
    return Invoke(MethodByName(design_.kind, method).dispid, args);
  }
  if (!SameMemberName(method, kMoveMethod) || IsLine()) throw Failure(err::kNoSuchMember);
  CheckMoveArguments(args.size());
  // Refusals are kept by argument count, so a test can make the Move with four arguments fail
  // while those with three and two still work.
  if (auto it = refuseMove_.find(args.size()); it != refuseMove_.end()) {
    throw Failure(it->second);
  }
  // Every value is checked before anything moves.
  const double left = Applied(args[0]);
  const double top = Applied(args[1]);
  // A size left out keeps its present value: Move with two arguments changes just the place, with
  // three the place and the width.
  const double width = args.size() > 2 ? AppliedSize(args[2]) : width_;
  const double height = args.size() > 3 ? AppliedSize(args[3]) : height_;
  left_ = left;
  top_ = top;
  width_ = width;
  height_ = height;
  writes.push_back({std::string(method), std::vector<Value>(args.begin(), args.end())});
  return {};
}

// The order matters: wrong arguments and set failures throw before anything is recorded, and the
// hook runs before the answer is looked up, so it can still change the answer of this very call. A
// dispid without an answer returns a default value.
Value SimControl::Invoke(std::int32_t dispid, std::span<const Value> args) {
  CheckArguments(MethodById(design_.kind, dispid), args.size());
  if (auto it = failInvoke_.find(dispid); it != failInvoke_.end()) throw Failure(it->second);
  invocations.push_back({dispid, std::vector<Value>(args.begin(), args.end())});
  window_.Platform().Note("invoke " + design_.name + " " + std::to_string(dispid));
  if (window_.Platform().onInvoke) window_.Platform().onInvoke(*this, invocations.back());
  if (auto it = answers.find(dispid); it != answers.end()) return it->second;
  return {};
}

void SimControl::FailGet(std::string_view property, int number) {
  failGet_[Lower(property)] = number;
}
void SimControl::FailSet(std::string_view property, int number) {
  failSet_[Lower(property)] = number;
}
void SimControl::RefuseMove(std::size_t argumentCount, int number) {
  refuseMove_[argumentCount] = number;
}
void SimControl::FailInvoke(std::int32_t dispid, int number) {
  // Zero lifts a failure set earlier, so that a test can let a later call succeed.
  if (number == 0) {
    failInvoke_.erase(dispid);
    return;
  }
  failInvoke_[dispid] = number;
}
void SimControl::AddProperty(std::string_view property, Value initial) {
  extra_[Lower(property)] = std::move(initial);
}

// ---------------------------------------------------------------------------------------------
// SimPdfControl

void SimPdfControl::Accept(DocumentMember member) {
  if (auto it = fail_.find(member); it != fail_.end()) throw Failure(it->second);
}

// A refused call leaves no record and no log entry. The hook runs last, when the call can already
// be seen in both.
void SimPdfControl::Record(DocumentMember member, decltype(DocumentCall::argument) argument) {
  Accept(member);
  calls.push_back({member, std::move(argument)});
  SimHost& host = Window().Platform();
  host.Note(Name() + "." + MemberName(member));
  if (host.onDocumentCall) host.onDocumentCall(*this, calls.back());
}

void SimPdfControl::Load(const DocumentSource& source) {
  Record(DocumentMember::Load, source);
}
void SimPdfControl::SetDocumentPassword(Secret password) {
  // Checked here as well as in Record, because a refused password must not reach the list of
  // passwords.
  Accept(DocumentMember::SetDocumentPassword);
  // Kept before the hook hears of the call, so that it can read it.
  documentPasswords.push_back(std::move(password));
  // Recorded without an argument, so the password appears neither in the log nor in a printed
  // call.
  Record(DocumentMember::SetDocumentPassword);
}
void SimPdfControl::GoToFirstPage() {
  Record(DocumentMember::GoToFirstPage);
}
void SimPdfControl::GoToLastPage() {
  Record(DocumentMember::GoToLastPage);
}
void SimPdfControl::GoToNextPage() {
  Record(DocumentMember::GoToNextPage);
}
void SimPdfControl::GoToPreviousPage() {
  Record(DocumentMember::GoToPreviousPage);
}
void SimPdfControl::GoToPage(std::int32_t page) {
  Record(DocumentMember::GoToPage, page);
}
std::int32_t SimPdfControl::CurrentPage() {
  // The hook runs within Record, so it can still set the page that is returned below.
  Record(DocumentMember::CurrentPage);
  return currentPage;
}
void SimPdfControl::SetZoom(float percent) {
  Record(DocumentMember::SetZoom, percent);
}
void SimPdfControl::AllowCopy(bool allowed) {
  Record(DocumentMember::AllowCopy, allowed);
}
void SimPdfControl::PrintWithDialog() {
  Record(DocumentMember::PrintWithDialog);
}

void SimPdfControl::Fail(DocumentMember member, int number) {
  if (number == 0) {
    fail_.erase(member);
    return;
  }
  fail_[member] = number;
}

// ---------------------------------------------------------------------------------------------
// SimWindow

namespace {

// Document and Pdf find a PDF control by its dynamic type, so this kind must be made as the
// derived class.
std::unique_ptr<SimControl> MakeControl(SimWindow& window, ControlDesign design) {
  if (design.kind == ControlKind::PdfControl) {
    return std::make_unique<SimPdfControl>(window, std::move(design));
  }
  return std::make_unique<SimControl>(window, std::move(design));
}

}  // namespace

SimWindow::SimWindow(SimHost& host, Form& form, const WindowDesign& design, std::int32_t handle)
    : mdiChild(design.mdiChild),
      host_(host),
      form_(form),
      design_(design),
      handle_(handle),
      caption_(design.caption) {
  // Each control keeps a reference to this window, so the window must stay at one address; the
  // host holds it through a pointer for that.
  for (const ControlDesign& c : design_.controls) controls_.push_back(MakeControl(*this, c));
  // The design gives the client area, the window stores its outer size: a frame side is added left
  // and right, the caption above and one more frame side below. The Scale functions subtract the
  // same amounts.
  widthPx_ = Pixels(design_.clientWidth) + 2 * kFrameSidePixels;
  heightPx_ = Pixels(design_.clientHeight) + kCaptionPixels + kFrameSidePixels;
}

double SimWindow::WidthTwips() const {
  return static_cast<double>(widthPx_ * kTwipsPerPixel);
}
double SimWindow::HeightTwips() const {
  return static_cast<double>(heightPx_ * kTwipsPerPixel);
}
double SimWindow::ScaleWidthTwips() const {
  // A minimized window reports no client area, although widthPx_ then holds the width of the small
  // window.
  if (state_ == State::Minimized) return 0;
  return static_cast<double>(std::max<std::int64_t>(0, widthPx_ - 2 * kFrameSidePixels) *
                             kTwipsPerPixel);
}
double SimWindow::ScaleHeightTwips() const {
  if (state_ == State::Minimized) return 0;
  return static_cast<double>(
      std::max<std::int64_t>(0, heightPx_ - kCaptionPixels - kFrameSidePixels) * kTwipsPerPixel);
}

Value SimWindow::Get(std::string_view property) {
  CheckKnob(failGet_, property);
  switch (WindowProperty(property)) {
    case Property::Name:
      return Value::Text(design_.name);
    case Property::Caption:
      return Value::Text(caption_);
    case Property::Left:
      return TwipsOfPixels(leftPx_);
    case Property::Top:
      return TwipsOfPixels(topPx_);
    case Property::Width:
      return TwipsValue(WidthTwips());
    case Property::Height:
      return TwipsValue(HeightTwips());
    case Property::ScaleWidth:
      return TwipsValue(ScaleWidthTwips());
    case Property::ScaleHeight:
      return TwipsValue(ScaleHeightTwips());
    case Property::Visible:
      return Value::Boolean(visible_);
    case Property::MdiChild:
      return Value::Boolean(mdiChild);
    case Property::WindowHandle:
      return Value::Int32(handle_);
    case Property::WindowState:
      return Value::Int16(state_ == State::Minimized   ? kMinimizedWindow
                          : state_ == State::Maximized ? kMaximizedWindow
                                                       : kNormalWindow);
    default:
      throw Failure(err::kNoSuchMember);
  }
}

std::int64_t SimWindow::SizePixels(const Value& value) const {
  const double v = Twips(value);
  if (v < 0) throw Failure(err::kInvalidProperty);
  return Pixels(v);
}

void SimWindow::Set(std::string_view property, const Value& value) {
  CheckKnob(failSet_, property);
  const Property p = WindowProperty(property);
  CheckWritable(p);
  switch (p) {
    case Property::Caption:
      caption_ = value.ToText();
      break;
    case Property::Left:
      leftPx_ = Pixels(Twips(value));
      break;
    case Property::Top:
      topPx_ = Pixels(Twips(value));
      break;
    case Property::Width:
    case Property::Height: {
      const std::int64_t px = SizePixels(value);
      // While the window is maximized or minimized, its other measure is that of the state, so the
      // remembered normal one is used. A window of 400 x 300 pixels that is maximized and then
      // given a width of 500 becomes 500 x 300.
      if (p == Property::Width) {
        SetOuter(px, state_ == State::Normal ? heightPx_ : normal_.height);
      } else {
        SetOuter(state_ == State::Normal ? widthPx_ : normal_.width, px);
      }
      // Before the first show a new size raises nothing; FirstShow raises the Resize that covers
      // it. Afterwards the event runs at once, inside this write.
      if (shown_ && loaded_) host_.RaiseResize(*this);
      break;
    }
    case Property::Visible: {
      const bool visible = value.ToBoolean();
      // Code in a form's Load may make the window visible itself. That counts as its first show,
      // and Show then finds shown_ set and does not repeat it. Later changes switch the flag
      // without a Resize.
      if (visible && !shown_) {
        host_.FirstShow(*this);
      } else {
        visible_ = visible;
      }
      break;
    }
    default:
      throw Failure(err::kNoSuchMember);
  }
}

void SimWindow::SetOuter(std::int64_t widthPx, std::int64_t heightPx) {
  // Writing a size ends the maximized or minimized state, and the window goes back to its
  // remembered place.
  if (state_ != State::Normal) {
    leftPx_ = normal_.left;
    topPx_ = normal_.top;
    state_ = State::Normal;
  }
  // The outer size cannot fall below the frame, so a width of 0 leaves a client area 0 wide, not a
  // negative one.
  widthPx_ = std::max<std::int64_t>(widthPx, 2 * kFrameSidePixels);
  heightPx_ = std::max<std::int64_t>(heightPx, kCaptionPixels + kFrameSidePixels);
}

Value SimWindow::Call(std::string_view /*method*/, std::span<const Value> /*args*/) {
  throw Failure(err::kNoSuchMember);
}

Value SimWindow::Invoke(std::int32_t /*dispid*/, std::span<const Value> /*args*/) {
  throw Failure(err::kNoSuchMember);
}

// The pointers are owned by the window. Each control has its own allocation, so they stay valid
// when AddControl extends the list, but the returned list does not grow with it.
std::vector<Object*> SimWindow::Controls() {
  std::vector<Object*> out;
  out.reserve(controls_.size());
  for (auto& c : controls_) out.push_back(c.get());
  return out;
}

// Where several controls share a name, the first one is returned. An unknown name is a Failure,
// which Raise reports like other failures of the program.
Object& SimWindow::Control(std::string_view name) {
  for (auto& c : controls_) {
    if (SameMemberName(c->Name(), name)) return *c;
  }
  throw Failure(err::kNoSuchMember);
}

DocumentControl& SimWindow::Document(std::string_view name) {
  for (auto& c : controls_) {
    if (SameMemberName(c->Name(), name)) {
      if (auto* pdf = dynamic_cast<SimPdfControl*>(c.get())) return *pdf;
    }
  }
  throw Failure(err::kNoSuchMember);
}

// The lookup for tests: a missing control is a logic_error, which Raise does not catch, so a
// mistake in the test surfaces there instead of becoming a reported failure.
SimPdfControl& SimWindow::Pdf(std::string_view name) {
  for (auto& c : controls_) {
    if (SameMemberName(c->Name(), name)) {
      if (auto* pdf = dynamic_cast<SimPdfControl*>(c.get())) return *pdf;
    }
  }
  throw std::logic_error("no PDF control " + std::string(name) + " on " + design_.name);
}

SimControl& SimWindow::Ctl(std::string_view name, int index) {
  for (auto& c : controls_) {
    // A negative index accepts the first control of that name, whatever its own index.
    if (SameMemberName(c->Name(), name) && (index < 0 || c->Index() == index)) return *c;
  }
  throw std::logic_error("no control " + std::string(name) + " on " + design_.name);
}

SimControl& SimWindow::AddControl(ControlDesign design) {
  controls_.push_back(MakeControl(*this, std::move(design)));
  return *controls_.back();
}

void SimWindow::FailGet(std::string_view property, int number) {
  failGet_[Lower(property)] = number;
}
void SimWindow::FailSet(std::string_view property, int number) {
  failSet_[Lower(property)] = number;
}

bool SimWindow::ResizeBy(State state, std::optional<Geometry> geometry) {
  if (!loaded_ || !shown_ || host_.Ended()) return false;
  // The geometry is remembered only on leaving the normal state. Maximizing and then minimizing
  // therefore keeps the size from before both steps, not that of the screen.
  if (state_ == State::Normal && state != State::Normal) {
    normal_ = {leftPx_, topPx_, widthPx_, heightPx_};
  }
  // Going back to normal without a given geometry takes the remembered one; SetClientSize passes
  // its own and keeps the present place.
  if (state == State::Normal && !geometry && state_ != State::Normal) geometry = normal_;
  state_ = state;
  if (geometry) {
    leftPx_ = geometry->left;
    topPx_ = geometry->top;
    widthPx_ = geometry->width;
    heightPx_ = geometry->height;
  }
  host_.RaiseResize(*this);
  // True says that the window took the new state, even when the form's Resize ended the run with a
  // report.
  return true;
}

bool SimWindow::Maximize() {
  if (!design_.maxButton) return false;
  return ResizeBy(State::Maximized, Geometry{0, 0, kScreenWidthPixels, kScreenHeightPixels});
}

bool SimWindow::Minimize() {
  if (!design_.minButton) return false;
  return ResizeBy(State::Minimized, Geometry{leftPx_, topPx_, kMinimizedWidthPixels,
                                             kCaptionPixels + kFrameSidePixels});
}

// Goes straight to the normal geometry, even for a window that was maximized before it was
// minimized.
bool SimWindow::Restore() {
  if (state_ == State::Normal) return false;
  return ResizeBy(State::Normal, std::nullopt);
}

bool SimWindow::SetClientSize(double widthTwips, double heightTwips) {
  if (widthTwips < 0 || heightTwips < 0) throw std::invalid_argument("negative client size");
  // The size is rounded to whole pixels: 100 twips wide reads back as 105 from ScaleWidthTwips.
  const Geometry g{leftPx_, topPx_, Pixels(widthTwips) + 2 * kFrameSidePixels,
                   Pixels(heightTwips) + kCaptionPixels + kFrameSidePixels};
  return ResizeBy(State::Normal, g);
}

// ---------------------------------------------------------------------------------------------
// SimHost

SimHost::SimHost(std::string ownFilePath, std::string workingFolder)
    : workingFolders{workingFolder},
      memoryFolders{std::move(workingFolder)},
      ownFilePath_(std::move(ownFilePath)) {}

// The forms may die before or after the host; the host never touches them when it goes.
SimHost::~SimHost() = default;

bool SimHost::PreviousInstance(std::string_view identity) {
  instanceQueries.emplace_back(identity);
  Note("previous instance query");
  return previousInstance;
}

void SimHost::RaisePreviousInstance() {
  Note("raise previous instance");
}

void SimHost::MessageBox(std::string_view text, int style, std::optional<std::string_view> title) {
  messages.push_back({std::string(text), style, std::string(title.value_or(kApplicationTitle))});
  Note("message " + std::string(text));
}

void SimHost::ShowNote(Form& form, std::string_view text) {
  notes.emplace_back(text);
  Note("note " + form.Design().name + " " + std::string(text));
}

std::string SimHost::InputPrompt(std::string_view prompt, std::string_view title, Echo echo) {
  prompts.push_back({std::string(prompt), std::string(title), echo});
  Note("prompt " + std::string(prompt));
  // The prompt is already recorded at this point. The logic_error passes through Raise, so a
  // script with too few answers stops the test.
  if (answers_.empty()) throw std::logic_error("an input prompt with no scripted answer");
  std::optional<std::string> answer = std::move(answers_.front());
  answers_.pop_front();
  // A cancelled prompt and an empty entry both come back as an empty text; the caller cannot tell
  // them apart.
  return answer.value_or(std::string());
}

Secret SimHost::PasswordPrompt(std::string_view prompt, std::string_view title) {
  std::string answer = InputPrompt(prompt, title, Echo::Masked);
  Secret entry(answer);
  // Wiped after the Secret has been made from it, since the order reversed would give an entry of
  // cleared bytes.
  WipeMemory(answer.data(), answer.size());
  return entry;
}

void SimHost::AnswerPrompt(std::string text) {
  answers_.emplace_back(std::move(text));
}

void SimHost::CancelPrompt() {
  answers_.emplace_back(std::nullopt);
}

// The end is noted before the throw, because nothing after it runs. The exception unwinds the
// program's code up to the outermost Raise, which swallows it.
void SimHost::EndProcess(int status) {
  end_ = RunEnd::EndProcess;
  exitStatus = status;
  Note("process ended");
  throw ProcessEnded{};
}

// Runs one event, possibly inside another. If a click sets a width and the Resize it causes fails,
// the inner call at depth 2 makes the report and throws ProcessEnded; the click's code is unwound,
// and the outer call at depth 1 returns false. The report is thus made once. True means the event
// ran to its end, even if it closed the last window.
bool SimHost::Raise(const std::function<void()>& event) {
  if (Ended()) return false;
  ++depth_;
  // Lowers the depth on each way out, also by exception. It lives outside the try block, so the
  // handlers still see the depth of this event.
  struct Depth {
    int& d;
    ~Depth() { --d; }
  } restore{depth_};
  try {
    event();
  } catch (const Failure& failure) {
    report = Report{failure.Number(), failure.Description()};
    end_ = RunEnd::Failure;
    exitStatus = 1;
    Note("report " + std::to_string(failure.Number()));
    Note("process ended");
    // Inside another event nothing more of it runs: the process is gone.
    if (depth_ > 1) throw ProcessEnded{};
    return false;
  } catch (const ProcessEnded&) {
    if (depth_ > 1) throw;
    return false;
  }
  return true;
}

// The window is attached before the hook runs, and the hook runs before Load, so a test can add
// controls or set failures that Load will meet. A form shown again after unloading gets a new
// window with a new handle.
SimWindow& SimHost::Create(Form& form) {
  made_.push_back(std::make_unique<SimWindow>(*this, form, form.Design(), nextHandle_));
  nextHandle_ += 4;
  SimWindow& window = *made_.back();
  loaded_[&form] = &window;
  form.Attach(&window);
  if (onWindowCreated) onWindowCreated(window);
  return window;
}

void SimHost::FirstShow(SimWindow& window) {
  // Set before the Resize is raised, so that code in it which makes the window visible does not
  // start a second first show.
  window.shown_ = true;
  window.visible_ = true;
  window.captionWhenShown_ = window.caption_;
  if (window.design_.centerOnScreen) {
    // The size is the one Load may have left, not the designed one. A window wider than the screen
    // gets a negative left edge.
    window.leftPx_ = (kScreenWidthPixels - window.widthPx_) / 2;
    window.topPx_ = (kScreenHeightPixels - window.heightPx_) / 2;
  }
  Note("shown " + window.Name());
  RaiseResize(window);
}

void SimHost::RaiseResize(SimWindow& window) {
  Raise([&window, this] {
    Note(window.Name() + ".Resize");
    window.form_.Resize();
  });
}

void SimHost::Start(Form& startup) {
  Raise([&] { Show(startup); });
}

// Failures in Load are not caught here; they go to the event that called Show, or to Start for the
// first form.
void SimHost::Show(Form& form) {
  SimWindow* window = Find(form);
  if (window == nullptr) {
    window = &Create(form);
    Note(window->Name() + ".Load");
    form.Load();
    // The pointer is still good after an unload, because made_ keeps the window.
    if (!window->loaded_) return;  // unloaded within its own Load: never shown
  }
  if (!window->shown_) {
    FirstShow(*window);
  } else {
    window->visible_ = true;
  }
}

void SimHost::Unload(Form& form) {
  SimWindow* window = Find(form);
  // A form whose Unload asks to unload it again comes back here and is ignored. The flag is
  // cleared on each way out, so after a failure unloading can be tried anew.
  if (window == nullptr || window->unloading_) return;
  window->unloading_ = true;
  struct Clear {
    bool& flag;
    ~Clear() { flag = false; }
  } clear{window->unloading_};
  Note(window->Name() + ".Unload");
  form.Unload();  // a failure leaves the window loaded
  window->loaded_ = false;
  window->visible_ = false;
  // Detached only after the form's own Unload, which may still use its window.
  form.Attach(nullptr);
  loaded_.erase(&form);
  Note("unloaded " + window->Name());
  // The last window to go ends the run with status 0, unless an end was already set: its reason
  // and status stay.
  if (loaded_.empty() && !Ended()) {
    end_ = RunEnd::NoWindowLeft;
    exitStatus = 0;
    Note("process ended");
  }
}

std::string SimHost::WorkingFolder(std::string_view identity, std::int64_t bytesNeeded) {
  return native::IdentityFolder(workingFolders, identity, bytesNeeded);
}

std::string SimHost::MemoryWorkingFolder(std::string_view identity, std::int64_t bytesNeeded) {
  Note("memory working folder");
  // A test empties memoryFolders to play a machine that has none.
  if (memoryFolders.empty()) throw Failure(err::kNoMemoryFolder);
  return native::IdentityFolder(memoryFolders, identity, bytesNeeded);
}

void SimHost::RemoveLeftCopies() {
  Note("remove left copies");
}

void SimHost::DeleteAtAbnormalEnd(const std::string& path) {
  // Just recorded for the test to read; the simulated end of the run does not delete the path.
  abnormalEndPaths.push_back(path);
}

void SimHost::DeleteFile(const std::string& path) {
  Note("delete " + path);
  native::RemoveFile(files_, path);
}

// Nothing is really opened. The record counts as opened when the address passes IsWebAddress, and
// a refusal raises no failure.
void SimHost::ShellOpen(std::int64_t ownerWindow, std::string_view verb, std::string_view address) {
  shellOpens.push_back(
      {ownerWindow, std::string(verb), std::string(address), IsWebAddress(address)});
  Note("shell open " + std::string(address));
}

// False means that the event did not run to its end: the window is missing or hidden, the run is
// over, or the event failed. A name the window lacks is a mistake in the test and throws a
// logic_error.
bool SimHost::Click(Form& form, std::string_view control) {
  SimWindow* window = Find(form);
  if (window == nullptr || !window->shown_ || !window->visible_) return false;
  window->Ctl(control);  // the control must exist
  return Raise([&] {
    Note(window->Name() + "." + std::string(control) + ".Click");
    form.Click(control);
  });
}

bool SimHost::Key(Form& form, std::string_view key) {
  SimWindow* window = Find(form);
  if (window == nullptr || !window->shown_ || !window->visible_) return false;
  const std::vector<std::string>& keys = window->design_.keys;
  // Just the keys listed in the design reach the form, compared with their exact letter case,
  // unlike control names.
  if (std::find(keys.begin(), keys.end(), key) == keys.end()) return false;
  return Raise([&] {
    Note(window->Name() + ".KeyDown " + std::string(key));
    form.KeyDown(key);
  });
}

std::optional<ReadingPlace> SimHost::RecallPlace(std::string_view identity) {
  Note("recall " + std::string(identity));
  auto it = places.find(std::string(identity));
  if (it == places.end()) return std::nullopt;
  return it->second;
}

void SimHost::KeepPlace(std::string_view identity, const ReadingPlace& place) {
  Note("keep " + std::string(identity));
  places[std::string(identity)] = place;
}

std::vector<SeenPublisher> SimHost::RecallPublishers() {
  Note("recall publishers");
  return publishers;
}

void SimHost::KeepPublishers(const std::vector<SeenPublisher>& kept) {
  Note("keep publishers");
  publishers = kept;
}

bool SimHost::Close(Form& form) {
  SimWindow* window = Find(form);
  // Without a control box the window has no button to close it, so the request is turned down.
  // Otherwise Unload runs as an event, and a failure in it becomes a report.
  if (window == nullptr || !window->shown_ || !window->design_.controlBox) return false;
  return Raise([&] { Unload(form); });
}

SimWindow* SimHost::Find(const Form& form) const {
  auto it = loaded_.find(&form);
  return it == loaded_.end() ? nullptr : it->second;
}

SimWindow& SimHost::WindowOf(const Form& form) const {
  if (SimWindow* w = Find(form)) return *w;
  // After an unload the form has no entry in loaded_, so its newest window is searched from the
  // back, and a test can still read the state it ended with.
  for (auto it = made_.rbegin(); it != made_.rend(); ++it) {
    if (&(*it)->form_ == &form) return **it;
  }
  throw std::logic_error("the host made no window for this form");
}

// Gives the first entry with exactly this text, so comparing two positions shows which came first.
// A missing entry gives -1, which sorts before those found; check for it before comparing.
int SimHost::Position(std::string_view entry) const {
  auto it = std::find(log_.begin(), log_.end(), entry);
  return it == log_.end() ? -1 : static_cast<int>(it - log_.begin());
}

}  // namespace zarqenta::sim
