#include "document/pdf_control.h"

#include <QFile>
#include <QPdfDocument>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "base/component_contract.h"
#include "bench/first_paint_report.h"
#include "document/pdf_view.h"
#include "document/print_document.h"
#include "document/region_source.h"
#include "engine/engine_watchdog.h"
#include "host/late_bound.h"
#include "reader/reader_tools.h"

namespace zarqenta::desktop {

namespace {

constexpr float kMinZoomPercent = 10;
constexpr float kMaxZoomPercent = 800;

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
  document_.reset();
  region_.reset();
  lock_.reset();
}

std::optional<double> PdfControl::ShownZoom(float percent) {
  if (std::isnan(percent)) return std::nullopt;
  return std::clamp(percent, kMinZoomPercent, kMaxZoomPercent) / 100.0;
}

int PdfControl::ClampedPage(int current, int step, int count) {
  if (count <= 0) return -1;
  long long page = static_cast<long long>(current) + step;
  return static_cast<int>(std::clamp<long long>(page, 0, count - 1));
}

Value PdfControl::Invoke(std::int32_t id, std::span<const Value> args) {
  CheckArguments(MethodById(ControlKind::PdfControl, id), args.size());
  if (id == dispid::kPrintWithDialog) {
    // The dialog waits for the reader, not for the engine: only the pages' renders are watched.
    if (document_->status() == QPdfDocument::Status::Ready) {
      PrintWithDialog(*document_, view_->window(), &watchdog_);
    }
    return Value();
  }
  // Loading, paging and zooming reach the engine: a load reads the whole page tree, and a new
  // layout every page's size.
  EngineWatchdog::Watch watch(&watchdog_);
  switch (id) {
    case dispid::kLoadFile:
      LoadFile(args[0].ToText());
      return Value::Boolean(true);
    case dispid::kSetShowToolbar:
      // The view has no toolbar of its own; the argument must still be a truth value.
      (void)args[0].ToBoolean();
      return Value();
    case dispid::kGotoFirstPage:
      GoTo(ClampedPage(0, 0, document_->pageCount()));
      return Value();
    case dispid::kGotoLastPage:
      GoTo(ClampedPage(document_->pageCount() - 1, 0, document_->pageCount()));
      return Value();
    case dispid::kSetCurrentPage: {
      const double page = args[0].ToNumber();
      if (std::isnan(page)) return Value();
      const double held = std::clamp(page, -1e9, 1e9);
      GoTo(ClampedPage(static_cast<int>(held) - 1, 0, document_->pageCount()));
      return Value();
    }
    case dispid::kCurrentPage:
      return Value::Int32(
          document_->status() == QPdfDocument::Status::Ready ? view_->CurrentPage() + 1 : 0);
    case dispid::kSetTextCopy: {
      ForbiddenByPublisher forbidden = tools_->Forbidden();
      forbidden.copy = !args[0].ToBoolean();
      tools_->SetForbidden(forbidden);
      return Value();
    }
    case dispid::kGotoNextPage:
    case dispid::kGotoPreviousPage:
      GoTo(ClampedPage(view_->CurrentPage(), id == dispid::kGotoNextPage ? 1 : -1,
                       document_->pageCount()));
      return Value();
    case dispid::kSetZoom:
      if (std::optional<double> zoom = ShownZoom(args[0].ToSingle())) view_->SetZoom(*zoom);
      return Value();
    case dispid::kSetDocumentPassword:
      password_ = QString::fromStdString(args[0].ToText());
      return Value();
    default:
      // A method of the PDF control this view does not carry out.
      FailNoSuchMember();
  }
}

void PdfControl::SetShown(bool shown) {
  // Once `shown_` is false, no question is being asked, nor will be: the document may change.
  std::lock_guard lock(probing_);
  shown_ = shown;
}

void PdfControl::Probe() {
  std::lock_guard lock(probing_);
  // Takes no time, but waits while anyone else is inside the engine.
  if (shown_) (void)document_->pagePointSize(0);
}

void PdfControl::LoadFile(const std::string& path) {
  tools_->DocumentChanged();
  SetShown(false);
  document_->close();
  region_.reset();
  lock_.reset();
  std::unique_ptr<QIODevice> region = regions_.Open(path);
  std::optional<posix::FileLock> lock;
  if (!region) {
    // Held while the file is shown: whoever wants to write it meanwhile is refused. (A region
    // stands for a working copy, which the program holds locked itself.)
    lock = posix::FileLock::TryAcquire(path, posix::FileLock::Kind::Shared, false);
    if (!lock) throw Failure(err::kPermissionDenied);
  }
  document_->setPassword(password_);
  QPdfDocument::Error error;
  if (region) {
    // A device whose bytes are all there loads at once.
    document_->load(region.get());
    error = document_->error();
  } else {
    error = document_->load(QFile::decodeName(QByteArray::fromStdString(path)));
  }
  // The password was for this one load: neither the control nor the document keeps it.
  std::fill(password_.begin(), password_.end(), QChar(u'\0'));
  password_.clear();
  document_->setPassword(QString());
  if (error != QPdfDocument::Error::None) {
    document_->close();
    throw Failure(FailureNumberFor(error));
  }
  if (document_->status() != QPdfDocument::Status::Ready) {
    document_->close();
    throw Failure(err::kInvalidFormat);
  }
  region_ = std::move(region);
  lock_ = std::move(lock);
  SetShown(true);
}

void PdfControl::GoTo(int page) {
  view_->GoToPage(page);
}

}  // namespace zarqenta::desktop
