#pragma once

// The bound on the time the PDF engine may be held. QtPdf can't be interrupted: a document whose
// page tree lists itself never finishes loading on the user-interface thread, and a page whose
// drawing never ends keeps the PDF view's render worker inside the engine for ever, while the
// user-interface thread waits for it at its next call (closing the document, another document).
// Each call on the user-interface thread that may take long is watched, and so is each render on
// the worker; a probe also asks the engine a question that takes no time every so often, under a
// watch of its own, to find it held. A watched call that outlasts the bound has the watchdog's
// own thread end the run. Standard C++ only: the PDF view and the host share it.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <list>
#include <mutex>
#include <thread>

namespace zarqenta::desktop {

class EngineWatchdog {
  struct Slot {
    std::chrono::steady_clock::time_point deadline;
    bool reported = false;  // `expired` has run for it
  };

 public:
  // `expired` runs on the watchdog's thread once a watched call has lasted `bound`, while the
  // call is still inside; the program's own ends the process there (slow_document.h).
  EngineWatchdog(std::chrono::milliseconds bound, std::function<void()> expired);
  ~EngineWatchdog();
  EngineWatchdog(const EngineWatchdog&) = delete;
  EngineWatchdog& operator=(const EngineWatchdog&) = delete;

  // Watches the calls made during its life, on the thread that made it; any thread may have
  // watches of its own at the same time. The time of each watch counts from its start, so a
  // watch inside another changes nothing for the outer one. Given no watchdog, it watches
  // nothing.
  class Watch {
   public:
    explicit Watch(EngineWatchdog* watchdog);
    ~Watch();
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;

   private:
    EngineWatchdog* watchdog_;
    std::list<Slot>::iterator slot_;
  };

 private:
  void Run();

  const std::chrono::milliseconds bound_;
  const std::function<void()> expired_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::list<Slot> open_;  // the watches open now, oldest first
  bool stopping_ = false;
  std::thread thread_;  // last: it starts once everything above is there
};

// Asks the engine, every `interval` and under a watch, the question `ask` gives, on a thread of
// its own for as long as it lives. The question must take no time unless someone else holds
// the engine.
class EngineProbe {
 public:
  EngineProbe(EngineWatchdog& watchdog, std::chrono::milliseconds interval,
              std::function<void()> ask);
  // Waits for a question being asked to be answered.
  ~EngineProbe();
  EngineProbe(const EngineProbe&) = delete;
  EngineProbe& operator=(const EngineProbe&) = delete;

 private:
  void Run();

  EngineWatchdog& watchdog_;
  const std::chrono::milliseconds interval_;
  const std::function<void()> ask_;
  std::mutex mutex_;
  std::condition_variable stop_;
  bool stopping_ = false;
  std::thread thread_;  // last
};

}  // namespace zarqenta::desktop
