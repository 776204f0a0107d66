/*
 * Turns what the reader types into a page, trying the document's labels before plain numbers. The
 * labels belong to whichever document was read first, so Forget must be called before PageOf is
 * asked about another.
 */
#include "reader/page_labels.h"

#include <QPdfDocument>

#include "engine/engine_lock.h"

namespace zarqenta::desktop {

std::optional<int> PageLabels::Match(const QStringList& labels, int count, const QString& typed) {
  const QString wanted = typed.trimmed();
  if (wanted.isEmpty()) return std::nullopt;
  // All pages are tried in exact case first: with labels "A" and "a", typing "a" finds the second.
  for (Qt::CaseSensitivity sensitivity : {Qt::CaseSensitive, Qt::CaseInsensitive}) {
    for (int page = 0; page < labels.size() && page < count; ++page) {
      if (!labels[page].isEmpty() && labels[page].compare(wanted, sensitivity) == 0) return page;
    }
  }
  bool number = false;
  // Reached when no label fits. With labels i, ii, 1, 2, typing "1" has already gone to the third
  // page, while "4" comes here and gives index 3.
  const int page = wanted.toInt(&number) - 1;
  if (number && page >= 0 && page < count) return page;
  return std::nullopt;
}

std::optional<int> PageLabels::PageOf(QPdfDocument& document, const QString& typed,
                                      EngineWatchdog* watchdog) {
  if (!read_) {
    EngineLock engine(watchdog);
    count_ = document.pageCount();
    labels_.clear();
    labels_.reserve(count_);
    for (int page = 0; page < count_; ++page) labels_.push_back(document.pageLabel(page));
    // A document still loading has its labels read when it is ready.
    read_ = document.status() == QPdfDocument::Status::Ready;
  }
  return Match(labels_, count_, typed);
}

void PageLabels::Forget() {
  labels_.clear();
  count_ = 0;
  read_ = false;
}

}  // namespace zarqenta::desktop
