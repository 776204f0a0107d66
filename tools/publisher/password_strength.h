#pragma once

// How hard a password is to guess, as libpwquality judges it with the system's settings.

#include <string>
#include <string_view>

namespace zarqenta::publisher {

struct PasswordStrength {
  int score = 0;       // 0 (refused by the checks) to 100
  bool weak = false;   // the checks refuse it, or it scores under kWeakScore
  std::string reason;  // why it is weak, in libpwquality's words; empty when it is not
};

inline constexpr int kWeakScore = 30;

PasswordStrength StrengthOf(std::string_view password);

}  // namespace zarqenta::publisher
