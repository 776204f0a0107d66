#include "container/opening_refusal.h"

#include "base/format_version.h"
#include "base/names.h"
#include "container/signature.h"

namespace zarqenta {

std::optional<std::string> SettingsRefusal(const SettingsStore& settings, Date today) {
  // A file that uses what this viewer does not know is not opened as if it were plain.
  if (settings.Read(setting::kMinimumViewer, Value::Int32(1)).ToInt32() > kViewerFormatVersion) {
    return "This file needs a newer Zarqenta viewer.";
  }
  // Expires is the moment the document may no longer be read: the midnight that ends its last
  // day.
  if (const Value expires = settings.Read(setting::kExpires); !expires.IsEmpty()) {
    const double end = expires.ToNumber();
    if (today.days >= end) {
      return "This document expired on " + Value::FromDate(Date{end - 1}).ToText() + ".";
    }
  }
  return std::nullopt;
}

std::optional<std::string> SignatureRefusal(const SignatureCheck& check) {
  // A file whose signature does not hold is not shown at all: what it shows may be anyone's.
  if (check.state == SignatureState::Fails) {
    return "This file has been changed since it was published.";
  }
  return std::nullopt;
}

std::optional<std::string> SignatureRefusal(Files& files, int number, Cryptography& crypto,
                                            const SettingsStore& settings,
                                            std::span<const std::uint8_t> block,
                                            std::int64_t fileLength) {
  return SignatureRefusal(CheckSignature(files, number, crypto, settings, block, fileLength));
}

}  // namespace zarqenta
