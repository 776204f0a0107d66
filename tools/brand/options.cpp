/*
 * Turns the text of command-line options into checked values, and converts between calendar dates
 * and the day numbers that settings store. Each parser either returns a complete value or throws
 * UsageError with a message naming the option. CheckBuildOptions runs these parsers and checks
 * over a whole set of options and adds the rules about which options may go together; it stops at
 * the first problem and keeps none of the parsed values. Dates pass through one whole-day count,
 * so ParseDay, Today and LastDayBefore give numbers that can be compared directly and that DayText
 * can print.
 */
#include "brand/options.h"

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "base/design.h"
#include "base/file_name.h"
#include "base/names.h"
#include "base/web_address.h"
#include "brand/tool_error.h"
#include "container/settings_store.h"
#include "splash/splash_size.h"

namespace zarqenta::brand {

namespace {

namespace chr = std::chrono;

// Day 0 of the settings block's dates.
constexpr chr::sys_days kDayZero{chr::year{1899} / chr::December / 30};
// The two ends of the range LastDayBefore accepts, so that the years it gives fit the four digits
// DayText prints and ParseDay reads.
constexpr chr::sys_days kFirstDay{chr::year{1} / chr::January / 1};
constexpr chr::sys_days kLastDay{chr::year{9999} / chr::December / 31};

// The date must be a real one: std::chrono carries an excess day over into the next month, so
// 2023-02-30 would count as 2 March. ParseDay therefore tests ok() first. Days before the base are
// negative; 1900-01-01 is 2.
std::int32_t DayNumber(const chr::year_month_day& day) {
  return static_cast<std::int32_t>((chr::sys_days{day} - kDayZero).count());
}

std::string SizeText(const SplashSize& size) {
  return std::to_string(size.width) + "x" + std::to_string(size.height);
}

}  // namespace

// The name ends at the first '=' and the type at the first ':' after it, so a value may hold both
// characters: "Note=text:a=b:c" gives the name "Note", the type "text" and the value "a=b:c". An
// empty name is refused; an empty value is left to the type, and only text takes it.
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
  // Builds the error without throwing it, so each branch below visibly ends in a throw or a
  // return.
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
    // The number must use up the whole text: "45000.5" passes, while "45000.5x" stops early and is
    // refused. std::from_chars ignores the locale, so the decimal sign is a point everywhere.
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

// The text is split at the first x, so "640x480x2" fails because "480x2" is no integer. A zero, a
// negative number or one too large for 32 bits ends in the same error. Whether the window can take
// the size is a separate question, for SplashSizeProblem.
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
  // The choice is known to be one of the four here, so "none" is what leaves both bars off.
  return {choice == "right" || choice == "both", choice == "bottom" || choice == "both"};
}

void CheckWorkingName(const std::string& name) {
  CheckPlainOption(setting::kWorkingName, name);
}

// There is no default case: a rule without a case of its own falls out of the switch and its text
// is accepted unchecked.
void CheckPlainOption(const SettingRow& row, const std::string& text) {
  switch (row.rule) {
    case TextRule::kAny:
      return;
    case TextRule::kPlainFileName:
      // The viewer's rule lets the empty name through (it names the folder, which then fails
      // to open); the tool refuses it at once.
      if (text.empty() || !IsPlainFileName(text)) {
        throw UsageError(std::string(row.option) + " " + text +
                         ": must be a plain file name (no '/', '\\', \".\" or \"..\")");
      }
      return;
  }
}

// The name is compared exactly, unlike in ParseSet, which asks SameSettingName. The pointer is to
// an entry of the settings table, so the caller doesn't own it.
const SettingRow* PlainRowOf(std::string_view name) {
  for (const SettingRow* row : kSettingRows) {
    if (row->optionKind == OptionKind::kPlain && row->name == name) return row;
  }
  return nullptr;
}

