#include "reader/text_selection.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPdfDocument>
#include <algorithm>
#include <cstdlib>

#include "engine/engine_lock.h"

namespace zarqenta::desktop {

namespace {

const QColor kSelected(0, 100, 255, 80);

bool InWord(QChar c) {
  return c.isLetterOrNumber() || c == u'_' || c == u'\'' || c == u'\u2019';
}

}  // namespace

QString TextSelection::ReaderText(const QString& engineText) {
  QString text;
  text.reserve(engineText.size());
  for (qsizetype i = 0; i < engineText.size(); ++i) {
    const QChar c = engineText[i];
    if (c == u'\r') {
      text += u'\n';
      if (i + 1 < engineText.size() && engineText[i + 1] == u'\n') ++i;
      continue;
    }
    const bool atLineEnd =
        i + 1 == engineText.size() || engineText[i + 1] == u'\r' || engineText[i + 1] == u'\n';
    if (c == QChar(0xFFFE)) {
      // The engine's mark of a word broken at a line's end, in place of its hyphen and of the
      // line end after it.
      text += u'-';
      if (!atLineEnd) text += u'\n';
      continue;
    }
    if (c == QChar(0x00AD)) {
      // A soft hyphen shows only where it breaks the line.
      if (atLineEnd) text += u'-';
      continue;
    }
    text += c;
  }
  return text;
}

std::pair<int, int> TextSelection::WordAround(const QString& text, int index) {
  if (index < 0 || index >= text.size()) return {index, 0};
  if (!InWord(text[index])) return {index, 1};
  int first = index, end = index + 1;
  while (first > 0 && InWord(text[first - 1])) --first;
  while (end < text.size() && InWord(text[end])) ++end;
  return {first, end - first};
}

bool TextSelection::Mouse(QMouseEvent* event) {
  if (!allowed_ || view_.Document() == nullptr) return false;
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      if (event->button() != Qt::LeftButton) return false;
      anchor_ = view_.PlaceAt(event->position().toPoint(), true);
      dragging_ = anchor_.has_value();
      if (!parts_.empty()) {
        parts_.clear();
        view_.viewport()->update();
      }
      return dragging_;
    }
    case QEvent::MouseMove: {
      if (!dragging_ || !(event->buttons() & Qt::LeftButton)) return false;
      std::optional<PagePoint> at = view_.PlaceAt(event->position().toPoint(), true);
      if (!at) return true;
      Select(*anchor_, *at);
      Publish();
      return true;
    }
    case QEvent::MouseButtonRelease:
      if (event->button() != Qt::LeftButton || !dragging_) return false;
      dragging_ = false;
      Publish();
      return true;
    case QEvent::MouseButtonDblClick: {
      if (event->button() != Qt::LeftButton) return false;
      std::optional<PagePoint> at = view_.PlaceAt(event->position().toPoint());
      if (!at) return false;
      dragging_ = false;
      SelectWord(*at);
      Publish();
      return true;
    }
    default:
      return false;
  }
}

int TextSelection::CharacterAt(int page, QPointF point) const {
  // QtPdf selects from the character at one point to the one at another, both included, and
  // gives nothing when they are the same character: the selection to a point a little to the
  // right begins with the character at `point`.
  EngineLock engine(view_.Watchdog());
  for (double dx : {2.0, 4.0, 8.0, 14.0}) {
    const QPdfSelection got = view_.Document()->getSelection(page, point, point + QPointF(dx, 0));
    if (got.isValid() && !got.text().isEmpty()) return got.startIndex();
  }
  return -1;
}

std::optional<QPdfSelection> TextSelection::SelectOnPage(int page, QPointF from, QPointF to) const {
  QPdfDocument& document = *view_.Document();
  EngineLock engine(view_.Watchdog());
  // An end off the text is moved toward the other end until both are on characters.
  constexpr int kSteps = 16;
  for (int step = 0; step <= kSteps; ++step) {
    const double t = double(step) / kSteps;
    const QPointF start = from + (to - from) * t;
    const QPointF end = to + (from - to) * t;
    for (const auto& [a, b] : {std::pair{from, end}, std::pair{start, to}, std::pair{start, end}}) {
      QPdfSelection got = document.getSelection(page, a, b);
      if (got.isValid() && !got.text().isEmpty()) {
        // QtPdf leaves out the last character when the later one is asked for first: the
        // other way round takes both ends.
        QPdfSelection other = document.getSelection(page, b, a);
        if (other.isValid() && other.text().size() > got.text().size()) got = std::move(other);
        return got;
      }
    }
  }
  return std::nullopt;
}

