// The simulated host: the program's windows, controls, dialogs and hosted components without a
// screen, on real files. Tests drive it as the user would (clicks, closing, maximizing) and
// read back what the program did: an event log, the dialogs, the calls to the hosted
// components, the shell opens and the platform's report of an uncaught failure.
//
// Geometry model (what the tests can rely on):
// - Every window has the same fixed frame: 8 px at the left, right and bottom edges and a
//   30 px caption bar on top. A window's outer size (`Width`, `Height`) is its client area
//   (`ScaleWidth`, `ScaleHeight`) plus 16 x 38 px, that is 240 x 570 twips. The outer size is
//   never smaller than the frame: a smaller write leaves a client area of 0.
// - Geometry is applied in whole pixels, 15 twips a pixel, rounded to the nearest pixel with
//   halves away from zero (1000 twips read back as 1005, 7 as 0, 7.5 as 15). Values read back
//   as Singles. A negative size fails with 380, a text that is not a number with 13.
// - Controls: "Move" takes 2, 3 or 4 arguments (left, top, width, height); any other count
//   fails with 450. A Line has X1, Y1, X2, Y2 and no Left, Top, Width, Height or Move (438).
//   "Index" fails with 438 outside a control array; "IntegralHeight" is absent (438) unless a
//   test adds it. Members, read-only properties, the hosted components' methods and their
//   argument counts are those of base/component_contract.h; a PDF control is reached typed
//   (SimPdfControl, base/document_control.h).
// - The simulated screen is 1920 x 1080 px. A window designed to start centred is centred on
//   it (whole pixels, halves dropped) when it is first shown; before that it stands at 0, 0.
// - A code write of a window's `Width` or `Height` raises the window's Resize event inside the
//   write, on every write, once the window has been shown; a write during Load, before the
//   first show, raises none (the first show raises the first Resize).
// - Maximized, a window covers the screen (1920 x 1080 px at 0, 0); minimized, its client area
//   is 0 x 0 and its outer size 160 x 38 px. A code write of the size puts the window back in
//   the normal state with that size.
//
// Events the host raises from outside (Start, a test's Click, Close, Maximize, and every Resize)
// go through one guard, as on the real platform: a `Failure` escaping the handler is recorded
// as the platform's report {number, description} and ends the run; nothing runs after it.
// Load and Unload run inside the Show and Unload calls that cause them, so their failures
// reach the caller. A Load that fails leaves its window loaded and not shown; a later Show
// shows it without a second Load.
#pragma once

#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/design.h"
#include "base/document_control.h"
#include "base/failure.h"
#include "base/host.h"
#include "base/value.h"
#include "native_platform.h"