// The viewer's rule works in twips, so the frame and the screen go in as twips and the bounds come
// back divided into pixels. The casts drop any fraction of a pixel.
SplashPixelBounds SplashSizesFor(bool barsWanted, bool right, bool bottom) {
  constexpr Extent kFrame{16.0 * kTwipsPerPixel, 38.0 * kTwipsPerPixel};
  constexpr Extent kScreen{double{kLargestScreenPixels} * kTwipsPerPixel,
                           double{kLargestScreenPixels} * kTwipsPerPixel};
  const SplashSizeBounds twips =
      SplashBounds(SplashRuleFor(barsWanted, right, bottom), kFrame, kScreen);
  auto pixels = [](const Extent& e) {
    return SplashSize{static_cast<std::int32_t>(e.width / kTwipsPerPixel),
                      static_cast<std::int32_t>(e.height / kTwipsPerPixel)};
  };
  return {pixels(twips.least), pixels(twips.largest)};
}

// Both bounds are inclusive. With bounds of 161x101 to 16384x16384, a size of 161x101 gives none
// and 160x300 gives the text, as its width falls short.
std::optional<std::string> SplashSizeProblem(double width, double height, bool barsWanted,
                                             bool right, bool bottom) {
  const SplashPixelBounds b = SplashSizesFor(barsWanted, right, bottom);
  // Written so that a size that is no number is outside too.
  if (width >= b.least.width && width <= b.largest.width && height >= b.least.height &&
      height <= b.largest.height) {
    return std::nullopt;
  }
  // Named by the rule the viewer lays the window out by.
  const SplashRule rule = SplashRuleFor(barsWanted, right, bottom);
  struct Named {
    const SplashRule* rule;
    const char* bars;
  };
  constexpr Named kNames[] = {{&kNoBarsRule, "no scroll bars"},
                              {&kRightBarRule, "a right scroll bar"},
                              {&kBottomBarRule, "a bottom scroll bar"},
                              {&kBothBarsRule, "both scroll bars"}};
  // The rule is recognised by its two width and height allowances, not by its address. The first
  // name stands if no row matches, and a later row wins if two have the same allowances.
  const char* bars = kNames[0].bars;
  for (const Named& n : kNames) {
    if (n.rule->browserWidthLess == rule.browserWidthLess &&
        n.rule->browserHeightLess == rule.browserHeightLess) {
      bars = n.bars;
    }
  }
  return "the splash window with " + std::string(bars) + " takes " + SizeText(b.least) + " to " +
         SizeText(b.largest) + " pixels";
}

// The form of the address is tested first, so the public web test only sees http or https
// addresses. An empty answer from that test means no objection.
void CheckWebAddress(std::string_view option, const std::string& address) {
  if (!IsWebAddress(address)) {
    throw UsageError(std::string(option) + " " + address +
                     ": not an http or https address; give one such as https://example.org/");
  }
  // The viewer refuses what is not on the public web (base/web_address.h): never written.
  if (const std::string problem = PublicWebAddressProblem(address); !problem.empty()) {
    throw UsageError(std::string(option) + ": " + problem + "; give a public https:// address");
  }
}

// The fixed length makes the indexing and the three substr calls valid. The digit test comes
// before ParseInteger because that accepts a minus sign, which would let "-030-01-05" through as
// year -30. The calendar test then refuses days such as 2023-02-29. "1900-01-01" gives 2.
std::optional<std::int32_t> ParseDay(std::string_view day) {
  if (day.size() != 10 || day[4] != '-' || day[7] != '-') return std::nullopt;
  for (std::size_t i = 0; i < day.size(); ++i) {
    if (i != 4 && i != 7 && (day[i] < '0' || day[i] > '9')) return std::nullopt;
  }
  const auto year = ParseInteger<int>(day.substr(0, 4));
  const auto month = ParseInteger<unsigned>(day.substr(5, 2));
  const auto dayOfMonth = ParseInteger<unsigned>(day.substr(8, 2));
  if (!year || !month || !dayOfMonth || *year < 1) return std::nullopt;
  const chr::year_month_day date{chr::year{*year}, chr::month{*month}, chr::day{*dayOfMonth}};
  if (!date.ok()) return std::nullopt;
  return DayNumber(date);
}

std::string DayText(std::int32_t dayNumber) {
  const chr::year_month_day date{kDayZero + chr::days{dayNumber}};
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
  return text;
}

// Local time, not UTC, so the day changes at this computer's own midnight. The C library counts
// years from 1900 and months from 0, hence the two additions.
std::int32_t Today() {
  const time_t now = ::time(nullptr);
  struct tm local {};
#ifdef _WIN32
  ::localtime_s(&local, &now);
#else
  ::localtime_r(&now, &local);
#endif
  return DayNumber(chr::year_month_day{chr::year{local.tm_year + 1900},
                                       chr::month{static_cast<unsigned>(local.tm_mon + 1)},
                                       chr::day{static_cast<unsigned>(local.tm_mday)}});
}

