#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace zarqenta {

// An Automation date: days since 30 December 1899, the time of day as the fraction.
struct Date {
  double days = 0;
  bool operator==(const Date&) const = default;
};

enum class ValueType { Empty, Int16, Int32, Single, Double, Date, Text, Boolean };

// One tagged value, as the settings store holds it and as late-bound properties and calls
// take and give it. Text is UTF-8 inside.
class Value {
 public:
  Value() = default;  // the empty value

  static Value Int16(std::int16_t v) { return Value(Store{v}); }
  static Value Int32(std::int32_t v) { return Value(Store{v}); }
  static Value Single(float v) { return Value(Store{v}); }
  static Value Double(double v) { return Value(Store{v}); }
  static Value FromDate(Date v) { return Value(Store{v}); }
  static Value Text(std::string v) { return Value(Store{std::move(v)}); }
  static Value Boolean(bool v) { return Value(Store{v}); }

  ValueType Type() const { return static_cast<ValueType>(store_.index()); }
  bool IsEmpty() const { return Type() == ValueType::Empty; }
  // Integers, floating-point numbers and dates; not texts, booleans or the empty value.
  bool IsNumeric() const;

  // The stored content, for a value of that exact type (std::bad_variant_access otherwise).
  std::int16_t AsInt16() const { return std::get<std::int16_t>(store_); }
  std::int32_t AsInt32() const { return std::get<std::int32_t>(store_); }
  float AsSingle() const { return std::get<float>(store_); }
  double AsDouble() const { return std::get<double>(store_); }
  Date AsDate() const { return std::get<Date>(store_); }
  const std::string& AsText() const { return std::get<std::string>(store_); }
  bool AsBoolean() const { return std::get<bool>(store_); }

  // The text form: integers in decimal, floating-point numbers in their shortest exact form,
  // booleans "True"/"False", dates as "YYYY-MM-DD" with " HH:MM:SS" when there is a time of
  // day, the empty value as "".
  std::string ToText() const;

  // The value as a number: a text is converted (blanks around it allowed, a sign, digits, a
  // decimal point, an exponent) and a text that is not a number fails with 13; the empty value
  // is 0, a boolean -1 or 0, a date its day number.
  double ToNumber() const;
  // ToNumber rounded to the nearest integer, a half going to the even neighbour; outside the
  // range of the type fails with 6.
  std::int32_t ToInt32() const;
  // ToNumber as a 4-byte float; beyond its range fails with 6.
  float ToSingle() const;
  // A number is true when it is not 0; a text "True"/"False" (any case) or a number; else 13.
  bool ToBoolean() const;

  // Equal to the boolean True: the boolean true or the number -1.
  bool EqualsTrue() const;
  // Equal to the number 1: the number 1, or a text that reads as 1. A text that is not a
  // number fails with 13. The empty value and booleans are not 1.
  bool EqualsOne() const;

  // Same type and same content.
  bool operator==(const Value&) const = default;

 private:
  using Store = std::variant<std::monostate, std::int16_t, std::int32_t, float, double, Date,
                             std::string, bool>;
  explicit Value(Store s) : store_(std::move(s)) {}
  Store store_;
};

// The leading number of a text: blanks are skipped, reading stops at the first character that
// cannot continue a number, and a text without a leading number gives 0.
double LeadingNumber(std::string_view text);

// Rounds to the nearest integer, a half going to the even neighbour; fails with 6 outside the
// int32 range (and for a NaN).
std::int32_t RoundToInt32(double v);

}  // namespace zarqenta