namespace zarqenta::sim {

inline constexpr int kFrameSidePixels = 8;  // left, right and bottom edge
inline constexpr int kCaptionPixels = 30;   // caption bar, top edge included
inline constexpr int kFrameWidthTwips = 2 * kFrameSidePixels * kTwipsPerPixel;  // 240
inline constexpr int kFrameHeightTwips =
    (kCaptionPixels + kFrameSidePixels) * kTwipsPerPixel;  // 570
inline constexpr int kScreenWidthPixels = 1920;
inline constexpr int kScreenHeightPixels = 1080;
inline constexpr int kMinimizedWidthPixels = 160;

// Thrown by EndProcess (and by the guard when a nested event's failure ends the run): not a
// Failure, so nothing in the program catches it; the host's outermost guard swallows it.
struct ProcessEnded : std::exception {
  const char* what() const noexcept override { return "the process ended"; }
};

// One call of a hosted component's late-bound method (the web browser's Navigate2), with the
// arguments as they arrived (typed).
struct Invocation {
  std::int32_t dispid = 0;
  std::vector<Value> args;
  bool operator==(const Invocation&) const = default;
};

// The PDF control's members (document_control.h).
enum class DocumentMember {
  Load,
  SetDocumentPassword,
  GoToFirstPage,
  GoToLastPage,
  GoToNextPage,
  GoToPreviousPage,
  GoToPage,
  CurrentPage,
  SetZoom,
  AllowCopy,
  PrintWithDialog,
};

// One call of the PDF control, with its argument as it arrived: the source of Load, the page of
// GoToPage, the percent of SetZoom, the truth value of AllowCopy; none for the others (a
// password is kept apart, as a secret: SimPdfControl::documentPasswords).
struct DocumentCall {
  DocumentMember member;
  std::variant<std::monostate, DocumentSource, std::int32_t, float, bool> argument;
  bool operator==(const DocumentCall&) const = default;
};

// A property write or a Move, as the program made it, before any rounding.
struct Write {
  std::string property;  // as spelled by the caller; "Move" for a Move call
  std::vector<Value> values;
};

struct MessageRecord {
  std::string text;
  int style = 0;
  std::string title;  // the application title "Zarqenta" when the program gave none
  bool operator==(const MessageRecord&) const = default;
};

struct PromptRecord {
  std::string prompt;
  std::string title;
  Echo echo = Echo::Normal;  // as the program asked for it
  bool operator==(const PromptRecord&) const = default;
};

struct ShellRecord {
  std::int64_t owner = 0;
  std::string verb;
  std::string address;
  bool opened = false;  // only web addresses (http, https) are handed to a handler
  bool operator==(const ShellRecord&) const = default;
};

// The platform's report of a failure that nothing caught.
struct Report {
  int number = 0;
  std::string description;
  bool operator==(const Report&) const = default;
};

// Readable forms for the tests' messages: "Single 100", "Text \"a\"", "16(Single 100)".
std::string Describe(const Value& value);
void PrintTo(const Invocation& call, std::ostream* out);
void PrintTo(const DocumentCall& call, std::ostream* out);
void PrintTo(const MessageRecord& message, std::ostream* out);
void PrintTo(const PromptRecord& prompt, std::ostream* out);
void PrintTo(const ShellRecord& open, std::ostream* out);
void PrintTo(const Report& report, std::ostream* out);

enum class RunEnd {
  Running,
  EndProcess,    // the program ended the process
  Failure,       // an uncaught failure, reported by the platform
  NoWindowLeft,  // the last window unloaded
};

class SimHost;
class SimWindow;

// A control of a simulated window.
class SimControl : public Object {
 public:
  SimControl(SimWindow& window, ControlDesign design);

  Value Get(std::string_view property) override;
  void Set(std::string_view property, const Value& value) override;
  Value Call(std::string_view method, std::span<const Value> args) override;
  Value Invoke(std::int32_t dispid, std::span<const Value> args) override;
  bool IsLine() const override { return design_.kind == ControlKind::Line; }

  const std::string& Name() const { return design_.name; }
  ControlKind Kind() const { return design_.kind; }
  const std::string& Container() const { return design_.container; }
  int Index() const { return design_.index; }  // -1 outside a control array
  SimWindow& Window() const { return window_; }

  // Geometry as applied, in twips, without the failure knobs (for the tests' checks).
  double LeftTwips() const { return left_; }
  double TopTwips() const { return top_; }
  double WidthTwips() const { return width_; }
  double HeightTwips() const { return height_; }
  const std::string& CaptionText() const { return caption_; }

  // ---- Knobs ----
  // Reading (or writing) the property fails with the number.
  void FailGet(std::string_view property, int number);
  void FailSet(std::string_view property, int number);
  // A Move with this many arguments fails with the number (nothing moves).
  void RefuseMove(std::size_t argumentCount, int number = err::kInvalidProperty);
  // Calling the hosted component's method fails with the number (the call is not recorded);
  // 0 lets it through again.
  void FailInvoke(std::int32_t dispid, int number);
  // What calls of the hosted component's method give (nothing by default).
  std::map<std::int32_t, Value> answers;
  // Gives the control a property it does not have by design ("IntegralHeight", say): it reads
  // back what was last written.
  void AddProperty(std::string_view property, Value initial);
  // When false the control keeps and reports its geometry exactly as given, as a hosted
  // component that reports its own extent would; by default it is applied in whole pixels.
  bool snapToPixels = true;

  // ---- Records ----
  std::vector<Invocation> invocations;  // hosted components: every accepted call, in order
  std::vector<Write> writes;            // every successful property write and Move, in order
  int reads = 0;                        // property reads, failed ones included

