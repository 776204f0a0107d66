#include "x11/instance_raise.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QWidget>
#include <cstdlib>
#include <limits>
#include <memory>

#include "posix/unique_fd.h"

namespace zarqenta::desktop {

namespace {

// The longest text a window identifier takes: ten digits and the line end.
constexpr std::size_t kMaxPublishedBytes = 11;

// A reply of xcb's, which the caller frees.
template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

template <typename T>
Reply<T> Owned(T* reply) {
  return Reply<T>(reply, &std::free);
}

// The connection of the X11 desktop the program runs on; null on any other.
xcb_connection_t* X11Connection() {
  if (qGuiApp == nullptr) return nullptr;
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  return x11 == nullptr ? nullptr : x11->connection();
}

}  // namespace

std::string InstanceWindowPath(const std::string& lockPath) {
  return lockPath + ".window";
}

void PublishInstanceWindow(const std::string& lockPath, const QWidget& window) {
  const std::string path = InstanceWindowPath(lockPath);
  const std::string text = std::to_string(static_cast<std::uint64_t>(window.winId())) + "\n";
  // mkostemp makes the file new (never through a link) with mode 0600.
  std::string temporary = path + ".XXXXXX";
  posix::UniqueFd fd(::mkostemp(temporary.data(), O_CLOEXEC));
  if (!fd.Valid()) return;
  const bool written =
      ::write(fd.Get(), text.data(), text.size()) == static_cast<ssize_t>(text.size());
  if (fd.Close() != 0 || !written || ::rename(temporary.c_str(), path.c_str()) != 0) {
    ::unlink(temporary.c_str());
  }
}

void ForgetInstanceWindow(const std::string& lockPath) {
  ::unlink(InstanceWindowPath(lockPath).c_str());
}

std::optional<std::uint32_t> ParseWindowIdentifier(std::string_view text) {
  if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
  if (text.empty() || text.size() > kMaxPublishedBytes - 1 || text.front() == '0') {
    return std::nullopt;
  }
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  if (value > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  return static_cast<std::uint32_t>(value);
}

std::optional<std::uint32_t> PublishedInstanceWindow(const std::string& lockPath) {
  posix::UniqueFd fd(
      ::open(InstanceWindowPath(lockPath).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!fd.Valid()) return std::nullopt;
  struct stat st {};
  if (::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() ||
      st.st_size > static_cast<off_t>(kMaxPublishedBytes)) {
    return std::nullopt;
  }
  // One byte more than the longest text, so that a file that grew since is refused too.
  char buffer[kMaxPublishedBytes + 1];
  const ssize_t n = ::pread(fd.Get(), buffer, sizeof buffer, 0);
  if (n < 0 || static_cast<std::size_t>(n) > kMaxPublishedBytes) return std::nullopt;
  return ParseWindowIdentifier(std::string_view(buffer, static_cast<std::size_t>(n)));
}

void RaiseWindowOfInstance(const std::string& lockPath) {
  xcb_connection_t* connection = X11Connection();
  if (connection == nullptr) return;
  const std::optional<std::uint32_t> window = PublishedInstanceWindow(lockPath);
  if (!window) return;
  // The window's root window, which also shows that the window is still there.
  xcb_generic_error_t* error = nullptr;
  auto geometry =
      Owned(xcb_get_geometry_reply(connection, xcb_get_geometry(connection, *window), &error));
  std::free(error);
  if (!geometry) return;
  constexpr std::string_view kActiveWindow = "_NET_ACTIVE_WINDOW";
  auto atom = Owned(xcb_intern_atom_reply(
      connection,
      xcb_intern_atom(connection, 1, static_cast<std::uint16_t>(kActiveWindow.size()),
                      kActiveWindow.data()),
      nullptr));
  if (!atom || atom->atom == XCB_ATOM_NONE) return;

  // EWMH: source indication 2 (a pager, which a window manager obeys), no time stamp, no window
  // of the requester's active.
  xcb_client_message_event_t event{};
  event.response_type = XCB_CLIENT_MESSAGE;
  event.format = 32;
  event.window = *window;
  event.type = atom->atom;
  event.data.data32[0] = 2;
  event.data.data32[1] = XCB_CURRENT_TIME;
  event.data.data32[2] = XCB_NONE;
  const xcb_void_cookie_t sent = xcb_send_event_checked(
      connection, 0, geometry->root,
      XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
      reinterpret_cast<const char*>(&event));
  // Waits until the server has taken it: the process ends right after.
  std::free(xcb_request_check(connection, sent));
}

}  // namespace zarqenta::desktop