// The day is compared with the `today` passed in, not the clock, so the result depends on the
// arguments alone. A day equal to `today` is accepted. The result is the last readable day;
// ExpiresValue adds the one that makes it the moment of expiry.
std::int32_t ParseExpires(const std::string& day, std::int32_t today) {
  const std::optional<std::int32_t> number = ParseDay(day);
  if (!number)
    throw UsageError("--expires " + day + ": expected a day YYYY-MM-DD, e.g. 2030-12-31");
  if (*number < today) {
    throw UsageError("--expires " + day + ": that day has passed (today is " + DayText(today) +
                     "), so no reader could open the document; give today or a later day");
  }
  return *number;
}

// Undoes ExpiresValue: 45001.0 gives 45000, the day before that midnight, and 45000.5 also gives
// 45000, since part of that day comes before it. Infinities, NaN and days out of range give none
// before the cast, which is undefined for a double that doesn't fit the integer.
std::optional<std::int32_t> LastDayBefore(Date expires) {
  if (!std::isfinite(expires.days)) return std::nullopt;
  const double last = std::ceil(expires.days) - 1;
  if (last < (kFirstDay - kDayZero).count() || last > (kLastDay - kDayZero).count()) {
    return std::nullopt;
  }
  return static_cast<std::int32_t>(last);
}

void CheckBuildOptions(const BuildOptions& options, std::int32_t today) {
  for (const auto& [name, text] : options.plain) {
    const SettingRow* row = PlainRowOf(name);
    // A name without a row is a mistake in the calling program, not in what the user typed, so it
    // isn't a UsageError.
    if (row == nullptr) throw std::logic_error("no plain option writes " + std::string(name));
    CheckPlainOption(*row, text);
  }
  // Without --scrollbars both stay off, and a splash size is then checked against the bounds for
  // no scroll bars. The bars have to be parsed before the size for this reason.
  ScrollBars bars;
  if (options.scrollbars) bars = ParseScrollBars(*options.scrollbars);
  if (options.splashSize) {
    const SplashSize size = ParseSplashSize(*options.splashSize);
    const std::optional<std::string> problem = SplashSizeProblem(
        size.width, size.height, bars.right || bars.bottom, bars.right, bars.bottom);
    if (problem) {
      throw UsageError("--splash-size " + *options.splashSize + ": " + *problem +
                       "; give a size within them");
    }
  }
  if (options.splash) CheckWebAddress("--splash", *options.splash);
  if (options.splash && options.splashPage) {
    throw UsageError("--splash and --splash-page both name a splash page; give one of them");
  }
  if (options.splashAssets && !options.splashPage) {
    throw UsageError(
        "--splash-assets names the files of an embedded page; give --splash-page "
        "with it");
  }
  if (options.exitUrl) CheckWebAddress("--exit-url", *options.exitUrl);
  const bool password = HasPassword(options);
  if (options.kdf) {
    if (std::find(kKdfChoices.begin(), kKdfChoices.end(), *options.kdf) == kKdfChoices.end()) {
      throw UsageError("--kdf " + *options.kdf + ": expected interactive, moderate or sensitive");
    }
    // --kdf needs a build that encrypts, so a stored password doesn't count. This test comes
    // before the one for --legacy-password, so --kdf with --legacy-password and no password gets
    // this message.
    if (!password || options.legacyPassword) {
      throw UsageError(
          "--kdf sets how the key of an encrypted document is made from its password; give "
          "--password-file or --password-stdin with it, without --legacy-password");
    }
  }
  if (options.legacyPassword && !password) {
    throw UsageError(
        "--legacy-password stores a password; give --password-file or --password-stdin with it");
  }
  if (options.expires) (void)ParseExpires(*options.expires, today);
  if (options.resume && options.noResume) {
    throw UsageError("--resume and --no-resume ask for opposite things; give one");
  }
  // Parsed only for the errors; the settings themselves are dropped. Repeated names are not
  // compared with each other here.
  for (const std::string& assignment : options.sets) (void)ParseSet(assignment);
}

}  // namespace zarqenta::brand
