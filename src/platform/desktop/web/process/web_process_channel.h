#pragma once

// One end of the socket pair between the viewer and its web process, on the thread that made
// it: messages (web_process_messages.h) go out at once, without waiting, and come in through
// the event loop. The other end's going, or a message no peer sends, closes the channel.

#include <QObject>
#include <functional>
#include <memory>

#include "posix/unique_fd.h"
#include "web/process/web_process_messages.h"

class QSocketNotifier;

namespace zarqenta::desktop::web_process {

class Channel : public QObject {
 public:
  struct Events {
    std::function<void(const Message&)> message;
    // Once, when the channel closes of itself: the other end went, or it sent what no peer
    // sends. Not called for Close().
    std::function<void()> closed;
  };

  // `socket` is a SOCK_SEQPACKET socket of the pair.
  Channel(posix::UniqueFd socket, Events events);
  ~Channel() override;
  Channel(const Channel&) = delete;
  Channel& operator=(const Channel&) = delete;

  // Sends the message without waiting; false when it could not go (the channel is closed, the
  // other end went or reads nothing, or the message can't be encoded).
  bool Send(const Message& message);
  // Closes this end; the other end finds it closed.
  void Close();
  bool IsOpen() const { return socket_.Valid(); }

 private:
  void ReadAll();
  void CloseOfItself();

  posix::UniqueFd socket_;
  Events events_;
  std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace zarqenta::desktop::web_process
