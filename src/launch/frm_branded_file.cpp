// The start-up window: its Load event runs the launch sequence under the one error handler of
// the start, and as the splash window its button leads on to the viewer.

#include "launch/frm_branded_file.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

#include "container/mod_url.h"
#include "launch/failure.h"
#include "launch/value.h"
#include "splash/splash_layout.h"

namespace zarqenta {

namespace {

// Overwrites a text's whole buffer in a way the compiler may not leave out, then empties it.
void Wipe(std::string& text) {
  text.resize(text.capacity());
  volatile char* bytes = text.data();
  for (std::size_t i = 0; i < text.size(); ++i) bytes[i] = 0;
  text.clear();
}

// Whether the two texts are equal, byte for byte, in a time that depends only on the longer
// length: every position is looked at, with no early exit.
bool SameTextConstantTime(std::string_view a, std::string_view b) {
  const std::size_t n = std::max(a.size(), b.size());
  unsigned difference = a.size() == b.size() ? 0u : 1u;
  for (std::size_t i = 0; i < n; ++i) {
    const auto x = static_cast<unsigned char>(i < a.size() ? a[i] : 0);
    const auto y = static_cast<unsigned char>(i < b.size() ? b[i] : 0);
    difference |= static_cast<unsigned>(x ^ y);
  }
  return difference == 0;
}

// The password gate: whether the document may be shown. Off when Protected's leading number
// is not above 0; on, the typed entry must equal Password's text form exactly. The entry is
// never kept: it and the copy of the password are wiped right after the comparison.
bool PasswordAccepted(Host& host, const PropertyBag& settings) {
  const Value protection = settings.ReadProperty("Protected", Value::Text("0"));
  if (!(LeadingNumber(protection.ToText()) > 0)) return true;

  std::string entry = host.InputPrompt("Enter password:", "Password Required", Echo::Masked);
  Value stored = settings.ReadProperty("Password");
  std::string expected = stored.ToText();
  const bool match = SameTextConstantTime(entry, expected);
  Wipe(entry);
  Wipe(expected);
  if (stored.Type() == ValueType::Text) {
    // `stored` is this function's own copy and not const, so its text may be wiped in place.
    Wipe(const_cast<std::string&>(stored.AsText()));
  }
  return match;
}

}  // namespace

const WindowDesign& frmbrandedfile::Design() const {
  return FrmBrandedFileDesign();
}

void frmbrandedfile::Load() {
  try {
    LaunchSequence();
  } catch (const Failure& failure) {
    // The one handler of the start: a locked or write-protected file is reported, every other
    // failure passes in silence. The window is then shown in the state the sequence reached.
    if (failure.Number() == err::kPermissionDenied) {
      host_.MessageBox("File already exist", kInformation);
    }
  }
}

void frmbrandedfile::LaunchSequence() {
  if (host_.PreviousInstance()) {
    host_.MessageBox("Exe already running", kInformation);
    host_.EndProcess();
  }

  LoadSettingsBlock(host_, state_);

  if (!PasswordAccepted(host_, state_.settings)) {
    // Refused before the working copy is written.
    host_.MessageBox("Invalid Password", kCritical, "Sorry!");
    host_.EndProcess();
  }

  ExtractDocument(host_, state_);

  Me().Set("Caption", Value::Text(state_.settings.ReadProperty("FormCaption").ToText()));

  splashChoice = state_.settings.ReadProperty("Splashscreen").EqualsTrue() ? 1 : 0;
  if (splashChoice == 1) {
    SplashLayout(Me(), state_.settings);
  } else {
    // Unloaded within its own Load, the start-up window is never seen.
    host_.Show(viewer_);
    host_.Unload(*this);
  }
}

void frmbrandedfile::Click(std::string_view control) {
  if (control == "cmdClose") {
    host_.Show(viewer_);  // the viewer is visible before the splash window goes
    host_.Unload(*this);
  }
}

}  // namespace zarqenta
