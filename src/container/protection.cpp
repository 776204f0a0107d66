/*
 * Reads one setting as a number; an absent one counts as 0, hence not protected.
 */
#include "container/protection.h"

#include "base/names.h"
#include "base/value.h"

namespace zarqenta {

bool IsProtected(const SettingsStore& settings) {
  const Value protection = settings.Read(setting::kProtected, Value::Text("0"));
  return LeadingNumber(protection.ToText()) > 0;
}

}  // namespace zarqenta
