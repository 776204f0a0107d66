#pragma once

// A web view shown by a web process (web_process.h): a native window of this process's, in
// which the web process embeds its view, and the channel that tells the web process what the
// view shows and how large it is. Its address is its "url" property, as a view of the web engine
// in this process has it.
//
// The keyboard: the view takes part in its window's Tab order as a view of the web engine in
// this process does. Given the focus, it hands the keyboard to the web process (the page's first
// part after Tab, its last after Shift+Tab); a click in the page gives the view the focus; Tab
// past the page's end moves on to the window's next control, which takes the keyboard back.

#include <QUrl>
#include <QWidget>
#include <functional>
#include <memory>

#include "web/process/web_process_channel.h"

class QTimer;

namespace zarqenta::desktop::web_process {

class View : public QWidget {
  Q_OBJECT
  Q_PROPERTY(QUrl url READ Url WRITE Navigate)

 public:
  struct Events {
    // The web process went after its view was made: the view shows nothing now.
    std::function<void()> lost;
    // The web process went, or did not make its view in time, before it said its view was made:
    // its engine can't run here, and the view never showed anything.
    std::function<void()> unavailable;
    // The view goes: the web process is told by its channel's closing, and may be let go of.
    std::function<void()> gone;
  };

  // A view of the web process at the other end of `socket`.
  View(QWidget* parent, posix::UniqueFd socket, Events events);
  ~View() override;
  View(const View&) = delete;
  View& operator=(const View&) = delete;

  QUrl Url() const { return url_; }
  void Navigate(const QUrl& url);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void OnMessage(const Message& message);
  // Tells the web process the view's size when it is not the one it was told last.
  void SendSize();
  void Lose();
  // The page took the keyboard of itself, or handed it on.
  void OnPageFocused();
  void OnFocusLeft(bool forward);

  Events events_;
  QUrl url_;
  QSize sent_;
  bool lost_ = false;
  bool ready_ = false;        // the web process said its view is made
  bool pageFocused_ = false;  // the focus comes from the page's own taking of the keyboard
  std::unique_ptr<QTimer> readyBound_;
  Channel channel_;
};

}  // namespace zarqenta::desktop::web_process
