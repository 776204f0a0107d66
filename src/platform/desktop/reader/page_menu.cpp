#include "reader/page_menu.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>

#include "reader/reader_tools.h"

namespace zarqenta::desktop {

namespace {

constexpr PageMenuItem kItems[] = {
    {ReaderAction::CopyText, "&Copy"},
    {ReaderAction::SelectAll, "Select &all"},
    {ReaderAction::Find, "&Find..."},
    {ReaderAction::GoToPage, "&Go to page..."},
};

}  // namespace

std::span<const PageMenuItem> PageMenuItems() {
  return kItems;
}

QString PageMenuKey(ReaderAction action) {
  for (const ReaderKey& key : ReaderKeys()) {
    if (key.action == action) return QString::fromStdString(KeyText(key));
  }
  return {};
}

std::unique_ptr<QMenu> MakePageMenu(ReaderTools& tools, QWidget* parent) {
  auto menu = std::make_unique<QMenu>(parent);
  menu->setObjectName(QStringLiteral("pageMenu"));
  for (const PageMenuItem& item : kItems) {
    const QString key = PageMenuKey(item.action);
    // The key after a tab is shown in the menu's column of keys; the menu binds no shortcut of
    // its own, so the window's one for the key stays the only one.
    const QString shown =
        QKeySequence(key, QKeySequence::PortableText).toString(QKeySequence::NativeText);
    QAction* action = menu->addAction(
        QString::fromUtf8(item.label.data(), static_cast<qsizetype>(item.label.size())) + u'\t' +
        shown);
    action->setData(static_cast<int>(item.action));
    bool enabled = ForbiddingSwitch(item.action, tools.Forbidden()) == PublisherSwitch::None;
    if (item.action == ReaderAction::CopyText && tools.Selection().Text().isEmpty())
      enabled = false;
    action->setEnabled(enabled);
    QObject::connect(action, &QAction::triggered, menu.get(),
                     [&tools, which = item.action, key] { tools.Carry(which, key); });
  }
  return menu;
}

}  // namespace zarqenta::desktop
