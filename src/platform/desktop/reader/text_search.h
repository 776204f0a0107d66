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

#include <QString>
#include <cstddef>
#include <functional>
#include <list>
#include <optional>
#include <unordered_map>
#include <vector>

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

}  // namespace zarqenta::desktop
