#pragma once

// What refuses a branded file before anything of its document is shown: the viewer's start and
// the thumbnailer ask the same questions and tell the same words.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "base/cryptography.h"
#include "base/files.h"
#include "base/value.h"
#include "container/settings_store.h"
#include "container/signature.h"

namespace zarqenta {

// Why a file is refused from its settings alone, `today` being now: it needs a newer viewer
// (MinimumViewer beyond kViewerFormatVersion), or it has expired (Expires, the midnight that
// ends its last day); none when neither.
std::optional<std::string> SettingsRefusal(const SettingsStore& settings, Date today);

// Why a file whose signature was checked (CheckSignature) is refused: it fails; none else.
std::optional<std::string> SignatureRefusal(const SignatureCheck& check);

// Why a file is refused for its signature: present, and it does not hold (CheckSignature); none
// for an unsigned file or one whose signature holds. Reads no byte of the document.
std::optional<std::string> SignatureRefusal(Files& files, int number, Cryptography& crypto,
                                            const SettingsStore& settings,
                                            std::span<const std::uint8_t> block,
                                            std::int64_t fileLength);

}  // namespace zarqenta
