/*
 * Tests an address as text, then as a parsed URL, before the desktop gets it.
 */
#include "reader/desktop_open.h"

#include <QDesktopServices>
#include <QString>
#include <QUrl>

#include "base/web_address.h"

namespace zarqenta::desktop {

bool OpenWebAddress(std::string_view address) {
  if (!IsWebAddress(address)) return false;
  // Qt's default tolerant mode would mend some malformed addresses instead of refusing them.
  QUrl url(QString::fromUtf8(address.data(), static_cast<qsizetype>(address.size())),
           QUrl::StrictMode);
  if (!url.isValid()) return false;
  return QDesktopServices::openUrl(url);
}

}  // namespace zarqenta::desktop
