#pragma once

// The menu of the page, on a right click or the Menu key over the PDF view: actions of the view
// from the reader-key table (base/reader_keys.h), each named as the menu names it with its key
// beside it (the table's first for the action), greyed where the publisher's switch forbids it
// (ForbiddingSwitch) or where it has nothing to act on (Copy with nothing selected), and carried
// out as its key is (ReaderTools::Carry), so that the menu and the keys can't differ.

#include <QString>
#include <memory>
#include <span>
#include <string_view>

#include "base/reader_keys.h"

class QMenu;
class QWidget;

namespace zarqenta::desktop {

class ReaderTools;

struct PageMenuItem {
  ReaderAction action;
  std::string_view label;  // the menu's name for it ("&Copy")
};

// The items, in the menu's order.
std::span<const PageMenuItem> PageMenuItems();

// The key the menu shows beside an action, as KeyText gives it ("Ctrl+C").
QString PageMenuKey(ReaderAction action);

// The menu as it is now, not shown: each item's QAction carries its ReaderAction as data.
std::unique_ptr<QMenu> MakePageMenu(ReaderTools& tools, QWidget* parent);

}  // namespace zarqenta::desktop
