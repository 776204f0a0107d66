/*
 * Runs one build at a time on its own thread and turns the build's callbacks into signals. The two
 * threads share cancel_, paused_ and held_ under mutex_; the build looks at them in GoOn, called
 * from its progress hook, so a stop or a hold takes effect only there. Start waits for the former
 * thread before it clears the flags.
 */
#include "publisher/build_worker.h"

#include <exception>

#include "base/failure.h"
#include "base/secret.h"
#include "brand/build.h"
#include "brand/tool_error.h"
#include "native_platform.h"

namespace zarqenta::publisher {

BuildWorker::BuildWorker(QObject* parent) : QObject(parent) {}

BuildWorker::~BuildWorker() {
  // The thread's function uses this object, so it must be over before the members go; Cancel also
  // wakes a paused build.
  if (thread_ != nullptr) {
    Cancel();
    thread_->wait();
  }
}

bool BuildWorker::Running() const {
  return thread_ != nullptr && thread_->isRunning();
}

void BuildWorker::Cancel() {
  const std::lock_guard lock(mutex_);
  cancel_ = true;
  wake_.notify_all();
}

void BuildWorker::Pause() {
  const std::lock_guard lock(mutex_);
  paused_ = true;
}

void BuildWorker::Resume() {
  const std::lock_guard lock(mutex_);
  paused_ = false;
  wake_.notify_all();
}

bool BuildWorker::Held() const {
  const std::lock_guard lock(mutex_);
  return held_;
}

bool BuildWorker::GoOn() {
  std::unique_lock lock(mutex_);
  // Set under the lock that wait releases, so Held can read it meanwhile. Cancel ends the wait
  // even while paused.
  held_ = paused_ && !cancel_;
  wake_.wait(lock, [this] { return !paused_ || cancel_; });
  held_ = false;
  return !cancel_;
}

void BuildWorker::Start(const brand::BuildOptions& options, Secret password) {
  if (thread_ != nullptr) {
    // The last build has told its end; its thread is at most returning.
    thread_->wait();
    delete thread_;
  }
  {
    const std::lock_guard lock(mutex_);
    cancel_ = false;
    paused_ = false;
  }
  // Signals emitted on the build's thread reach the window's thread queued.
  thread_ = QThread::create([this, options, password = std::move(password)]() mutable {
    brand::BuildHooks hooks;
    hooks.password = [&password] { return std::move(password); };
    hooks.warn = [this](const std::string& warning) {
      emit warned(QString::fromStdString(warning));
    };
    // Starts at -1 so that 0 is told too. 3 of 8 bytes gives 37, told once however many chunks in
    // a row give it; a total of 0 counts as 100.
    int shown = -1;
    hooks.progress = [this, &shown](std::int64_t written, std::int64_t total) {
      const int percent = total > 0 ? static_cast<int>(written * 100 / total) : 100;
      if (percent != shown) {
        shown = percent;
        emit progressed(percent);
      }
      return GoOn();
    };
    try {
      native::PlatformCryptography crypto;
      const brand::BuildResult result = brand::Build(options, crypto, hooks);
      emit succeeded(QString::fromStdString(result.summary));
    } catch (const brand::BuildCancelled&) {
      emit cancelled();
    } catch (const Failure& f) {
      emit failed(
          QString("%1 (error %2)").arg(QString::fromStdString(f.Description())).arg(f.Number()));
    } catch (const std::exception& e) {
      emit failed(QString::fromStdString(e.what()));
    }
    password.Wipe();  // a build that never asked for it
  });
  thread_->start();
}

}  // namespace zarqenta::publisher
