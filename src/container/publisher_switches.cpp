/*
 * Answers what a reader may do with a file by reading its settings afresh on each call, through
 * one three-way helper whose callers choose the answer for an absent switch.
 */
#include "container/publisher_switches.h"

#include <optional>
#include <string_view>

#include "base/failure.h"
#include "base/names.h"
#include "base/value.h"
#include "container/encrypted_document.h"
#include "container/protection.h"

namespace zarqenta {

namespace {

// The switch's truth value: none when absent, false when it is no truth value.
std::optional<bool> Switch(const SettingsStore& settings, std::string_view name) {
  const Value value = settings.Read(name);
  if (value.IsEmpty()) return std::nullopt;
  // Only the conversion is guarded; a Failure thrown by the lookup above would still reach the
  // caller.
  try {
    return value.ToBoolean();
  } catch (const Failure&) {
    return false;
  }
}

}  // namespace

bool PrintAllowed(const SettingsStore& settings) {
  return Switch(settings, setting::kAllowPrint).value_or(true);
}

bool CopyAllowed(const SettingsStore& settings) {
  return Switch(settings, setting::kAllowCopy).value_or(true);
}

ForbiddenByPublisher ForbiddenBy(const SettingsStore& settings) {
  return {.print = !PrintAllowed(settings), .copy = !CopyAllowed(settings)};
}

bool ResumeAllowed(const SettingsStore& settings, bool readerResumes) {
  // The reader's refusal is final: even a true Resume can't override it.
  if (!readerResumes) return false;
  const std::optional<bool> publisher = Switch(settings, setting::kResume);
  // Only the absent case differs here: an unreadable Resume is already false, which value_or
  // keeps.
  if (IsEncrypted(settings) || IsProtected(settings)) return publisher.value_or(false);
  return publisher.value_or(true);
}

}  // namespace zarqenta
