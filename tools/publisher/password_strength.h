#pragma once

// How hard a password is to guess, as libpwquality judges it with the system's settings.

#include <string>

#include "base/secret.h"

namespace zarqenta::publisher {

struct PasswordStrength {
  int score = 0;       // 0 (refused by the checks) to 100
  bool weak = false;   // the checks refuse it, or it scores under kWeakScore
  std::string reason;  // why it is weak, in libpwquality's words; empty when it is not
};

inline constexpr int kWeakScore = 30;

// The password is handed to libpwquality as a NUL-terminated Secret of its own, wiped after.
PasswordStrength StrengthOf(const Secret& password);

}  // namespace zarqenta::publisher