void TextSelection::Select(const PagePoint& from, const PagePoint& to) {
  parts_.clear();
  // In page order: the earlier end from its point to its page's end, the later from its page's
  // start to its point, the pages between whole.
  const PagePoint& first = from.page <= to.page ? from : to;
  const PagePoint& last = from.page <= to.page ? to : from;
  auto add = [this](int page, std::optional<QPdfSelection> got) {
    if (got) AddPart(page, std::move(*got));
  };
  // A point inside the first or the last character of a page's text.
  auto textEnd = [this](int page, bool atEnd) -> std::optional<QPointF> {
    EngineLock engine(view_.Watchdog());
    const QPdfSelection all = view_.Document()->getAllText(page);
    if (!all.isValid() || all.bounds().isEmpty()) return std::nullopt;
    const QRectF line = (atEnd ? all.bounds().back() : all.bounds().front()).boundingRect();
    return QPointF(atEnd ? line.right() - 0.5 : line.left() + 0.5, line.center().y());
  };
  if (first.page == last.page) {
    add(first.page, SelectOnPage(first.page, from.point, to.point));
  } else {
    if (std::optional<QPointF> end = textEnd(first.page, true)) {
      add(first.page, SelectOnPage(first.page, first.point, *end));
    }
    for (int page = first.page + 1; page < last.page; ++page) {
      EngineLock engine(view_.Watchdog());
      QPdfSelection all = view_.Document()->getAllText(page);
      if (all.isValid() && !all.text().isEmpty()) add(page, std::move(all));
    }
    if (std::optional<QPointF> start = textEnd(last.page, false)) {
      add(last.page, SelectOnPage(last.page, *start, last.point));
    }
  }
  view_.viewport()->update();
}

void TextSelection::SelectWord(const PagePoint& at) {
  QPdfDocument& document = *view_.Document();
  EngineLock engine(view_.Watchdog());
  // The character under the pointer, then the word it is in.
  const int index = CharacterAt(at.page, at.point);
  parts_.clear();
  if (index >= 0) {
    const QString text = document.getAllText(at.page).text();
    const auto [first, length] = WordAround(text, index);
    QPdfSelection word = document.getSelectionAtIndex(at.page, first, length);
    if (word.isValid()) AddPart(at.page, std::move(word));
  }
  view_.viewport()->update();
}

void TextSelection::SelectAll(int page) {
  QPdfDocument* document = view_.Document();
  if (!allowed_ || document == nullptr || page < 0) return;
  dragging_ = false;
  anchor_.reset();
  parts_.clear();
  std::optional<QPdfSelection> all;
  {
    EngineLock engine(view_.Watchdog());
    if (page < document->pageCount()) {
      QPdfSelection text = document->getAllText(page);
      if (text.isValid() && !text.text().isEmpty()) all = std::move(text);
    }
  }
  if (all) AddPart(page, std::move(*all));
  view_.viewport()->update();
  Publish();
}

void TextSelection::AddPart(int page, QPdfSelection selection) {
  // The characters as the engine has them (getSelection leaves out a word's hyphen at a line's
  // end, and its line end with it), in the reader's form.
  QString text = selection.text();
  {
    EngineLock engine(view_.Watchdog());
    const QPdfSelection same = view_.Document()->getSelectionAtIndex(
        page, selection.startIndex(), selection.endIndex() - selection.startIndex());
    if (same.isValid() && !same.text().isEmpty()) text = same.text();
  }
  parts_.push_back(Part{page, std::move(selection), ReaderText(text)});
}

QString TextSelection::Text() const {
  QString text;
  for (const Part& part : parts_) {
    if (!text.isEmpty() && !text.endsWith(u'\n')) text += u'\n';
    text += part.text;
  }
  return text;
}

void TextSelection::Publish() const {
  const QString text = Text();
  if (text.isEmpty()) return;
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (clipboard->supportsSelection()) clipboard->setText(text, QClipboard::Selection);
}

void TextSelection::Copy() const {
  const QString text = Text();
  if (!allowed_ || text.isEmpty()) return;
  QGuiApplication::clipboard()->setText(text, QClipboard::Clipboard);
}

void TextSelection::Clear() {
  parts_.clear();
  anchor_.reset();
  dragging_ = false;
}

void TextSelection::SetAllowed(bool allowed) {
  allowed_ = allowed;
  if (!allowed) {
    Clear();
    view_.viewport()->update();
  }
}

void TextSelection::Decorate(QPainter& painter, int page, const QRect& pageRect) const {
  const double scale = view_.Scale();
  for (const Part& part : parts_) {
    if (part.page != page) continue;
    painter.setPen(Qt::NoPen);
    painter.setBrush(kSelected);
    for (const QPolygonF& bound : part.selection.bounds()) {
      QPolygonF shown;
      for (const QPointF& p : bound) shown << pageRect.topLeft() + p * scale;
      painter.drawPolygon(shown);
    }
  }
}

}  // namespace zarqenta::desktop
