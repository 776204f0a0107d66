#include "base/value.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>

#include "base/failure.h"

namespace zarqenta {

namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Length of the longest prefix of `s` that has the shape of a number: an optional sign,
// digits with at most one decimal point (at least one digit), and an optional exponent
// (E or D, optional sign, digits). Zero when there is no such prefix.
std::size_t NumberPrefix(std::string_view s) {
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < s.size() && IsDigit(s[i])) ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && IsDigit(s[i])) ++i, ++digits;
  }
  if (digits == 0) return 0;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E' || s[i] == 'd' || s[i] == 'D')) {
    std::size_t j = i + 1;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
    std::size_t expDigits = 0;
    while (j < s.size() && IsDigit(s[j])) ++j, ++expDigits;
    if (expDigits > 0) i = j;
  }
  return i;
}

// For a number text out of a double's range: whether it is out of range by being too small
// (it then reads as 0) rather than too large. Decided by the power of ten of its first
// significant digit.
bool BelowRange(std::string_view s) {
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  bool significant = false;
  long long integerDigits = 0;
  long long leadingFractionZeros = 0;
  while (i < s.size() && IsDigit(s[i])) {
    if (significant || s[i] != '0') significant = true, ++integerDigits;
    ++i;
  }
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && IsDigit(s[i])) {
      if (!significant) {
        if (s[i] == '0') {
          ++leadingFractionZeros;
        } else {
          significant = true;
        }
      }
      ++i;
    }
  }
  long long exponent = 0;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    const bool negative = i < s.size() && s[i] == '-';
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    while (i < s.size() && IsDigit(s[i])) {
      if (exponent < 1000000000) exponent = exponent * 10 + (s[i] - '0');
      ++i;
    }
    if (negative) exponent = -exponent;
  }
  const long long power = integerDigits > 0 ? integerDigits - 1 : -(leadingFractionZeros + 1);
  return power + exponent < 0;
}

// Parses a prefix found by NumberPrefix. An exponent marker D is read as E.
double ParsePrefix(std::string_view s) {
  std::string text(s);
  for (char& c : text) {
    if (c == 'd' || c == 'D') c = 'e';
  }
  if (!text.empty() && text[0] == '+') text.erase(0, 1);
  double v = 0;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec == std::errc::result_out_of_range) {
    // from_chars leaves v unchanged out of range: a number too small for a double reads as 0,
    // one too large is an overflow.
    if (BelowRange(text)) return text[0] == '-' ? -0.0 : 0.0;
    throw Failure(err::kOverflow);
  }
  (void)ptr;
  return v;
}

std::optional<double> TextToNumber(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && IsBlank(s[b])) ++b;
  while (e > b && IsBlank(s[e - 1])) --e;
  std::string_view t = s.substr(b, e - b);
  std::size_t n = NumberPrefix(t);
  if (n == 0 || n != t.size()) return std::nullopt;
  return ParsePrefix(t);
}

std::string DoubleText(double v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
  char buf[64];
  auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, v);
  (void)ec;
  return std::string(buf, ptr);
}

std::string FloatText(float v) {
  if (std::isnan(v) || std::isinf(v)) return DoubleText(v);
  char buf[64];
  auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, v);
  (void)ec;
  return std::string(buf, ptr);
}

// Civil date from a day count relative to 1970-01-01 (proleptic Gregorian calendar).
void CivilFromDays(long long z, long long& y, unsigned& m, unsigned& d) {
  z += 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  y = static_cast<long long>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  if (m <= 2) ++y;
}

