#include "brand/options.h"

#include <algorithm>

#include "base/file_name.h"
#include "base/names.h"
#include "brand/tool_error.h"
#include "container/settings_store.h"

namespace zarqenta::brand {

Setting ParseSet(const std::string& assignment) {
  const auto eq = assignment.find('=');
  const auto colon = eq == std::string::npos ? std::string::npos : assignment.find(':', eq + 1);
  if (eq == std::string::npos || eq == 0 || colon == std::string::npos) {
    throw UsageError("--set " + assignment + ": expected NAME=TYPE:VALUE");
  }
  const std::string name = assignment.substr(0, eq);
  if (SameSettingName(name, setting::kPassword)) {
    // A command line shows in the process list and the shell's history.
    throw UsageError("--set cannot write the password: use --password-file or --password-stdin");
  }
  const std::string type = assignment.substr(eq + 1, colon - eq - 1);
  const std::string text = assignment.substr(colon + 1);
  auto bad = [&](std::string_view why) {
    return UsageError("--set " + assignment + ": " + std::string(why));
  };
  if (type == "int16") {
    auto v = ParseInteger<std::int16_t>(text);
    if (!v) throw bad("not a 16-bit integer (-32768 to 32767)");
    return {name, Value::Int16(*v)};
  }
  if (type == "int32") {
    auto v = ParseInteger<std::int32_t>(text);
    if (!v) throw bad("not a 32-bit integer (-2147483648 to 2147483647)");
    return {name, Value::Int32(*v)};
  }
  if (type == "date") {
    double days = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, days);
    if (text.empty() || ec != std::errc() || ptr != end) {
      throw bad("not a day number (days since 30 December 1899, e.g. 45000.5)");
    }
    return {name, Value::FromDate(Date{days})};
  }
  if (type == "text") return {name, Value::Text(text)};
  if (type == "bool") {
    if (text == "True" || text == "true" || text == "1") return {name, Value::Boolean(true)};
    if (text == "False" || text == "false" || text == "0") return {name, Value::Boolean(false)};
    throw bad("not a boolean (True, False, true, false, 1 or 0)");
  }
  throw bad("unknown type \"" + type + "\" (int16, int32, date, text or bool)");
}

SplashSize ParseSplashSize(const std::string& size) {
  const auto x = size.find_first_of("xX");
  if (x != std::string::npos) {
    const auto w = ParseInteger<std::int32_t>(std::string_view(size).substr(0, x));
    const auto h = ParseInteger<std::int32_t>(std::string_view(size).substr(x + 1));
    if (w && h && *w > 0 && *h > 0) return {*w, *h};
  }
  throw UsageError("--splash-size " + size + ": expected WIDTHxHEIGHT in pixels, e.g. 640x480");
}

ScrollBars ParseScrollBars(const std::string& choice) {
  if (std::find(kScrollBarChoices.begin(), kScrollBarChoices.end(), choice) ==
      kScrollBarChoices.end()) {
    throw UsageError("--scrollbars " + choice + ": expected none, right, bottom or both");
  }
  return {choice == "right" || choice == "both", choice == "bottom" || choice == "both"};
}

void CheckWorkingName(const std::string& name) {
  // The viewer's rule lets the empty name through (it names the folder, which then fails to
  // open); the tool refuses it at once.
  if (name.empty() || !IsPlainFileName(name)) {
    throw UsageError("--working-name " + name +
                     ": must be a plain file name (no '/', '\\', \".\" or \"..\")");
  }
}

void CheckBuildOptions(const BuildOptions& options) {
  if (options.workingName) CheckWorkingName(*options.workingName);
  if (options.splashSize) (void)ParseSplashSize(*options.splashSize);
  if (options.scrollbars) (void)ParseScrollBars(*options.scrollbars);
  for (const std::string& assignment : options.sets) (void)ParseSet(assignment);
}

}  // namespace zarqenta::brand
