#include "document/working_copy_fill.h"

#include <QTimer>
#include <mutex>
#include <utility>

#include "base/failure.h"
#include "base/files.h"

namespace zarqenta::desktop {

namespace {

// The longest the working copy's writing waits for the document's first page to show.
constexpr std::chrono::milliseconds kFillStartBound{1000};

}  // namespace

class WorkingCopyFill::DamageRelay {
 public:
  explicit DamageRelay(std::function<void()> tell) : tell_(std::move(tell)) {}
  void Tell() {
    std::lock_guard lock(mutex_);
    if (tell_) tell_();
  }
  void Drop() {
    std::lock_guard lock(mutex_);
    tell_ = nullptr;
  }

 private:
  std::mutex mutex_;
  std::function<void()> tell_;
};

WorkingCopyFill::WorkingCopyFill(std::function<void(int)> failed)
    : failed_(std::move(failed)), context_(std::make_unique<QObject>()) {}

WorkingCopyFill::~WorkingCopyFill() {
  Stop();
}

void WorkingCopyFill::Start(posix::PosixFiles& files, std::int64_t position, std::int64_t size,
                            DigestCheck check) {
  Stop();
  // Descriptors of the fill's own: the table closes the own file when the extraction ends. The
  // working copy's shares the table's lock, which the fill turns shared at its end.
  posix::UniqueFd own = files.Duplicate(kOwnFile);
  posix::UniqueFd copy = files.Duplicate(kWorkingCopy);
  RegionCheck regionCheck{check.chunks, check.crypto, nullptr};
  posix::UniqueFd regionFile = files.Duplicate(kOwnFile);
  fill_ = std::make_unique<posix::BackgroundFill>(
      std::move(own), position - 1, size, std::move(copy),
      [this](int failureNumber) {
        if (failureNumber == 0) return;
        // On the fill's thread: the message and the end belong to the user-interface thread.
        QMetaObject::invokeMethod(
            context_.get(), [this, failureNumber] { Failed(fill_.get(), failureNumber); },
            Qt::QueuedConnection);
      },
      true, std::move(check));
  posix::BackgroundFill* fill = fill_.get();
  if (regionCheck.chunks) {
    // On the thread that read (the render worker perhaps): brought to the user-interface thread.
    relay_ = std::make_shared<DamageRelay>([this, fill] {
      QMetaObject::invokeMethod(
          context_.get(), [this, fill] { Failed(fill, err::kInvalidFormat); },
          Qt::QueuedConnection);
    });
    regionCheck.damaged = [relay = relay_] { relay->Tell(); };
  }
  regions_.Set(std::move(regionFile), std::move(regionCheck));
  // The writing starts once the document's first page is on the screen, so that it does not
  // slow that page down, or after a bound for a window that never shows one.
  regions_.SetOnShown([fill] { fill->Go(); });
  QTimer::singleShot(kFillStartBound, context_.get(), [this, fill] {
    if (fill_.get() == fill) fill->Go();
  });
}

void WorkingCopyFill::Stop() {
  if (relay_) relay_->Drop();
  relay_.reset();
  fill_.reset();
  regions_.Clear();
}

void WorkingCopyFill::MessageShown() {
  ++messagesShown_;
}

void WorkingCopyFill::MessageAnswered() {
  --messagesShown_;
  if (messagesShown_ > 0 || !failureHeld_) return;
  // After the program has gone on from the message: a run that ends after it has stopped the
  // fill by then, and the failure is moot; one that goes on is told now.
  const int failureNumber = *failureHeld_;
  failureHeld_.reset();
  const posix::BackgroundFill* fill = fill_.get();
  QMetaObject::invokeMethod(
      context_.get(), [this, fill, failureNumber] { Failed(fill, failureNumber); },
      Qt::QueuedConnection);
}

void WorkingCopyFill::Failed(const posix::BackgroundFill* fill, int failureNumber) {
  // A fill stopped since (its copy deleted, a run that ends) has nothing left to tell.
  if (fill == nullptr || fill != fill_.get()) return;
  // A message the program shows, of a failure of its own perhaps, is answered first: one
  // message at a time, and none about a copy the run is about to delete.
  if (messagesShown_ > 0) {
    failureHeld_ = failureNumber;
    return;
  }
  failed_(failureNumber);
}

}  // namespace zarqenta::desktop
