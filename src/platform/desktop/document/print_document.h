#pragma once

// Printing the document through the platform's print dialog (Qt Print Support). QtPdf 6.4 can
// only draw a page as pixels, so each page is rendered at the resolution the printer needs, its
// own at most kMostDotsPerInch (more adds spool, never sharpness a reader sees), fitted to the
// printable area and centred, annotations included. A page is rendered in bands composited on
// white, so that a large sheet costs a band's memory, and the job goes a page at a time: never
// the whole job in memory.
//
// The dialog offers all pages, the current page and a range; a long document (more than
// kLongDocumentPages) comes with the current page chosen, so that a reader who only presses
// Print does not send a whole manual to the printer. The pages are printed on a worker thread,
// each band's render under the engine lock (engine/engine_lock.h), while a progress dialog with
// Cancel shows; the window goes on answering meanwhile. Cancel stops after the page being
// printed and aborts the job: a printer that can withdraw it does, a file printed to is removed.
// Qt 6.4's own print engine on Linux (the CUPS one) can't withdraw a job, so a system printer
// there gets the pages printed before Cancel.

#include <QObject>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

class QPdfDocument;
class QPrinter;
class QProgressDialog;
class QWidget;

namespace zarqenta::desktop {

class EngineWatchdog;

inline constexpr int kMostDotsPerInch = 300;
inline constexpr int kLongDocumentPages = 50;

// The pages printed, 0-based and inclusive.
struct PrintPages {
  int first = 0;
  int last = 0;
  int Count() const { return last - first + 1; }
};

// The dots an inch a page is rendered at for this printer.
int RenderDotsPerInch(const QPrinter& printer);

// Sets the dialog's choice before it shows: the current page of a long document, else all.
void PreselectPages(QPrinter& printer, int pageCount);
// The pages the dialog's choice names in a document of `pageCount` pages, the reader on
// `currentPage` (0-based); none for an empty document.
std::optional<PrintPages> ChosenPages(const QPrinter& printer, int pageCount, int currentPage);

// Prints the pages on the printer, set up already, on the calling thread: `pagePrinted` is
// called after each page with the pages printed so far, and stops the job when it gives false.
// Gives whether every page was printed.
bool PrintOnPrinter(QPdfDocument& document, QPrinter& printer, PrintPages pages,
                    EngineWatchdog* watchdog, const std::function<bool(int)>& pagePrinted);

// One print job on a worker thread. Its callbacks run on the thread that made it, from its
// event loop.
class PrintJob : public QObject {
 public:
  enum class Outcome { Printed, Cancelled, Failed };

  PrintJob(QPdfDocument& document, std::unique_ptr<QPrinter> printer, PrintPages pages,
           EngineWatchdog* watchdog);
  // Cancels the job and waits for the page being printed.
  ~PrintJob() override;

  std::function<void(int printed, int total)> onProgress;
  std::function<void(Outcome)> onFinished;

  void Start();
  // Stops after the page being printed; the job is aborted.
  void Cancel() { cancelled_ = true; }
  bool Running() const { return running_; }

 private:
  void Run();

  QPdfDocument& document_;
  std::unique_ptr<QPrinter> printer_;
  const PrintPages pages_;
  EngineWatchdog* const watchdog_;
  std::atomic<bool> cancelled_{false};
  bool running_ = false;  // on the job's own thread: until onFinished is called
  std::thread worker_;    // last
};

// The print dialog, then the job with its progress dialog over `parent`'s window.
class PrintRun {
 public:
  // Asks for the printer and the pages; nothing when the reader cancels.
  static std::unique_ptr<PrintRun> Ask(QPdfDocument& document, int currentPage, QWidget* parent,
                                       EngineWatchdog* watchdog);
  ~PrintRun();

  bool Running() const { return job_ && job_->Running(); }

 private:
  PrintRun() = default;

  std::unique_ptr<QProgressDialog> progress_;
  std::unique_ptr<PrintJob> job_;  // after the dialog: it goes first
};

}  // namespace zarqenta::desktop
