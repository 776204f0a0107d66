#pragma once

// What the viewer and its web process (web_process.h) tell each other over their socket pair,
// one message a datagram. The viewer says where the view goes, how large it is, what it shows
// and when it gives the page the keyboard; the web process says when its view is made, which
// links the page asks the desktop's browser to open, and when the page takes the keyboard or
// hands it on.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace zarqenta::desktop::web_process {

// The viewer's: show the view inside this native window, at this size.
struct Embed {
  std::uint64_t window = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  bool operator==(const Embed&) const = default;
};

// The viewer's: load this address.
struct Navigate {
  std::string address;
  bool operator==(const Navigate&) const = default;
};

// The viewer's: the view's place has this size now.
struct Resize {
  std::int32_t width = 0;
  std::int32_t height = 0;
  bool operator==(const Resize&) const = default;
};

// The web process's: the engine runs and its view is made.
struct Ready {
  bool operator==(const Ready&) const = default;
};

// The web process's: the page asked for this address in the desktop's browser.
struct OpenLink {
  std::string address;
  bool operator==(const OpenLink&) const = default;
};

// Where the page's keyboard focus goes when the view is given the keyboard.
enum class FocusEntry : std::uint8_t {
  kCurrent = 0,  // where it was (the window was activated again, or Tab wrapped onto the page)
  kFirst = 1,    // the page's first part: Tab came from before the view
  kLast = 2,     // the page's last part: Shift+Tab came from after it
};

// The viewer's: the view has the keyboard now; the page takes it.
struct Focus {
  FocusEntry entry = FocusEntry::kCurrent;
  bool operator==(const Focus&) const = default;
};

// The web process's: the page took the keyboard of itself (the reader clicked in it).
struct Focused {
  bool operator==(const Focused&) const = default;
};

// The web process's: Tab (forward) or Shift+Tab went past the page's last or first part; the
// keyboard goes back to the viewer's window, to what comes after or before the view.
struct FocusLeft {
  bool forward = true;
  bool operator==(const FocusLeft&) const = default;
};

using Message = std::variant<Embed, Navigate, Resize, Ready, OpenLink, Focus, Focused, FocusLeft>;

// The longest message either side sends or takes, in bytes.
inline constexpr std::size_t kMaxMessageBytes = 64 * 1024;
// The largest width or height a view is given, in pixels.
inline constexpr std::int32_t kMaxExtent = 32767;

// The message's bytes: its kind, then its fields, numbers little-endian, an address as the rest
// of the message. Empty when the message can't be sent as it is (an address too long, an extent
// out of range, no window).
std::vector<std::uint8_t> Encode(const Message& message);

// The message these bytes make; none when they are not one a peer sends: an unknown kind, a
// length that does not fit it, an extent out of range, no window, an empty address, a focus
// entry or direction of no known value.
std::optional<Message> Decode(std::span<const std::uint8_t> bytes);

}  // namespace zarqenta::desktop::web_process
