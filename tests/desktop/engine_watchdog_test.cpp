// The engine watchdog and its probe.

#include "engine/engine_watchdog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "qt_host_fixture.h"

namespace zarqenta::desktop {
namespace {

// What the watchdog's end did: how often it ran and on which thread, and a wait for it.
class ExpiryRecord {
 public:
  std::function<void()> Expired() {
    return [this] {
      std::lock_guard lock(mutex_);
      ++count_;
      thread_ = std::this_thread::get_id();
      changed_.notify_all();
    };
  }
  // Waits until it has run `count` times in all; false when it has not within `limit`.
  bool WaitFor(int count, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return count_ >= count; });
  }
  int Count() {
    std::lock_guard lock(mutex_);
    return count_;
  }
  std::thread::id Thread() {
    std::lock_guard lock(mutex_);
    return thread_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int count_ = 0;
  std::thread::id thread_;
};

TEST(EngineWatchdog, ACallThatOutlastsTheBoundIsEndedFromAnotherThreadWhileStillInside) {
  ExpiryRecord record;
  EngineWatchdog watchdog(milliseconds(50), record.Expired());
  {
    EngineWatchdog::Watch call(&watchdog);
    // The engine call that never returns, until the watchdog has acted.
    ASSERT_TRUE(record.WaitFor(1));
    EXPECT_NE(record.Thread(), std::this_thread::get_id());
    // One end for one call, however long it goes on.
    std::this_thread::sleep_for(milliseconds(200));
    EXPECT_EQ(record.Count(), 1);
  }
  // The next call has its own bound.
  EngineWatchdog::Watch next(&watchdog);
  EXPECT_TRUE(record.WaitFor(2));
}

TEST(EngineWatchdog, CallsWithinTheBoundAreNeverEnded) {
  ExpiryRecord record;
  EngineWatchdog watchdog(milliseconds(300), record.Expired());
  // The time counts from each call, not from the watchdog's start.
  std::this_thread::sleep_for(milliseconds(400));
  for (int i = 0; i < 20; ++i) {
    EngineWatchdog::Watch call(&watchdog);
    EngineWatchdog::Watch inner(&watchdog);
  }
  EngineWatchdog::Watch unwatched(nullptr);
  std::this_thread::sleep_for(milliseconds(600));
  EXPECT_EQ(record.Count(), 0);
}

TEST(EngineWatchdog, WatchesInsideAWatchKeepItsTime) {
  ExpiryRecord record;
  EngineWatchdog watchdog(milliseconds(100), record.Expired());
  EngineWatchdog::Watch outer(&watchdog);
  // Short calls inside, each well within the bound, neither end the outer watch nor give it a
  // new bound.
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (record.Count() == 0 && std::chrono::steady_clock::now() < limit) {
    EngineWatchdog::Watch inner(&watchdog);
    std::this_thread::sleep_for(milliseconds(10));
  }
  EXPECT_EQ(record.Count(), 1);
}

TEST(EngineWatchdog, EachThreadsWatchesCountFromTheirOwnStart) {
  ExpiryRecord record;
  EngineWatchdog watchdog(milliseconds(500), record.Expired());
  // Short watches on two threads that overlap one another all the time are never one long
  // call.
  std::atomic<bool> done = false;
  auto shortCalls = [&] {
    while (!done) {
      EngineWatchdog::Watch call(&watchdog);
      std::this_thread::sleep_for(milliseconds(20));
    }
  };
  std::thread one(shortCalls);
  std::this_thread::sleep_for(milliseconds(10));
  std::thread two(shortCalls);
  std::this_thread::sleep_for(milliseconds(1000));
  done = true;
  one.join();
  two.join();
  EXPECT_EQ(record.Count(), 0);
  // A long call on one thread is ended while another thread's calls come and go.
  {
    EngineWatchdog::Watch longCall(&watchdog);
    done = false;
    std::thread other(shortCalls);
    EXPECT_TRUE(record.WaitFor(1));
    done = true;
    other.join();
  }
}

TEST(EngineProbe, AnEngineHeldElsewhereKeepsTheProbesQuestionWaitingTillTheWatchdogActs) {
  ExpiryRecord record;
  EngineWatchdog watchdog(milliseconds(200), record.Expired());
  std::mutex engine;  // what the probe's question waits for
  std::atomic<int> asked = 0;
  {
    EngineProbe probe(watchdog, milliseconds(20), [&] {
      std::lock_guard lock(engine);
      ++asked;
    });
    // The engine free: many questions, each answered at once.
    std::this_thread::sleep_for(milliseconds(600));
    EXPECT_GT(asked.load(), 5);
    EXPECT_EQ(record.Count(), 0);
    // Held by someone else, as QtPdf's render worker holds it drawing a page for ever.
    std::unique_lock held(engine);
    EXPECT_TRUE(record.WaitFor(1));
  }
}

}  // namespace
}  // namespace zarqenta::desktop
