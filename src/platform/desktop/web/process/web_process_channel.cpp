/*
 * Carries messages over a packet socket, one to a packet, so no length prefix or reassembly is
 * needed. The notifier wakes ReadAll, which hands on messages until the socket is empty; Send
 * writes directly and queues nothing.
 */
#include "web/process/web_process_channel.h"

#include <sys/socket.h>

#include <QPointer>
#include <QSocketNotifier>
#include <cerrno>
#include <vector>

namespace zarqenta::desktop::web_process {

Channel::Channel(posix::UniqueFd socket, Events events)
    : socket_(std::move(socket)),
      events_(std::move(events)),
      notifier_(std::make_unique<QSocketNotifier>(socket_.Get(), QSocketNotifier::Read)) {
  connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { ReadAll(); });
}

// Defined here because the header only declares QSocketNotifier, and unique_ptr needs the whole
// type to delete it.
Channel::~Channel() = default;

bool Channel::Send(const Message& message) {
  if (!socket_.Valid()) return false;
  const std::vector<std::uint8_t> bytes = Encode(message);
  if (bytes.empty()) return false;
  for (;;) {
    const ssize_t n =
        ::send(socket_.Get(), bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    // A full socket buffer gives false too, and the message is not kept for later.
    return n == static_cast<ssize_t>(bytes.size());
  }
}

void Channel::Close() {
  // The notifier goes first, so that it never watches a closed descriptor.
  notifier_.reset();
  socket_.Reset();
}

void Channel::CloseOfItself() {
  Close();
  if (events_.closed) events_.closed();
}

void Channel::ReadAll() {
  // A handler may close the channel, or delete it: nothing is touched after it is gone.
  QPointer<Channel> alive(this);
  // MSG_TRUNC makes recv return a packet's real length even when the buffer cuts it short, which
  // is how one that is too long is noticed.
  std::vector<std::uint8_t> buffer(kMaxMessageBytes + 1);
  while (alive && socket_.Valid()) {
    const ssize_t n = ::recv(socket_.Get(), buffer.data(), buffer.size(), MSG_DONTWAIT | MSG_TRUNC);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    // The other end went (0), the socket failed, or a message longer than any peer sends.
    if (n <= 0 || static_cast<std::size_t>(n) > kMaxMessageBytes) {
      CloseOfItself();
      return;
    }
    const std::optional<Message> message =
        Decode(std::span<const std::uint8_t>(buffer.data(), static_cast<std::size_t>(n)));
    if (!message) {
      CloseOfItself();
      return;
    }
    if (events_.message) events_.message(*message);
  }
}

}  // namespace zarqenta::desktop::web_process