 private:
  double Applied(const Value& value) const;
  double AppliedSize(const Value& value) const;

  SimWindow& window_;
  ControlDesign design_;
  double left_ = 0, top_ = 0, width_ = 0, height_ = 0;  // for a Line: X1, Y1, X2, Y2
  std::string caption_;
  bool visible_ = true;
  bool enabled_ = true;
  std::map<std::string, int> failGet_, failSet_;
  std::map<std::size_t, int> refuseMove_;
  std::map<std::int32_t, int> failInvoke_;
  std::map<std::string, Value> extra_;
};

// A PDF control of a simulated window: the typed members, recorded as they are called.
class SimPdfControl : public SimControl, public DocumentControl {
 public:
  using SimControl::SimControl;

  void Load(const DocumentSource& source) override;
  void SetDocumentPassword(Secret password) override;
  void GoToFirstPage() override;
  void GoToLastPage() override;
  void GoToNextPage() override;
  void GoToPreviousPage() override;
  void GoToPage(std::int32_t page) override;
  std::int32_t CurrentPage() override;
  void SetZoom(float percent) override;
  void AllowCopy(bool allowed) override;
  void PrintWithDialog() override;

  // ---- Knobs ----
  // Calling the member fails with the number (the call is not recorded); 0 lets it through
  // again.
  void Fail(DocumentMember member, int number);
  // What CurrentPage gives.
  std::int32_t currentPage = 0;

  // ---- Records ----
  std::vector<DocumentCall> calls;        // every accepted call, in order
  std::vector<Secret> documentPasswords;  // every password given, in order

 private:
  // Fails as the knob says; else records the call and tells the host's hook.
  void Accept(DocumentMember member);
  void Record(DocumentMember member, decltype(DocumentCall::argument) argument = {});

  std::map<DocumentMember, int> fail_;
};

// A window the simulated host built from a design.
class SimWindow : public Window {
 public:
  SimWindow(SimHost& host, Form& form, const WindowDesign& design, std::int32_t handle);

  Value Get(std::string_view property) override;
  void Set(std::string_view property, const Value& value) override;
  Value Call(std::string_view method, std::span<const Value> args) override;
  Value Invoke(std::int32_t dispid, std::span<const Value> args) override;
  bool IsLine() const override { return false; }
  std::vector<Object*> Controls() override;
  Object& Control(std::string_view name) override;
  DocumentControl& Document(std::string_view name) override;

  const std::string& Name() const { return design_.name; }
  const WindowDesign& Design() const { return design_; }
  Form& OwnerForm() const { return form_; }
  SimHost& Platform() const { return host_; }

  // The control of that name (any case) and, for a control array, that index. Fails the test
  // (std::logic_error) when there is none.
  SimControl& Ctl(std::string_view name, int index = -1);
  // The PDF control of that name (any case); fails the test (std::logic_error) when there is
  // none.
  SimPdfControl& Pdf(std::string_view name);
  // Adds a control after the window was created; it comes last in the enumeration.
  SimControl& AddControl(ControlDesign design);

  // ---- State, read without the failure knobs ----
  bool Loaded() const { return loaded_; }
  bool Shown() const { return shown_; }  // shown at least once
  bool Visible() const { return visible_; }
  const std::string& CaptionText() const { return caption_; }
  // The caption the window had when it first became visible.
  const std::string& CaptionWhenShown() const { return captionWhenShown_; }
  double WidthTwips() const;
  double HeightTwips() const;
  double ScaleWidthTwips() const;
  double ScaleHeightTwips() const;
  double LeftTwips() const { return leftPx_ * double{kTwipsPerPixel}; }
  double TopTwips() const { return topPx_ * double{kTwipsPerPixel}; }
  std::int32_t Handle() const { return handle_; }
  bool mdiChild = false;  // from the design; tests may change it

  // ---- Knobs ----
  void FailGet(std::string_view property, int number);
  void FailSet(std::string_view property, int number);

  // ---- The user's actions, each raised through the platform's guard; false when the window
  // cannot do it (not shown, no such button) or the run has ended ----
  bool Maximize();
  bool Minimize();
  bool Restore();
  // The client area set to whole pixels of the given twips, as when the user drags the edges
  // or the desktop changes the window's size.
  bool SetClientSize(double widthTwips, double heightTwips);

