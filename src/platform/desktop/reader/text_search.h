#pragma once

// Find's search through a document's text, in steps the caller makes: a page a step, from the
// page the reader is on to the last, then from the first back to it, so that the hits nearest
// the reader come first and each step holds the engine for one page's text alone. The text of
// a page is asked for once and kept (the least recently used goes first past a bound in
// bytes), so that another search of the same document reads no page again. Letters are
// compared here, not by the engine: with or without their case, and as whole words or inside
// others.
//
// The hits are numbered in the document's order, whatever order they were found in; while the
// search goes on the pages not searched yet hold none.
//
// The find bar has the text read by a PageTextReader on a thread of its own, in the search's
// order, and searches a page once its text is there: the user-interface thread compares letters
// only, and the engine is held by the reader a page at a time, letting any other thread that
// waits for it go first (EngineLock::Wanted). The engine is one for the process (engine_lock.h),
// so a second thread or a second document does not read two pages at once: what the thread
// buys is a window and a view that never wait for a search.

#include <QString>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

class QObject;

namespace zarqenta::desktop {

struct SearchOptions {
  bool matchCase = false;
  bool wholeWord = false;
};

// A hit: the page and where on its text (in characters, as the engine numbers them).
struct TextHit {
  int page = -1;
  int start = 0;
  int length = 0;
  bool operator==(const TextHit&) const = default;
};

// The text of pages, kept up to a bound in bytes, the page used longest ago dropped first.
class PageTextCache {
 public:
  using Source = std::function<QString(int page)>;
  static constexpr std::size_t kDefaultBytes = 48u << 20;

  explicit PageTextCache(Source source, std::size_t bound = kDefaultBytes)
      : source_(std::move(source)), bound_(bound) {}

  // The page's text, from the source the first time (and after it was dropped).
  const QString& Text(int page);
  // Keeps `text` as the page's, read elsewhere (the source is not asked).
  const QString& Put(int page, QString text);
  void Clear();
  std::size_t Bytes() const { return bytes_; }
  bool Holds(int page) const { return entries_.count(page) > 0; }

 private:
  struct Entry {
    QString text;
    std::list<int>::iterator use;
  };
  Source source_;
  std::size_t bound_;
  std::size_t bytes_ = 0;
  std::list<int> uses_;  // most recent first
  std::unordered_map<int, Entry> entries_;
};

class TextSearch {
 public:
  explicit TextSearch(PageTextCache& texts) : texts_(texts) {}

  // A new search of `query` through `pageCount` pages from `fromPage`; an empty query searches
  // nothing.
  void Start(const QString& query, SearchOptions options, int pageCount, int fromPage);
  // No search: its hits go.
  void Stop();
  // Searches the next page; false once every page is searched (or there is no search).
  bool Step();

  bool Active() const { return !query_.isEmpty(); }
  // The page the next step searches (-1 when done or without a search), and those after it in
  // the search's order.
  int NextPage() const;
  std::vector<int> PagesLeft() const;
  bool Done() const { return searched_ == pageCount_; }
  int PagesSearched() const { return searched_; }
  int PageCount() const { return pageCount_; }
  int HitCount() const { return hitCount_; }
  const QString& Query() const { return query_; }

  // The hits of a page searched already (none on a page not searched yet).
  const std::vector<TextHit>& HitsOn(int page) const;
  // The first hit found in the search's own order (from its first page onward), if any.
  std::optional<TextHit> FirstFound() const { return firstFound_; }
  // The hit after `from` in the document's order (before it, backward), round the ends;
  // none when no hit is found yet.
  std::optional<TextHit> Next(const TextHit& from, bool forward) const;
  // The first hit on `page` or after it (backward: the last before it), round the ends.
  std::optional<TextHit> NearestFrom(int page, bool forward) const;
  // 1 for the first hit of the document, among those found.
  int Ordinal(const TextHit& hit) const;

 private:
  void SearchPage(int page);

  PageTextCache& texts_;
  QString query_;
  SearchOptions options_;
  int pageCount_ = 0;
  int fromPage_ = 0;
  int searched_ = 0;
  int hitCount_ = 0;
  std::vector<std::vector<TextHit>> hits_;  // by page
  std::optional<TextHit> firstFound_;
};

// Reads the text of pages on a thread of its own, one page at a time in the order asked, and hands
// what it read to a receiver's thread in batches: at most one call waits there at a time, with
// every page read since the last.
class PageTextReader {
 public:
  // Reads a page; called on the reader's thread.
  using Read = std::function<QString(int page)>;
  // Called on `receiver`'s thread with pages read, in the order read, for as long as `receiver`
  // lives; `receiver` must outlive the reader.
  using Delivered = std::function<void(std::vector<std::pair<int, QString>> pages)>;
  PageTextReader(QObject* receiver, Delivered delivered);
  // Waits for the page being read.
  ~PageTextReader();
  PageTextReader(const PageTextReader&) = delete;
  PageTextReader& operator=(const PageTextReader&) = delete;

  // The pages to read now, in order, by `read`, in place of those asked before.
  void Want(Read read, std::vector<int> pages);
  // Forgets the pages asked for and waits for the one being read; nothing read before is
  // handed over after this. Never called holding the engine lock: the read may wait for it.
  void Drop();
  // Whether the page is asked for, being read or read and not handed over yet.
  bool Owes(int page);

 private:
  void Run();
  void Hand();

  QObject* const receiver_;
  const Delivered delivered_;
  std::mutex mutex_;
  std::condition_variable changed_;
  Read read_;
  std::deque<int> queue_;
  std::optional<int> reading_;
  std::vector<std::pair<int, QString>> read_pages_;  // not handed over yet
  bool handing_ = false;                             // a call to hand them over is waiting
  std::uint64_t generation_ = 0;                     // one more at each Drop
  bool stopping_ = false;
  std::thread worker_;  // last: it starts once everything above is there
};

}  // namespace zarqenta::desktop
