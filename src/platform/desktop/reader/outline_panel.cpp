/*
 * Shows the document's bookmarks in a tree and takes the view to the one chosen. Nothing is read
 * until Toggle first needs it; Reset closes the panel and lets go of the document, so the next
 * Toggle reads again. A click, an activation and Enter all end in GoTo, which leaves the panel
 * open. The model is given a document, or loses it, under the engine lock.
 */
#include "reader/outline_panel.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QPdfBookmarkModel>
#include <QPdfDocument>
#include <QTreeView>
#include <QVBoxLayout>

#include "document/pdf_view.h"
#include "engine/engine_lock.h"

namespace zarqenta::desktop {

namespace {

constexpr int kInset = 6;
constexpr int kWidest = 320;

}  // namespace

OutlinePanel::OutlinePanel(PdfView& view)
    : QFrame(&view), view_(view), tree_(new QTreeView(this)), model_(new QPdfBookmarkModel(this)) {
  setObjectName(QStringLiteral("outline"));
  setFrameShape(QFrame::StyledPanel);
  setAutoFillBackground(true);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(tree_);
  tree_->setHeaderHidden(true);
  tree_->setModel(model_);
  tree_->setUniformRowHeights(true);
  tree_->installEventFilter(this);
  connect(tree_, &QTreeView::clicked, this, [this](const QModelIndex& entry) { GoTo(entry); });
  connect(tree_, &QTreeView::activated, this, [this](const QModelIndex& entry) { GoTo(entry); });
  hide();
}

OutlinePanel::~OutlinePanel() {
  // The tree lets go of the model first, so it does not follow the model's reset while the panel
  // is being destroyed.
  tree_->setModel(nullptr);
  EngineLock engine(nullptr);  // the view may be on its way out
  model_->setDocument(nullptr);
}

void OutlinePanel::Reset() {
  hide();
  EngineLock engine(view_.Watchdog());
  model_->setDocument(nullptr);
}

bool OutlinePanel::HasEntries() const {
  return model_->rowCount(QModelIndex()) > 0;
}

void OutlinePanel::Toggle() {
  if (IsOpen()) {
    Close();
    return;
  }
  if (view_.Document() == nullptr) return;
  // The same document is not read twice, which also keeps the entries the reader has opened. After
  // Reset the model has no document, so a document object used again is read afresh.
  if (model_->document() != view_.Document()) {
    // Read when first asked for, not on the way to the first page.
    EngineLock engine(view_.Watchdog());
    model_->setDocument(view_.Document());
    // Depth 0 opens the top entries, so two levels show at first.
    tree_->expandToDepth(0);
  }
  if (!HasEntries()) return;
  Place();
  show();
  raise();
  tree_->setFocus(Qt::ShortcutFocusReason);
  // The arrow keys and Enter need an entry to start from; one chosen earlier is kept.
  if (!tree_->currentIndex().isValid()) tree_->setCurrentIndex(model_->index(0, 0));
}

void OutlinePanel::Close() {
  hide();
  view_.setFocus(Qt::OtherFocusReason);
}

void OutlinePanel::GoTo(const QModelIndex& entry) {
  if (!entry.isValid()) return;
  const int page = model_->data(entry, int(QPdfBookmarkModel::Role::Page)).toInt();
  const QPointF location = model_->data(entry, int(QPdfBookmarkModel::Role::Location)).toPointF();
  // Called while the view is still at the old place, so the callback can take note of it.
  if (onJump) onJump();
  view_.GoToPlace(page, location);
}

void OutlinePanel::Place() {
  const QRect area = view_.ShownArea();
  // Two fifths of the area up to the limit: 700 wide gives 280, and from 800 on it stays 320.
  const int width = std::min(kWidest, area.width() * 2 / 5);
  setGeometry(area.left() + kInset, area.top() + kInset, width, area.height() - 2 * kInset);
}

bool OutlinePanel::eventFilter(QObject* watched, QEvent* event) {
  if (watched != tree_) return QFrame::eventFilter(watched, event);
  // Qt asks this before it tries shortcuts; accepting makes the key arrive at the tree as an
  // ordinary press.
  if (event->type() == QEvent::ShortcutOverride) {
    // The tree's own keys are the tree's, not the view's.
    switch (static_cast<QKeyEvent*>(event)->key()) {
      case Qt::Key_Up:
      case Qt::Key_Down:
      case Qt::Key_Left:
      case Qt::Key_Right:
      case Qt::Key_Home:
      case Qt::Key_End:
      case Qt::Key_PageUp:
      case Qt::Key_PageDown:
      case Qt::Key_Space:
      case Qt::Key_Return:
      case Qt::Key_Enter:
        event->accept();
        return true;
      default:
        break;
    }
  }
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Escape) {
      Close();
      return true;
    }
    // Taken here and not passed on, so the tree does not activate the entry as well and go there
    // twice.
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      GoTo(tree_->currentIndex());
      return true;
    }
  }
  return QFrame::eventFilter(watched, event);
}

}  // namespace zarqenta::desktop
