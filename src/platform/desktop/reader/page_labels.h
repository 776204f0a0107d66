#pragma once

// The page a reader types in the field to go to a page: a label of the document's own ("xii",
// "A-3", as a manual's index cites them) when it is one, else a page's number (1 the first).
// The labels are read from the engine once a document, under its lock, and kept.

#include <QString>
#include <QStringList>
#include <optional>

class QPdfDocument;

namespace zarqenta::desktop {

class EngineWatchdog;

class PageLabels {
 public:
  // The page (0-based) `typed` names in a document of `count` pages labelled `labels` (one a
  // page, empty where a page has none): the first page whose label is the text typed, blanks
  // around it left out, in its own letter case and then in any; else the page of that number;
  // none when neither.
  static std::optional<int> Match(const QStringList& labels, int count, const QString& typed);

  // The same in the document, whose labels are read the first time and kept until Forget.
  std::optional<int> PageOf(QPdfDocument& document, const QString& typed, EngineWatchdog* watchdog);
  // A new document: its labels are read again when next asked.
  void Forget();

 private:
  QStringList labels_;
  int count_ = 0;
  bool read_ = false;
};

}  // namespace zarqenta::desktop
