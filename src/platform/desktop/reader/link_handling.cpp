#include "reader/link_handling.h"

#include <QMouseEvent>
#include <QPdfDocument>

#include "engine/engine_lock.h"
#include "reader/desktop_open.h"
#include "reader/pdf_link_model.h"

namespace zarqenta::desktop {

namespace {

// A press that moves further than this is a drag, not a click.
constexpr int kClickSlack = 4;

}  // namespace

const std::vector<LinkHandling::Link>& LinkHandling::LinksOn(int page) {
  auto it = links_.find(page);
  if (it != links_.end()) return it->second;
  std::vector<Link> links;
  if (QPdfDocument* document = view_.Document()) {
    // The model reads the page's links from the engine as it is given the document and the page,
    // and lets go of them in the engine when it goes.
    EngineLock engine(view_.Watchdog());
    QPdfLinkModel model;
    model.setDocument(document);
    model.setPage(page);
    const int rows = model.rowCount(QModelIndex());
    for (int row = 0; row < rows; ++row) {
      const QModelIndex index = model.index(row);
      Link link;
      link.area = model.data(index, int(LinkRole::Rectangle)).toRectF();
      link.url = model.data(index, int(LinkRole::Url)).toUrl();
      link.page = model.data(index, int(LinkRole::Page)).toInt();
      link.location = model.data(index, int(LinkRole::Location)).toPointF();
      links.push_back(std::move(link));
    }
    model.setDocument(nullptr);
  }
  return links_.emplace(page, std::move(links)).first->second;
}

std::optional<LinkHandling::Link> LinkHandling::LinkAt(const PagePoint& at) {
  for (const Link& link : LinksOn(at.page)) {
    if (link.area.contains(at.point)) return link;
  }
  return std::nullopt;
}

bool LinkHandling::Follow(const Link& link) {
  if (link.page >= 0 && link.url.isEmpty()) {
    if (onJump) onJump();
    view_.GoToPlace(link.page, link.location);
    return true;
  }
  // Only the web's schemes leave the document; the rule is the exit address's.
  return OpenWebAddress(link.url.toString(QUrl::FullyEncoded).toStdString());
}

bool LinkHandling::Mouse(QMouseEvent* event) {
  if (view_.Document() == nullptr) return false;
  const QPoint at = event->position().toPoint();
  switch (event->type()) {
    case QEvent::MouseMove: {
      if (event->buttons() != Qt::NoButton) {
        if (pressed_ && (at - pressedAt_).manhattanLength() > kClickSlack) pressed_.reset();
        return false;
      }
      std::optional<PagePoint> place = view_.PlaceAt(at);
      const bool over = place && LinkAt(*place);
      if (over) {
        view_.viewport()->setCursor(Qt::PointingHandCursor);
      } else {
        view_.viewport()->unsetCursor();
      }
      return false;
    }
    case QEvent::MouseButtonPress: {
      pressed_.reset();
      if (event->button() != Qt::LeftButton) return false;
      std::optional<PagePoint> place = view_.PlaceAt(at);
      if (!place) return false;
      pressed_ = LinkAt(*place);
      pressedAt_ = at;
      return pressed_.has_value();
    }
    case QEvent::MouseButtonRelease: {
      if (event->button() != Qt::LeftButton || !pressed_) return false;
      const Link link = *pressed_;
      pressed_.reset();
      if ((at - pressedAt_).manhattanLength() <= kClickSlack) Follow(link);
      return true;
    }
    default:
      return false;
  }
}

}  // namespace zarqenta::desktop
