#pragma once

// One build on a thread of its own, so the window answers while a large document is written:
// its progress, warnings and end come back as signals on the window's thread, and Cancel stops
// it at the next chunk, leaving nothing at the output.

#include <QObject>
#include <QThread>
#include <atomic>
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
  std::atomic<bool> cancel_{false};
};

}  // namespace zarqenta::publisher