std::string DateText(Date date) {
  const double v = date.days;
  if (!std::isfinite(v) || std::fabs(v) > 1e8) return DoubleText(v);
  // An Automation date's whole part counts days and its fraction is the time of day, also
  // for dates before 1899-12-30 (-1.25 is 29 December 1899, 06:00).
  double whole = std::trunc(v);
  double frac = std::fabs(v - whole);
  long long seconds = std::llround(frac * 86400.0);
  if (seconds >= 86400) {
    seconds -= 86400;
    whole += v < 0 ? -1 : 1;
  }
  long long y;
  unsigned m, d;
  // 1899-12-30 is day -25569 relative to 1970-01-01.
  CivilFromDays(static_cast<long long>(whole) - 25569, y, m, d);
  char buf[128];
  if (seconds == 0) {
    std::snprintf(buf, sizeof buf, "%04lld-%02u-%02u", y, m, d);
  } else {
    std::snprintf(buf, sizeof buf, "%04lld-%02u-%02u %02lld:%02lld:%02lld", y, m, d, seconds / 3600,
                  seconds / 60 % 60, seconds % 60);
  }
  return buf;
}

}  // namespace

bool Value::IsNumeric() const {
  switch (Type()) {
    case ValueType::Int16:
    case ValueType::Int32:
    case ValueType::Single:
    case ValueType::Double:
    case ValueType::Date:
      return true;
    default:
      return false;
  }
}

std::string Value::ToText() const {
  switch (Type()) {
    case ValueType::Empty:
      return {};
    case ValueType::Int16:
      return std::to_string(AsInt16());
    case ValueType::Int32:
      return std::to_string(AsInt32());
    case ValueType::Single:
      return FloatText(AsSingle());
    case ValueType::Double:
      return DoubleText(AsDouble());
    case ValueType::Date:
      return DateText(AsDate());
    case ValueType::Text:
      return AsText();
    case ValueType::Boolean:
      return AsBoolean() ? "True" : "False";
  }
  return {};
}

double Value::ToNumber() const {
  switch (Type()) {
    case ValueType::Empty:
      return 0;
    case ValueType::Int16:
      return AsInt16();
    case ValueType::Int32:
      return AsInt32();
    case ValueType::Single:
      return AsSingle();
    case ValueType::Double:
      return AsDouble();
    case ValueType::Date:
      return AsDate().days;
    case ValueType::Boolean:
      return AsBoolean() ? -1 : 0;
    case ValueType::Text: {
      std::optional<double> n = TextToNumber(AsText());
      if (!n) throw Failure(err::kTypeMismatch);
      return *n;
    }
  }
  return 0;
}

std::int32_t Value::ToInt32() const {
  return RoundToInt32(ToNumber());
}

float Value::ToSingle() const {
  const double v = ToNumber();
  if (std::isnan(v)) return std::numeric_limits<float>::quiet_NaN();
  if (std::fabs(v) > static_cast<double>(std::numeric_limits<float>::max())) {
    throw Failure(err::kOverflow);
  }
  return static_cast<float>(v);
}

bool Value::ToBoolean() const {
  if (Type() == ValueType::Boolean) return AsBoolean();
  if (Type() == ValueType::Text) {
    const std::string& t = AsText();
    auto equalsNoCase = [&t](std::string_view word) {
      if (t.size() != word.size()) return false;
      for (std::size_t i = 0; i < t.size(); ++i) {
        char c = t[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != word[i]) return false;
      }
      return true;
    };
    if (equalsNoCase("true")) return true;
    if (equalsNoCase("false")) return false;
  }
  return ToNumber() != 0;
}

bool Value::EqualsTrue() const {
  if (Type() == ValueType::Boolean) return AsBoolean();
  return IsNumeric() && ToNumber() == -1;
}

bool Value::EqualsOne() const {
  if (Type() == ValueType::Text) return ToNumber() == 1;
  return IsNumeric() && ToNumber() == 1;
}

double LeadingNumber(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  std::string_view rest = text.substr(i);
  std::size_t n = NumberPrefix(rest);
  if (n == 0) return 0;
  return ParsePrefix(rest.substr(0, n));
}

std::int32_t RoundToInt32(double v) {
  if (std::isnan(v)) throw Failure(err::kOverflow);
  const double r = std::nearbyint(v);  // the default rounding mode: nearest, halves to even
  if (r < static_cast<double>(std::numeric_limits<std::int32_t>::min()) ||
      r > static_cast<double>(std::numeric_limits<std::int32_t>::max())) {
    throw Failure(err::kOverflow);
  }
  return static_cast<std::int32_t>(r);
}

}  // namespace zarqenta
