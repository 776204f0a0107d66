#pragma once

// The build command's options and the parsers for their values. No input or output here: a
// parser returns the value or throws UsageError.

#include <array>
#include <charconv>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "base/format_version.h"
#include "base/settings_table.h"
#include "brand/writer.h"

namespace zarqenta::brand {

struct BuildOptions {
  std::string viewer;
  std::string document;
  std::string output;
  // Each plain option given (settings_table.h, OptionKind::kPlain) by its row's name: the
  // caption, the working copy's name, the document's title.
  std::map<std::string_view, std::string> plain;
  std::optional<std::string> passwordFile;
  bool passwordStdin = false;
  bool passwordGiven = false;       // the program that builds hands the password over (BuildHooks)
  bool legacyPassword = false;      // the password stored in the file, as the first viewers read it
  std::optional<std::string> kdf;   // the key derivation's limits, one of kKdfChoices
  std::optional<std::string> sign;  // the publisher's secret key file
  std::optional<std::string> splash;
  std::optional<std::string> splashPage;    // an HTML file carried in the branded file
  std::optional<std::string> splashAssets;  // a folder of the files the page uses
  std::optional<std::string> splashSize;
  std::optional<std::string> scrollbars;
  std::optional<std::string> exitUrl;
  std::optional<std::string> expires;
  std::vector<std::string> sets;
  // The publisher's switches (names.h, AllowPrint, AllowCopy, Resume).
  bool noPrint = false;
  bool noCopy = false;
  bool noResume = false;
  bool resume = false;        // for a file behind a password, which resumes only when asked
  bool force = false;         // an existing output is replaced
  bool notPdf = false;        // a document that does not start with "%PDF-" is branded
  bool allowDamaged = false;  // a PDF whose structure a reader's engine would stumble on
  bool rebrand = false;       // a --viewer that is already branded gives its viewer image alone
  bool quiet = false;         // no summary line
  // --portable: the libraries the file carries (brand/portable.h), the region file's path;
  // none for a file that runs on the reader's own Qt.
  std::optional<std::string> carriedLibraries;
};

// A whole decimal integer of the type: an optional "-", digits, nothing else.
template <typename Int>
std::optional<Int> ParseInteger(std::string_view s) {
  Int v{};
  const char* end = s.data() + s.size();
  auto [ptr, ec] = std::from_chars(s.data(), end, v);
  if (ec != std::errc() || ptr != end || s.empty()) return std::nullopt;
  return v;
}

// --set NAME=TYPE:VALUE, TYPE one of int16, int32, date (a day number), text or bool. The
// password cannot be set this way, under any name the viewer takes for it.
Setting ParseSet(const std::string& assignment);

struct SplashSize {
  std::int32_t width = 0;
  std::int32_t height = 0;
};
// --splash-size WIDTHxHEIGHT (or WIDTHXHEIGHT), both whole numbers above 0.
SplashSize ParseSplashSize(const std::string& size);

// The values --scrollbars takes.
inline constexpr std::array<std::string_view, 4> kScrollBarChoices = {"none", "right", "bottom",
                                                                      "both"};
struct ScrollBars {
  bool right = false;
  bool bottom = false;
};
// --scrollbars, one of kScrollBarChoices.
ScrollBars ParseScrollBars(const std::string& choice);

// --working-name: a plain file name as the viewer takes one, and not empty.
void CheckWorkingName(const std::string& name);
// A plain option's text as its row's rule wants it.
void CheckPlainOption(const SettingRow& row, const std::string& text);
// The row of the plain option that writes the setting of this name; none when no plain one does.
const SettingRow* PlainRowOf(std::string_view name);

// The sizes in whole pixels the splash window may take under the scroll bars asked for: the
// viewer's own bounds (splash/splash_size.h) for a nominal frame of 16 x 38 pixels and, at the
// most, a screen of kLargestScreenPixels each way. The viewer holds a size outside them within
// them, so a publisher would not get the size asked for.
inline constexpr int kLargestScreenPixels = 16384;
struct SplashPixelBounds {
  SplashSize least;
  SplashSize largest;
};
SplashPixelBounds SplashSizesFor(bool barsWanted, bool right, bool bottom);
// Whether the size lies within the bounds; when not, what the window takes instead, e.g. "the
// splash window with no scroll bars takes 161x101 to 16384x16384 pixels".
std::optional<std::string> SplashSizeProblem(double width, double height, bool barsWanted,
                                             bool right, bool bottom);

// --splash and --exit-url: an http or https address on the public web, which the viewer shows
// or hands on (PublicWebAddressProblem of base/web_address.h).
void CheckWebAddress(std::string_view option, const std::string& address);

// Day numbers: whole days since 30 December 1899, the base of the settings block's dates.
// "YYYY-MM-DD" to its day number; none for a text that is no such day.
std::optional<std::int32_t> ParseDay(std::string_view day);
// A day number as "YYYY-MM-DD".
std::string DayText(std::int32_t dayNumber);
// Today's day number on this computer's calendar.
std::int32_t Today();

// --expires YYYY-MM-DD, the last day the document may be read: today or a later day, given as
// its day number. Expires holds the moment that ends it (ExpiresValue): the document may be read
// through that whole day and not from the next midnight on.
std::int32_t ParseExpires(const std::string& day, std::int32_t today);
inline Date ExpiresValue(std::int32_t lastDay) {
  return Date{static_cast<double>(lastDay) + 1.0};
}
// The last day on which a moment before Expires falls (the day before it for a midnight); none
// for a value that is no day from year 1 to 9999.
std::optional<std::int32_t> LastDayBefore(Date expires);

// The format versions that brought Expires and the embedded splash page; a file that carries
// one carries MinimumViewer too.
inline constexpr std::int32_t kExpiresFormat = setting::kExpires.since;
inline constexpr std::int32_t kEmbeddedPageFormat = setting::kEmbeddedPagePosition.since;
// The format version that brought encrypted documents, signatures and the publisher's switches
// an older viewer would ignore: no printing, no copying.
inline constexpr std::int32_t kProtectionFormat = setting::kEncryption.since;
// The format version that brought documents encrypted a chunk at a time, which the tool writes.
inline constexpr std::int32_t kChunkEncryptionFormat = setting::kNonceBase.since;

// The values --kdf takes: the library's limits of those names.
inline constexpr std::array<std::string_view, 3> kKdfChoices = {"interactive", "moderate",
                                                                "sensitive"};

// Whether the build has a password, from a file, standard input or the program that builds.
inline bool HasPassword(const BuildOptions& options) {
  return options.passwordFile || options.passwordStdin || options.passwordGiven;
}
// Whether the build encrypts the document: a password is given, and not --legacy-password.
inline bool Encrypts(const BuildOptions& options) {
  return HasPassword(options) && !options.legacyPassword;
}
static_assert(kChunkEncryptionFormat <= kViewerFormatVersion,
              "a viewer of this format reads what the tool writes");

// Every check of the option values, so that wrong usage is found before any file is touched.
void CheckBuildOptions(const BuildOptions& options, std::int32_t today = Today());

}  // namespace zarqenta::brand