 private:
  friend class SimHost;
  enum class State { Normal, Minimized, Maximized };
  struct Geometry {
    std::int64_t left, top, width, height;  // pixels, outer size
  };

  std::int64_t SizePixels(const Value& value) const;
  void SetOuter(std::int64_t widthPx, std::int64_t heightPx);
  bool ResizeBy(State state, std::optional<Geometry> geometry);

  SimHost& host_;
  Form& form_;
  WindowDesign design_;
  std::int32_t handle_;
  std::vector<std::unique_ptr<SimControl>> controls_;
  std::string caption_;
  std::string captionWhenShown_;
  std::int64_t leftPx_ = 0, topPx_ = 0, widthPx_ = 0, heightPx_ = 0;
  State state_ = State::Normal;
  Geometry normal_{};
  bool loaded_ = true;
  bool shown_ = false;
  bool visible_ = false;
  bool unloading_ = false;
  std::map<std::string, int> failGet_, failSet_;
};

// The host: real files in folders the test gives, windows and dialogs simulated. It is itself
// the file system, the dialogs, the windows, the process and the reader's state, which share one
// log and one end of the run; the cryptography is the platform's own, handed out as it is.
class SimHost : public FileSystem,
                public Dialogs,
                public WindowSystem,
                public Process,
                public ReaderState {
 public:
  // `ownFilePath`: the branded file that stands for the program's own file. `workingFolder`:
  // the folder made and checked for working copies.
  SimHost(std::string ownFilePath, std::string workingFolder);
  ~SimHost() override;
  SimHost(const SimHost&) = delete;
  SimHost& operator=(const SimHost&) = delete;

  // The parts, as a run of the program is given them.
  Host Parts() { return Host{*this, *this, *this, *this, crypto_, *this}; }
  Cryptography& Crypto() { return crypto_; }

  // ---- The parts ----
  bool PreviousInstance(std::string_view identity) override;
  void RaisePreviousInstance() override;
  Date Now() override { return now; }
  void MessageBox(std::string_view text, int style,
                  std::optional<std::string_view> title = std::nullopt) override;
  std::string InputPrompt(std::string_view prompt, std::string_view title, Echo echo) override;
  void ShowNote(Form& form, std::string_view text) override;
  // Recorded as a masked prompt; answered from the same script as InputPrompt.
  Secret PasswordPrompt(std::string_view prompt, std::string_view title) override;
  [[noreturn]] void EndProcess(int exitStatus) override;
  void Start(Form& startup) override;
  void Show(Form& form) override;
  void Unload(Form& form) override;
  Extent AvailableScreen() override { return availableScreen; }
  Files& FileTable() override { return files_; }
  std::string OwnFilePath() override { return ownFilePath_; }
  std::string WorkingFolder(std::string_view identity, std::int64_t bytesNeeded) override;
  // The first of memoryFolders with room; none at all: 1003. Logged as "memory working folder".
  std::string MemoryWorkingFolder(std::string_view identity, std::int64_t bytesNeeded) override;
  void RemoveLeftCopies() override;
  void DeleteAtAbnormalEnd(const std::string& path) override;
  void DeleteFile(const std::string& path) override;
  void ShellOpen(std::int64_t ownerWindow, std::string_view verb,
                 std::string_view address) override;
  std::optional<ReadingPlace> RecallPlace(std::string_view identity) override;
  void KeepPlace(std::string_view identity, const ReadingPlace& place) override;
  std::vector<SeenPublisher> RecallPublishers() override;
  void KeepPublishers(const std::vector<SeenPublisher>& kept) override;
  bool ReaderResumes() override { return readerResumes; }

  // ---- The test's side ----
  // The reading places kept, by identity (logged as "recall <identity>" and "keep <identity>").
  std::map<std::string, ReadingPlace> places;
  // The publishers' keys remembered (logged as "recall publishers" and "keep publishers").
  std::vector<SeenPublisher> publishers;
  // The reader's preference on resuming.
  bool readerResumes = true;
  // What the previous-instance query answers.
  bool previousInstance = false;
  // The local date and time the program is told: 2026-12-22 at noon.
  Date now{46378.5};
  // The screen's available area (all of the simulated screen).
  Extent availableScreen{kScreenWidthPixels * kTwipsPerPixel, kScreenHeightPixels* kTwipsPerPixel};
  // The working folders, in the order they are tried: the one the constructor gives, then any
  // a test adds.
  std::vector<std::string> workingFolders;
  // The folders held in memory, for a decrypted document: by default the constructor's working
  // folder stands for one; empty, none has room.
  std::vector<std::string> memoryFolders;
  // Scripted answers of the input and password prompts, in order: typed text (OK), or Cancel
  // (empty text).
  // A prompt with no answer left fails the test (std::logic_error).
  void AnswerPrompt(std::string text);
  void CancelPrompt();
  // Called for every window the host creates, before its Load: the place to set knobs on a
  // window that the program shows itself.
  std::function<void(SimWindow&)> onWindowCreated;
  // Called for every call of a hosted component's method that was accepted and recorded.
  std::function<void(SimControl&, const Invocation&)> onInvoke;
  // Called for every call of a PDF control that was accepted and recorded.
  std::function<void(SimPdfControl&, const DocumentCall&)> onDocumentCall;

  // The platform's guard around an event raised from outside. Gives whether the handler ran to
  // its end: false when the run had already ended (nothing runs), or when a failure or the end
  // of the process stopped it.
  bool Raise(const std::function<void()>& event);

  // The user clicks a control of a shown window (false when the window is not shown and
  // visible, or the run has ended). Fails the test when the control does not exist.
  bool Click(Form& form, std::string_view control);
  // The user presses one of the design's keys (false when the window is not shown and
  // visible, the design has no such key, or the run has ended).
  bool Key(Form& form, std::string_view key);
  // The user closes the window from its title bar (false without a control box).
  bool Close(Form& form);

  // The form's window while loaded, else nullptr.
  SimWindow* Find(const Form& form) const;
  // The form's window while loaded, else the last one made for it; fails the test
  // (std::logic_error) when the host never made one.
  SimWindow& WindowOf(const Form& form) const;

  // ---- Records ----
  // The event log, in order: "frmPDF.Load", "shown frmPDF", "frmPDF.Resize",
  // "frmPDF.cmdNext.Click", "frmPDF.Unload", "unloaded frmPDF", "message <text>",
  // "prompt <prompt>", "note frmPDF <text>", "AcroPDF1.SetZoom", "delete <path>", "shell open
  // <address>", "previous instance query", "raise previous instance", "remove left copies", "report
  // <number>", "process ended".
  const std::vector<std::string>& Log() const { return log_; }
  // The position of the first log entry equal to `entry`, or -1.
  int Position(std::string_view entry) const;
  std::vector<MessageRecord> messages;
  std::vector<PromptRecord> prompts;
  std::vector<std::string> notes;  // the texts of the notes shown over a window
  std::vector<ShellRecord> shellOpens;
  std::optional<Report> report;
  std::vector<std::string> instanceQueries;   // the identity each query named
  std::vector<std::string> abnormalEndPaths;  // what the program asked to delete at such an end
  std::optional<int> exitStatus;              // once the run has ended
  RunEnd End() const { return end_; }
  bool Ended() const { return end_ != RunEnd::Running; }

  void Note(std::string entry) { log_.push_back(std::move(entry)); }

 private:
  friend class SimWindow;
  SimWindow& Create(Form& form);
  void FirstShow(SimWindow& window);
  void RaiseResize(SimWindow& window);

  std::string ownFilePath_;
  native::PlatformFiles files_;
  native::PlatformCryptography crypto_;
  std::deque<std::optional<std::string>> answers_;
  std::vector<std::unique_ptr<SimWindow>> made_;  // every window ever made, kept to the end
  std::map<const Form*, SimWindow*> loaded_;
  std::vector<std::string> log_;
  RunEnd end_ = RunEnd::Running;
  int depth_ = 0;
  std::int32_t nextHandle_ = 0x10010;
};

}  // namespace zarqenta::sim
