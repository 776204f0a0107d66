/*
 * Builds a table of the reader's keys once, in the constructor, and shows it on demand as a child
 * widget over the PDF view. Rows groups the key table by action and KeyName turns each key into
 * readable text; the constructor joins the two into one rich-text label. Toggle places the panel,
 * shows it and takes the keyboard focus, which Close hands back to the view.
 */
#include "reader/help_overlay.h"

#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <algorithm>

#include "base/reader_keys.h"
#include "document/pdf_view.h"

namespace zarqenta::desktop {

namespace {

// Room between the panel and the edges of the shown area.
constexpr int kInset = 16;

}  // namespace

HelpOverlay::HelpOverlay(PdfView& view) : QFrame(&view), view_(view), text_(new QLabel(this)) {
  setObjectName(QStringLiteral("keysHelp"));
  setAutoFillBackground(true);
  setFocusPolicy(Qt::StrongFocus);
  setStyleSheet(
      QStringLiteral("#keysHelp { background: rgba(32, 32, 32, 235); border-radius: 8px; } "
                     "QLabel { color: white; font-size: 13px; }"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(16, 12, 16, 12);
  layout->addWidget(text_);
  text_->setObjectName(QStringLiteral("keysHelpText"));
  text_->setTextFormat(Qt::RichText);
  QString html = QStringLiteral("<table cellspacing=\"0\" cellpadding=\"2\">");
  for (const auto& [what, keys] : Rows()) {
    // The label reads this as HTML, so both texts are escaped: a key such as "<" would otherwise
    // be taken for the start of a tag.
    html += QStringLiteral("<tr><td><b>%1</b></td><td>&nbsp;&nbsp;%2</td></tr>")
                .arg(keys.join(QStringLiteral(", ")).toHtmlEscaped(), what.toHtmlEscaped());
  }
  text_->setText(html + QStringLiteral("</table>"));
  hide();
}

QString HelpOverlay::KeyName(std::string_view keyText) {
  QString text = QString::fromUtf8(keyText.data(), static_cast<qsizetype>(keyText.size()));
  // The mouse's, which are no keys Qt names.
  const std::pair<const char*, const char*> mouse[] = {{"WheelUp", "wheel up"},
                                                       {"WheelDown", "wheel down"},
                                                       {"MouseBack", "mouse back button"},
                                                       {"MouseForward", "mouse forward button"}};
  for (const auto& [name, shown] : mouse) {
    // Matched at the end, since modifiers may stand before the name: "Ctrl+WheelUp" loses its last
    // 7 characters and "Ctrl+" is joined to "wheel up".
    if (text.endsWith(QLatin1String(name))) {
      text.chop(static_cast<qsizetype>(qstrlen(name)));
      return text + QLatin1String(shown);
    }
  }
  return QKeySequence(text, QKeySequence::PortableText).toString(QKeySequence::NativeText);
}

std::vector<std::pair<QString, QStringList>> HelpOverlay::Rows() {
  std::vector<std::pair<QString, QStringList>> rows;
  for (int i = 0; i < kReaderActionCount; ++i) {
    const auto action = static_cast<ReaderAction>(i);
    QStringList keys;
    for (const ReaderKey& key : ReaderKeys()) {
      if (key.action == action) keys << KeyName(KeyText(key));
    }
    const std::string_view what = ActionInfo(action).what;
    // An action without a key gets no row.
    if (!keys.isEmpty()) {
      rows.emplace_back(QString::fromUtf8(what.data(), static_cast<qsizetype>(what.size())), keys);
    }
  }
  return rows;
}

void HelpOverlay::Toggle() {
  if (IsOpen()) {
    Close();
    return;
  }
  Place();
  show();
  raise();
  // Without the focus, Escape would not reach keyPressEvent.
  setFocus(Qt::OtherFocusReason);
}

void HelpOverlay::Close() {
  // A call while closed must not pull the focus away from another widget.
  if (!IsOpen()) return;
  hide();
  view_.setFocus(Qt::OtherFocusReason);
}

void HelpOverlay::Place() {
  // Back to the natural size first, as an earlier call may have cut it down to a smaller area. In
  // an area 800 wide from 0, 768 are left within the insets, and a panel 400 wide starts at 16 +
  // 184 = 200.
  adjustSize();
  const QRect area = view_.ShownArea().adjusted(kInset, kInset, -kInset, -kInset);
  resize(std::min(width(), area.width()), std::min(height(), area.height()));
  move(area.left() + std::max(0, (area.width() - width()) / 2),
       area.top() + std::max(0, (area.height() - height()) / 2));
}

void HelpOverlay::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    Close();
    event->accept();
    return;
  }
  // QFrame ignores the other keys, so they go on to the parent, the view.
  QFrame::keyPressEvent(event);
}

void HelpOverlay::mousePressEvent(QMouseEvent* event) {
  Close();
  event->accept();
}

}  // namespace zarqenta::desktop
