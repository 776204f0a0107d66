#pragma once

// One build on a thread of its own, so the window answers while a large document is written:
// its progress, warnings and end come back as signals on the window's thread, and Cancel stops
// it at the next chunk, leaving nothing at the output. Pause holds it at the next chunk until
// Resume or Cancel, while the window asks whether to stop it.

#include <QObject>
#include <QThread>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>

#include "base/secret.h"
#include "brand/options.h"

namespace zarqenta::publisher {

class BuildWorker : public QObject {
  Q_OBJECT

 public:
  explicit BuildWorker(QObject* parent = nullptr);
  ~BuildWorker() override;

  // Starts the build of `options`, handing `password` over to the build (moved, never copied)
  // when the options ask for one; it is wiped when the build ends. Called again only once the
  // last build told its end.
  void Start(const brand::BuildOptions& options, Secret password);
  void Cancel();
  // Holds the build at its next chunk until Resume or Cancel.
  void Pause();
  void Resume();
  // Whether the build is waiting at a chunk, held by Pause.
  bool Held() const;
  bool Running() const;

 signals:
  // Percent of the bytes to write that are written.
  void progressed(int percent);
  void warned(const QString& warning);
  void succeeded(const QString& summary);
  void failed(const QString& message);
  void cancelled();

 private:
  QThread* thread_ = nullptr;
  // Whether the build goes on, at each chunk.
  bool GoOn();

  std::atomic<bool> cancel_{false};
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  bool paused_ = false;  // under mutex_
  bool held_ = false;    // under mutex_: the build waits at a chunk
};

}  // namespace zarqenta::publisher
