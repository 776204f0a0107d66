#include "host/web_browser_control.h"

#include <QResizeEvent>
#include <QUrl>

#include "base/component_contract.h"
#include "web/web_views.h"

namespace zarqenta::desktop {

namespace {

// The browser's place: holds the web view, once there is one, over its whole area.
class BrowserPlace : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void resizeEvent(QResizeEvent* event) override {
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      child->setGeometry(QRect(QPoint(0, 0), event->size()));
    }
  }
};

}  // namespace

WebBrowser::WebBrowser(const ControlDesign& design, QWidget* parent, WebViews& web)
    : QtControl(design, new BrowserPlace(parent)), web_(web) {}

Value WebBrowser::Invoke(std::int32_t id, std::span<const Value> args) {
  // Navigate2 is the browser's only method; of its arguments only the address is used.
  CheckArguments(MethodById(ControlKind::WebBrowser, id), args.size());
  QString address = QString::fromStdString(args[0].ToText());
  // The address goes to the browser as it is; one it cannot load is the browser's affair.
  const QUrl url(address);
  if (view_ == nullptr) {
    view_ = web_.NewView(Widget());
    view_->setGeometry(Widget()->rect());
    view_->show();
  }
  view_->setProperty("url", url);
  return Value();
}

}  // namespace zarqenta::desktop
