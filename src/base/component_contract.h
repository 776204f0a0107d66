#pragma once

// What windows, controls and hosted components answer to when they are reached late-bound: their
// property names, which of them may only be read, their methods with dispatch identifiers and
// argument counts (the PDF control's document members are typed: document_control.h). Both hosts
// answer by these tables and the program calls by them, so the three can't drift apart.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/design.h"

namespace zarqenta {

// Whether two member names are the same: letters of ASCII compared without regard to case, as
// late-bound names are matched.
bool SameMemberName(std::string_view a, std::string_view b);

// The properties of windows and controls.
enum class Property {
  Left,
  Top,
  Width,   // a window's outer width, frame included
  Height,  // a window's outer height, frame included
  X1,      // a line's end points
  Y1,
  X2,
  Y2,
  ScaleWidth,  // a window's client area
  ScaleHeight,
  Name,
  Caption,  // windows and command buttons
  Visible,
  Enabled,  // controls
  Index,    // controls in a control array
  MdiChild,
  WindowHandle,
  WindowState,  // a window's: kNormalWindow, kMinimizedWindow or kMaximizedWindow
};

// The values of WindowState.
inline constexpr int kNormalWindow = 0;
inline constexpr int kMinimizedWindow = 1;
inline constexpr int kMaximizedWindow = 2;

// The property a window answers to by that name, in any letter case; fails with 438 when a
// window has none of that name.
Property WindowProperty(std::string_view name);
// The property a control of that design answers to: a line has its end points in place of
// Left, Top, Width and Height, only a command button has a caption and only a control in a
// control array an index. Fails with 438 otherwise.
Property ControlProperty(const ControlDesign& control, std::string_view name);
// Fails with 383 when the property may only be read (Name, Index, ScaleWidth, ScaleHeight,
// MDIChild, hWnd, WindowState).
void CheckWritable(Property property);

// The method every control but a line has: Move(left, top[, width[, height]]).
inline constexpr std::string_view kMoveMethod = "Move";
// Fails with 450 unless Move has two to four arguments.
void CheckMoveArguments(std::size_t count);

// Dispatch identifiers of the hosted components' late-bound methods (the PDF control is reached
// typed: document_control.h).
namespace dispid {
// The web browser.
inline constexpr std::int32_t kNavigate2 = 500;  // Navigate2(URL[, Flags, Target, PostData,
                                                 // Headers]): only the address is used
}  // namespace dispid

// A method of a hosted component.
struct MethodContract {
  ControlKind component;
  std::string_view name;
  std::int32_t dispid;
  std::size_t leastArguments;
  std::size_t mostArguments;
};

// The method of that component by dispatch identifier, or by name in any letter case; fails with
// 438 when it has none.
const MethodContract& MethodById(ControlKind component, std::int32_t dispid);
const MethodContract& MethodByName(ControlKind component, std::string_view name);
// Whether the component has a method of that name.
bool HasMethod(ControlKind component, std::string_view name);
// Fails with 450 when the count is outside what the method takes.
void CheckArguments(const MethodContract& method, std::size_t count);

}  // namespace zarqenta
