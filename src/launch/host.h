#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "launch/design.h"
#include "launch/failure.h"
#include "launch/files.h"
#include "launch/value.h"

namespace zarqenta {

inline constexpr int kTwipsPerPixel = 15;

// Message box styles.
inline constexpr int kInformation = 64;
inline constexpr int kCritical = 16;

inline constexpr std::string_view kApplicationTitle = "Zarqenta";

// How an input prompt's field shows what is typed: as typed, or masked.
enum class Echo { Normal, Masked };

// A window or a control, reached late-bound. Member names match in any case. A missing
// member fails with 438.
//
// Geometry is in twips (15 a pixel) and reads back as applied, in whole pixels, as a Single.
// Controls: "Left", "Top", "Width", "Height" (a negative size fails with 380), "Name",
// "Caption", "Visible", "Index" (fails with 438 outside a control array), and for a line
// "X1", "Y1", "X2", "Y2"; the method "Move" takes two to four arguments (left, top, width,
// height). Windows: "Caption", "Left", "Top", "Width", "Height" (outer size, frame included),
// "ScaleWidth", "ScaleHeight" (client area), "Name", "Visible", "MDIChild", "hWnd".
class Object {
 public:
  virtual ~Object() = default;
  virtual Value Get(std::string_view property) = 0;
  virtual void Set(std::string_view property, const Value& value) = 0;
  virtual Value Call(std::string_view method, std::span<const Value> args) = 0;
  // A method of a hosted component by dispatch identifier; the result is the method's.
  virtual Value Invoke(std::int32_t dispid, std::span<const Value> args) = 0;
  // Whether this is a Line control.
  virtual bool IsLine() const = 0;
};

// A window the host built from a design.
class Window : public Object {
 public:
  // Every control of the window, those inside containers too, in one stable order: the order
  // of the design.
  virtual std::vector<Object*> Controls() = 0;
  // A control by its name (any case); fails with 438 when the window has none of that name.
  virtual Object& Control(std::string_view name) = 0;
};

// A window class of the program: its design and one handler per event. The host creates the
// window from the design, attaches it and raises the events.
class Form {
 public:
  virtual ~Form() = default;
  virtual const WindowDesign& Design() const = 0;

  virtual void Load() {}
  virtual void Resize() {}
  virtual void Unload() {}
  virtual void Click(std::string_view /*control*/) {}

  // The window while the form is loaded; fails with 91 when it is not.
  Window& Me() const {
    if (window_ == nullptr) throw Failure(err::kObjectNotSet);
    return *window_;
  }
  bool IsLoaded() const { return window_ != nullptr; }

  // Called by the host when it creates the window (before Load) and when it removes it.
  void Attach(Window* window) { window_ = window; }

 private:
  Window* window_ = nullptr;
};

// Everything the platform supplies to the program, all on the user-interface thread.
class Host {
 public:
  virtual ~Host() = default;

  // Whether another instance of this program is running.
  virtual bool PreviousInstance() = 0;
  // Modal, one OK button; untitled shows the application title.
  virtual void MessageBox(std::string_view text, int style,
                          std::optional<std::string_view> title = std::nullopt) = 0;
  // Modal, one text field shown as `echo` asks, OK and Cancel; Cancel or closing gives empty
  // text.
  virtual std::string InputPrompt(std::string_view prompt, std::string_view title, Echo echo) = 0;
  // Ends the process at once; no unload handling runs and nothing after the call runs.
  [[noreturn]] virtual void EndProcess() = 0;

  // Start-up: creates the start-up window, runs its Load, then shows it if still loaded.
  virtual void Start(Form& startup) = 0;
  // Creates the form's single window if needed, runs Load, shows it non-modally without owner
  // and raises the first Resize.
  virtual void Show(Form& form) = 0;
  // Runs Unload, then removes the window. Unloaded within its own Load, it is never shown.
  // When no window is left the process ends.
  virtual void Unload(Form& form) = 0;

  virtual Files& FileTable() = 0;
  // The path that opens the program's own file.
  virtual std::string OwnFilePath() = 0;
  // The private folder that holds working copies, created when missing and checked; the
  // returned path ends with "/". Fails with 70 when it is not safe to use.
  virtual std::string WorkingFolder() = 0;
  // Fails when the file is missing (53) or may not be removed (70).
  virtual void DeleteFile(const std::string& path) = 0;
  // Opens an address in the desktop's default handler. Only web addresses (http, https) are
  // opened; anything else is ignored. The result is not reported.
  virtual void ShellOpen(std::int64_t ownerWindow, std::string_view verb,
                         std::string_view address) = 0;
};

// Whether an address may be handed to the desktop's default handler: a web address whose
// scheme, in any letter case, is http or https, followed by "://" and a host.
bool IsWebAddress(std::string_view address);

}  // namespace zarqenta
