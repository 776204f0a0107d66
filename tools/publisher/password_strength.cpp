#include "publisher/password_strength.h"

#include <pwquality.h>

#include <memory>

#include "base/secret.h"

namespace zarqenta::publisher {

namespace {

struct SettingsFree {
  void operator()(pwquality_settings_t* settings) const { pwquality_free_settings(settings); }
};

}  // namespace

PasswordStrength StrengthOf(const Secret& password) {
  PasswordStrength strength;
  const std::unique_ptr<pwquality_settings_t, SettingsFree> settings(pwquality_default_settings());
  if (!settings) {
    strength.weak = true;
    strength.reason = "its strength could not be judged";
    return strength;
  }
  // The system's own settings (pwquality.conf) where it has them; the defaults otherwise.
  (void)pwquality_read_config(settings.get(), nullptr, nullptr);
  // libpwquality reads a C string: the password and a NUL, in a Secret.
  Secret text(password.View());
  text.Append(std::string_view("\0", 1));
  void* auxerror = nullptr;
  const int result =
      pwquality_check(settings.get(), text.View().data(), nullptr, nullptr, &auxerror);
  text.Wipe();
  if (result < 0) {
    char buffer[PWQ_MAX_ERROR_MESSAGE_LEN];
    strength.weak = true;
    strength.reason = pwquality_strerror(buffer, sizeof buffer, result, auxerror);
    return strength;
  }
  strength.score = result;
  strength.weak = result < kWeakScore;
  return strength;
}

}  // namespace zarqenta::publisher
