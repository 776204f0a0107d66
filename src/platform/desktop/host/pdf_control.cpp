#include "host/pdf_control.h"

#include <QFile>
#include <QPdfDocument>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>
#include <utility>
#include <variant>

#include "base/failure.h"
#include "base/reader_messages.h"
#include "bench/first_paint_report.h"
#include "document/pdf_view.h"
#include "document/print_document.h"
#include "document/region_device.h"
#include "document/region_source.h"
#include "engine/engine_lock.h"
#include "engine/engine_watchdog.h"
#include "reader/reader_tools.h"

namespace zarqenta::desktop {

namespace {

int FailureNumberFor(QPdfDocument::Error error) {
  switch (error) {
    case QPdfDocument::Error::FileNotFound:
      return err::kFileNotFound;
    case QPdfDocument::Error::IncorrectPassword:
      // A document with a password of its own: the program asks the reader for it.
      return err::kDocumentPassword;
    case QPdfDocument::Error::Unknown:
      return err::kPathFileAccess;
    default:
      return err::kInvalidFormat;
  }
}

}  // namespace

PdfControl::PdfControl(const ControlDesign& design, QWidget* parent, FirstPaintReport& report,
                       EngineWatchdog& watchdog, std::chrono::milliseconds probeInterval,
                       const RegionSource& regions)
    : QtControl(design, new PdfView(parent)), watchdog_(watchdog), regions_(regions) {
  view_ = static_cast<PdfView*>(Widget());
  view_->SetWatchdog(&watchdog_);
  document_ = std::make_unique<QPdfDocument>();
  view_->SetDocument(document_.get());
  tools_ = std::make_unique<ReaderTools>(*view_);
  report.Watch(*view_);
  // The first page on the screen lets the working copy's writing begin (region_source.h), once
  // the paint that shows it has gone to the display.
  view_->onPainted = [this, reported = std::move(view_->onPainted), told = false]() mutable {
    if (reported) reported();
    if (!told && view_->ShowsRenderedPage()) {
      told = true;
      QTimer::singleShot(0, view_, [this] { regions_.DocumentShown(); });
    }
  };
  probe_ = std::make_unique<EngineProbe>(watchdog_, probeInterval, [this] { Probe(); });
}

PdfControl::~PdfControl() {
  // A print job stops after its page, before anything here takes the engine it waits for.
  printing_.reset();
  // Letting go of the document waits for a page the render worker is drawing from it.
  EngineWatchdog::Watch watch(&watchdog_);
  probe_.reset();
  // The view lets go of the document, the document of the file, and only then the lock. The
  // view itself may go after the host and its watchdog.
  if (Widget() != nullptr) {
    tools_->DocumentChanged();
    tools_.reset();
    view_->SetDocument(nullptr);
    view_->SetWatchdog(nullptr);
  }
  {
    // Closing the document is a call into the engine (the probe is gone by now).
    EngineLock engine(&watchdog_);
    document_.reset();
  }
  region_.reset();
  lock_.reset();
}

std::optional<double> PdfControl::ShownZoom(float percent) {
  if (std::isnan(percent)) return std::nullopt;
  return std::clamp(static_cast<double>(percent), kLeastZoomPercent, kMostZoomPercent) / 100.0;
}

int PdfControl::ClampedPage(int current, int step, int count) {
  if (count <= 0) return -1;
  long long page = static_cast<long long>(current) + step;
  return static_cast<int>(std::clamp<long long>(page, 0, count - 1));
}

void PdfControl::PrintWithDialog() {
  // The dialog waits for the reader, not for the engine: only the pages' renders are watched.
  // One job at a time: its progress dialog keeps the window from asking for another.
  if (printing_ && printing_->Running()) return;
  if (document_->status() == QPdfDocument::Status::Ready) {
    printing_.reset();
    printing_ = PrintRun::Ask(*document_, view_->CurrentPage(), view_->window(), &watchdog_);
  }
}

// Loading, paging and zooming reach the engine: a load reads the whole page tree, and a new
// layout every page's size.

void PdfControl::GoToFirstPage() {
  EngineWatchdog::Watch watch(&watchdog_);
  GoTo(ClampedPage(0, 0, document_->pageCount()));
}

void PdfControl::GoToLastPage() {
  EngineWatchdog::Watch watch(&watchdog_);
  GoTo(ClampedPage(document_->pageCount() - 1, 0, document_->pageCount()));
}

void PdfControl::GoToNextPage() {
  EngineWatchdog::Watch watch(&watchdog_);
  GoTo(ClampedPage(view_->CurrentPage(), 1, document_->pageCount()));
}

void PdfControl::GoToPreviousPage() {
  EngineWatchdog::Watch watch(&watchdog_);
  GoTo(ClampedPage(view_->CurrentPage(), -1, document_->pageCount()));
}

void PdfControl::GoToPage(std::int32_t page) {
  EngineWatchdog::Watch watch(&watchdog_);
  // 1-based: one less is the view's page (the lowest number is taken as the next, so that one
  // less stays a number).
  GoTo(ClampedPage(std::max(page, std::numeric_limits<std::int32_t>::min() + 1) - 1, 0,
                   document_->pageCount()));
}

std::int32_t PdfControl::CurrentPage() {
  EngineWatchdog::Watch watch(&watchdog_);
  return document_->status() == QPdfDocument::Status::Ready ? view_->CurrentPage() + 1 : 0;
}

void PdfControl::SetZoom(float percent) {
  EngineWatchdog::Watch watch(&watchdog_);
  if (std::optional<double> zoom = ShownZoom(percent)) view_->SetZoom(*zoom);
}

void PdfControl::AllowCopy(bool allowed) {
  EngineWatchdog::Watch watch(&watchdog_);
  ForbiddenByPublisher forbidden = tools_->Forbidden();
  forbidden.copy = !allowed;
  tools_->SetForbidden(forbidden);
}

void PdfControl::SetDocumentPassword(Secret password) {
  password_ = std::move(password);
}

void PdfControl::SetShown(bool shown) {
  // Once `shown_` is false, no question is being asked, nor will be: the document may change.
  std::lock_guard lock(probing_);
  shown_ = shown;
}

void PdfControl::Probe() {
  // Takes no time, but waits while anyone else holds the engine. The engine before `probing_`,
  // as the user-interface thread takes them.
  EngineLock engine(nullptr);  // the probe's own watch is open
  std::lock_guard lock(probing_);
  if (shown_) (void)document_->pagePointSize(0);
}

void PdfControl::Load(const DocumentSource& source) {
  // A job printing the document before it stops first.
  printing_.reset();
  EngineWatchdog::Watch watch(&watchdog_);
  tools_->DocumentChanged();
  SetShown(false);
  {
    EngineLock engine(&watchdog_);
    document_->close();
  }
  region_.reset();
  lock_.reset();
  const auto* file = std::get_if<DocumentFile>(&source);
  std::unique_ptr<RegionDevice> region;
  std::optional<posix::FileLock> lock;
  if (file != nullptr) {
    // Held while the file is shown: whoever wants to write it meanwhile is refused. (A region
    // stands for a working copy, which the program holds locked itself.)
    lock = posix::FileLock::TryAcquire(file->path, posix::FileLock::Kind::Shared, false);
    if (!lock) throw Failure(err::kPermissionDenied);
  } else {
    region = regions_.Open(std::get<DocumentRegion>(source));
    if (!region) {
      // No copy is being filled from the own file: there is nothing to read it through.
      throw Failure(err::kFileNotFound);
    }
  }
  QPdfDocument::Error error;
  {
    EngineLock engine(&watchdog_);
    // QtPdf takes the password as a QString, made here from the secret's bytes and overwritten
    // right after the load. QtPdf itself keeps it as UTF-8 in a QByteArray of its own (made by
    // setPassword, and by it freed unwiped when the empty password below replaces it): the
    // document holds no password past this load, but those bytes are not overwritten.
    const std::string_view view = password_.View();
    QString password = QString::fromUtf8(view.data(), static_cast<qsizetype>(view.size()));
    document_->setPassword(password);
    std::fill(password.begin(), password.end(), QChar(u'\0'));
    password.clear();
    password_.Wipe();
    if (region) {
      // A device whose bytes are all there loads at once.
      document_->load(region.get());
      error = document_->error();
    } else {
      error = document_->load(QFile::decodeName(QByteArray::fromStdString(file->path)));
    }
    // The password was for this one load: neither the control nor the document keeps it.
    document_->setPassword(QString());
    // A chunk that differs from its digest failed the engine's read: the file is damaged,
    // whatever the engine made of the read it did not get.
    if (region && region->Damaged()) {
      document_->close();
      throw ChangedDocument();
    }
    if (error != QPdfDocument::Error::None) {
      document_->close();
      throw Failure(FailureNumberFor(error));
    }
    if (document_->status() != QPdfDocument::Status::Ready) {
      document_->close();
      throw Failure(err::kInvalidFormat);
    }
  }
  region_ = std::move(region);
  lock_ = std::move(lock);
  SetShown(true);
}

void PdfControl::GoTo(int page) {
  view_->GoToPage(page);
}

}  // namespace zarqenta::desktop
