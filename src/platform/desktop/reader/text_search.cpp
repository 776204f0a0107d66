/*
 * Finds a query in a document page by page, with a bounded store of page texts and a thread that
 * can read texts ahead. TextSearch walks the pages from a starting page round to the one before
 * it, takes each text from PageTextCache and files the hits by page, so lookups work in document
 * order while the search still goes on. PageTextReader reads without holding its mutex and passes
 * finished pages on by a queued call. TextSearch and the cache take no lock, so they must be used
 * from one thread at a time.
 */
#include "reader/text_search.h"

#include <QMetaObject>
#include <QObject>
#include <algorithm>
#include <utility>

namespace zarqenta::desktop {

namespace {

const std::vector<TextHit> kNoHits;

// A position outside the text is no word character, so a hit at either end of the page can still
// be a whole word.
bool WordCharacter(const QString& text, qsizetype at) {
  return at >= 0 && at < text.size() && (text[at].isLetterOrNumber() || text[at] == u'_');
}

}  // namespace

// The reference holds until the page is put again, dropped to make room, or cleared. Moving the
// list node by splice keeps the iterator stored in the entry valid.
const QString& PageTextCache::Text(int page) {
  auto found = entries_.find(page);
  if (found != entries_.end()) {
    uses_.splice(uses_.begin(), uses_, found->second.use);
    return found->second.text;
  }
  return Put(page, source_(page));
}

// An entry already there is taken out first, so its bytes are not counted twice. With a bound of
// 100 and pages of 60 (oldest) and 30 bytes held, a new one of 50 drops the 60 and leaves 80.
const QString& PageTextCache::Put(int page, QString text) {
  auto found = entries_.find(page);
  if (found != entries_.end()) {
    bytes_ -= static_cast<std::size_t>(found->second.text.size()) * sizeof(QChar);
    uses_.erase(found->second.use);
    entries_.erase(found);
  }
  const std::size_t bytes = static_cast<std::size_t>(text.size()) * sizeof(QChar);
  // The oldest go until the new one fits; the new one stays even when it alone is larger.
  while (!uses_.empty() && bytes_ + bytes > bound_) {
    auto oldest = entries_.find(uses_.back());
    bytes_ -= static_cast<std::size_t>(oldest->second.text.size()) * sizeof(QChar);
    entries_.erase(oldest);
    uses_.pop_back();
  }
  uses_.push_front(page);
  bytes_ += bytes;
  return entries_.emplace(page, Entry{std::move(text), uses_.begin()}).first->second.text;
}

void PageTextCache::Clear() {
  entries_.clear();
  uses_.clear();
  bytes_ = 0;
}

// An empty query or a document without pages leaves the search stopped, so Active() is false.
void TextSearch::Start(const QString& query, SearchOptions options, int pageCount, int fromPage) {
  Stop();
  if (query.isEmpty() || pageCount <= 0) return;
  query_ = query;
  options_ = options;
  pageCount_ = pageCount;
  fromPage_ = std::clamp(fromPage, 0, pageCount - 1);
  hits_.assign(static_cast<std::size_t>(pageCount), {});
}

void TextSearch::Stop() {
  query_.clear();
  pageCount_ = 0;
  fromPage_ = 0;
  searched_ = 0;
  hitCount_ = 0;
  hits_.clear();
  firstFound_.reset();
}

// With 5 pages and a start at page 3 the order is 3, 4, 0, 1, 2; PagesLeft and Step use the same
// sum.
int TextSearch::NextPage() const {
  return Active() && !Done() ? (fromPage_ + searched_) % pageCount_ : -1;
}

std::vector<int> TextSearch::PagesLeft() const {
  std::vector<int> pages;
  if (!Active()) return pages;
  pages.reserve(static_cast<std::size_t>(pageCount_ - searched_));
  for (int i = searched_; i < pageCount_; ++i) pages.push_back((fromPage_ + i) % pageCount_);
  return pages;
}

// The call that searches the last page already returns false, so the result does not tell whether
// a page was searched.
bool TextSearch::Step() {
  if (!Active() || Done()) return false;
  SearchPage((fromPage_ + searched_) % pageCount_);
  ++searched_;
  return !Done();
}

// A text the cache does not hold is read through its source here, on the calling thread.
void TextSearch::SearchPage(int page) {
  const QString& text = texts_.Text(page);
  const Qt::CaseSensitivity sensitivity =
      options_.matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
  std::vector<TextHit>& hits = hits_[static_cast<std::size_t>(page)];
  const qsizetype length = query_.size();
  // Going on from at + 1 finds overlapping hits, as "aa" at 0 and 1 in "aaa", and leaves each
  // page's hits in rising order, which Next and Ordinal rely on.
  for (qsizetype at = text.indexOf(query_, 0, sensitivity); at >= 0;
       at = text.indexOf(query_, at + 1, sensitivity)) {
    if (options_.wholeWord && (WordCharacter(text, at - 1) || WordCharacter(text, at + length))) {
      continue;
    }
    hits.push_back(TextHit{page, static_cast<int>(at), static_cast<int>(length)});
  }
  hitCount_ += static_cast<int>(hits.size());
  if (!firstFound_ && !hits.empty()) firstFound_ = hits.front();
}

const std::vector<TextHit>& TextSearch::HitsOn(int page) const {
  if (page < 0 || page >= static_cast<int>(hits_.size())) return kNoHits;
  return hits_[static_cast<std::size_t>(page)];
}

// Backward, `page` itself comes last. Adding twice the count keeps the remainder from going
// negative: from page 0 of 5 the first tried is (0 - 1 + 10) % 5 = 4.
std::optional<TextHit> TextSearch::NearestFrom(int page, bool forward) const {
  if (hitCount_ == 0) return std::nullopt;
  page = std::clamp(page, 0, pageCount_ - 1);
  for (int i = 0; i < pageCount_; ++i) {
    // Forward: this page, then those after it; backward: those before it, then from the end.
    const int p = forward ? (page + i) % pageCount_ : (page - 1 - i + 2 * pageCount_) % pageCount_;
    const std::vector<TextHit>& hits = HitsOn(p);
    if (!hits.empty()) return forward ? hits.front() : hits.back();
  }
  return std::nullopt;
}

// Compares positions, so `from` need not be among the hits. A lone hit is its own next one,
// reached after a full round.
std::optional<TextHit> TextSearch::Next(const TextHit& from, bool forward) const {
  if (hitCount_ == 0) return std::nullopt;
  const std::vector<TextHit>& same = HitsOn(from.page);
  if (forward) {
    for (const TextHit& hit : same) {
      if (hit.start > from.start) return hit;
    }
    return NearestFrom((from.page + 1) % pageCount_, true);
  }
  for (auto it = same.rbegin(); it != same.rend(); ++it) {
    if (it->start < from.start) return *it;
  }
  return NearestFrom(from.page, false);
}

// With 2, 0 and 3 hits on the first three pages, the second hit of the third is number 4. The
// number can grow while earlier pages are still being searched.
int TextSearch::Ordinal(const TextHit& hit) const {
  int before = 0;
  for (int p = 0; p < hit.page && p < static_cast<int>(hits_.size()); ++p) {
    before += static_cast<int>(hits_[static_cast<std::size_t>(p)].size());
  }
  const std::vector<TextHit>& same = HitsOn(hit.page);
  for (const TextHit& h : same) {
    if (h.start >= hit.start) break;
    ++before;
  }
  return before + 1;
}

PageTextReader::PageTextReader(QObject* receiver, Delivered delivered)
    : receiver_(receiver), delivered_(std::move(delivered)), worker_([this] { Run(); }) {}

PageTextReader::~PageTextReader() {
  {
    // Set under the mutex, so that the worker cannot miss it between its check and its wait.
    std::lock_guard lock(mutex_);
    stopping_ = true;
    queue_.clear();
  }
  changed_.notify_all();
  worker_.join();
}

void PageTextReader::Want(Read read, std::vector<int> pages) {
  {
    std::unique_lock lock(mutex_);
    // The page being read goes on with the read it began with; the next take this one.
    read_ = std::move(read);
    queue_.assign(pages.begin(), pages.end());
    // Pages being read or awaiting delivery are not read again: while 4 is read and 3 waits,
    // asking for 3, 4, 5 queues only 5.
    if (reading_) std::erase(queue_, *reading_);
    for (const auto& [page, text] : read_pages_) std::erase(queue_, page);
  }
  changed_.notify_all();
}

void PageTextReader::Drop() {
  std::unique_lock lock(mutex_);
  queue_.clear();
  read_ = nullptr;
  // Run compares this number after its read and throws away a text begun under an older one.
  ++generation_;
  read_pages_.clear();
  changed_.wait(lock, [this] { return !reading_; });
}

bool PageTextReader::Owes(int page) {
  std::lock_guard lock(mutex_);
  if (reading_ == page) return true;
  if (std::find(queue_.begin(), queue_.end(), page) != queue_.end()) return true;
  return std::any_of(read_pages_.begin(), read_pages_.end(),
                     [page](const auto& read) { return read.first == page; });
}

void PageTextReader::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    if (stopping_) return;
    const int page = queue_.front();
    queue_.pop_front();
    reading_ = page;
    // Copied under the lock, since Want or Drop may replace read_ while the page is read unlocked.
    const Read read = read_;
    const std::uint64_t generation = generation_;
    lock.unlock();
    QString text = read(page);
    lock.lock();
    reading_.reset();
    changed_.notify_all();  // Drop may wait for this page
    if (generation != generation_) continue;
    read_pages_.emplace_back(page, std::move(text));
    // One queued call is enough, as Hand takes all the pages gathered by the time it runs.
    if (!handing_) {
      handing_ = true;
      QMetaObject::invokeMethod(
          receiver_, [this] { Hand(); }, Qt::QueuedConnection);
    }
  }
}

void PageTextReader::Hand() {
  std::vector<std::pair<int, QString>> pages;
  {
    // What is here is of the reads since the last Drop, which let go of those before it.
    std::lock_guard lock(mutex_);
    handing_ = false;
    pages.swap(read_pages_);
  }
  // Called without the mutex, so the receiver may call Want, Owes or Drop from here. After a Drop
  // the list can be empty.
  if (!pages.empty()) delivered_(std::move(pages));
}

}  // namespace zarqenta::desktop
