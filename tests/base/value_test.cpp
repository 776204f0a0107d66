/*
 * Pins down how a Value of each type turns into text, a number, a boolean or a 32-bit integer, and
 * which failure number comes out when it can't. The tests call the conversions directly on tables
 * of inputs, and FailureOf turns a thrown failure into its number for comparison. Two readings of
 * text are kept apart: LeadingNumber takes what it can from the start, while ToNumber accepts the
 * whole text or fails. ToInt32 adds a rounding and range step on top of the number, so its cases
 * build on those of ToNumber and RoundToInt32.
 */
#include "base/value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "base/failure.h"
#include "support/test_helpers.h"

namespace zarqenta {
namespace {

using testing_support::FailureOf;

TEST(ValueText, EachTypeHasItsTextForm) {
  struct Case {
    Value value;
    std::string text;
  };
  // A date counts days from 1899-12-30, and its fraction is the time of day, taken without the
  // sign. So 2.5 is two days on at noon, and -1.25 is one day back, 1899-12-29, at a quarter of
  // the day, 06:00, not 18:00 of the day before.
  const std::vector<Case> cases = {
      {Value(), ""},
      {Value::Int16(0), "0"},
      {Value::Int16(-32768), "-32768"},
      {Value::Int32(21835), "21835"},
      {Value::Int32(-2147483647 - 1), "-2147483648"},
      {Value::Single(1.5f), "1.5"},
      {Value::Single(0.1f), "0.1"},
      {Value::Double(0.1), "0.1"},
      {Value::Double(100), "100"},
      {Value::Double(-2.25), "-2.25"},
      {Value::FromDate(Date{0}), "1899-12-30"},
      {Value::FromDate(Date{36526}), "2000-01-01"},
      {Value::FromDate(Date{45000}), "2023-03-15"},
      {Value::FromDate(Date{2.5}), "1900-01-01 12:00:00"},
      {Value::FromDate(Date{-1.25}), "1899-12-29 06:00:00"},
      {Value::Text("abc"), "abc"},
      {Value::Text(""), ""},
      {Value::Text("\xC3\xA4"), "\xC3\xA4"},
      {Value::Boolean(true), "True"},
      {Value::Boolean(false), "False"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.value.ToText(), c.text) << "expected " << c.text;
  }
}

TEST(ValueText, TypesAreKept) {
  EXPECT_EQ(Value().Type(), ValueType::Empty);
  EXPECT_EQ(Value::Int16(1).Type(), ValueType::Int16);
  EXPECT_EQ(Value::Int32(1).Type(), ValueType::Int32);
  EXPECT_EQ(Value::FromDate(Date{1}).Type(), ValueType::Date);
  EXPECT_EQ(Value::Text("1").Type(), ValueType::Text);
  EXPECT_EQ(Value::Boolean(true).Type(), ValueType::Boolean);
  EXPECT_TRUE(Value::Int16(1).IsNumeric());
  EXPECT_TRUE(Value::FromDate(Date{1}).IsNumeric());
  EXPECT_FALSE(Value::Text("1").IsNumeric());
  EXPECT_FALSE(Value::Boolean(true).IsNumeric());
  EXPECT_FALSE(Value().IsNumeric());
  // Equality is of type and content: a 16-bit 1 is not a 32-bit 1.
  EXPECT_NE(Value::Int16(1), Value::Int32(1));
  EXPECT_EQ(Value::Text("a"), Value::Text("a"));
}

TEST(LeadingNumber, ReadsTheNumberAtTheStart) {
  struct Case {
    const char* text;
    double number;
  };
  // Reading stops at the first character that can't continue the number, and a text without a
  // number gives 0. An exponent counts only with digits after it, so "1e" and "1e+" are 1; d works
  // as an exponent letter like e, so "1d2" is 100.
  const std::vector<Case> cases = {
      {"  12abc", 12}, {"abc", 0},  {"-3.5e2x", -350}, {"1.2.3", 1.2}, {"", 0},
      {"+7", 7},       {"\t 3", 3}, {".5", 0.5},       {"1e", 1},      {"1e+", 1},
      {"-", 0},        {".", 0},    {"1d2", 100},      {"600px", 600}, {"12 34", 12},
      {"-0", 0},       {"007", 7},  {"1E-1", 0.1},     {"x12", 0},     {"  ", 0},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(LeadingNumber(c.text), c.number) << '"' << c.text << '"';
  }
}

TEST(ValueNumber, TextsThatAreNumbers) {
  struct Case {
    const char* text;
    double number;
  };
  const std::vector<Case> cases = {
      {"42", 42}, {" 42 ", 42}, {"-1.5e1", -15}, {"+3", 3}, {"0.25", 0.25}, {"600", 600},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(Value::Text(c.text).ToNumber(), c.number) << '"' << c.text << '"';
  }
}

TEST(ValueNumber, TextsThatAreNotNumbersFailWith13) {
  // The whole text must be a number here. LeadingNumber reads "12abc" as 12 and "" as 0, but
  // ToNumber fails for both; only blanks around a number are accepted.
  for (const char* text : {"abc", "", "1 2", "12abc", "1.2.3", " ", "-", "0x10"}) {
    EXPECT_EQ(FailureOf([&] { (void)Value::Text(text).ToNumber(); }), err::kTypeMismatch)
        << '"' << text << '"';
  }
}

TEST(ValueNumber, OtherTypesAsNumbers) {
  EXPECT_EQ(Value().ToNumber(), 0);
  EXPECT_EQ(Value::Int16(-7).ToNumber(), -7);
  EXPECT_EQ(Value::Int32(118785).ToNumber(), 118785);
  // True counts as -1 in numbers, which is why EqualsTrue below accepts -1 and refuses 1.
  EXPECT_EQ(Value::Boolean(true).ToNumber(), -1);
  EXPECT_EQ(Value::Boolean(false).ToNumber(), 0);
  EXPECT_EQ(Value::FromDate(Date{2.5}).ToNumber(), 2.5);
  EXPECT_EQ(Value::Text("21835").ToInt32(), 21835);
  EXPECT_EQ(Value().ToInt32(), 0);
}

TEST(ValueNumber, RoundsHalvesToEven) {
  struct Case {
    double in;
    std::int32_t out;
  };
  // A half goes to the even neighbour: 2.5 gives 2 and 3.5 gives 4. The range is checked on the
  // rounded number, so -2147483648.5 is still valid, as it rounds to -2147483648.
  const std::vector<Case> cases = {
      {2.5, 2},
      {3.5, 4},
      {-2.5, -2},
      {1234.5, 1234},
      {1235.5, 1236},
      {0.5, 0},
      {-0.5, 0},
      {1.4999, 1},
      {2147483647.0, 2147483647},
      {-2147483648.5, -2147483647 - 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RoundToInt32(c.in), c.out) << c.in;
  }
  EXPECT_EQ(Value::Text("3.5").ToInt32(), 4);
  EXPECT_EQ(Value::Double(-4.5).ToInt32(), -4);
}

TEST(ValueNumber, OutOfRangeFailsWith6) {
  // 2147483647.5 lies between 2147483647 and 2147483648; the even one is the latter, which no
  // longer fits. NaN fails like a number out of range.
  for (double v :
       {2147483647.5, 2147483648.0, -2147483649.0, 1e10, -1e300,
        std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
    EXPECT_EQ(FailureOf([&] { (void)RoundToInt32(v); }), err::kOverflow) << v;
  }
  EXPECT_EQ(FailureOf([] { (void)Value::Text("1e10").ToInt32(); }), err::kOverflow);
  EXPECT_EQ(FailureOf([] { (void)Value::Double(1e39).ToSingle(); }), err::kOverflow);
  EXPECT_EQ(FailureOf([] { (void)Value::Text("1e999").ToNumber(); }), err::kOverflow);
  // The exponent is applied before the range is judged: -0.001e312 is -1e309, beyond the largest
  // double of about 1.8e308. The 400 nines in the next check stay near 1e390 even after e-10.
  EXPECT_EQ(FailureOf([] { (void)LeadingNumber("-0.001e312x"); }), err::kOverflow);
  EXPECT_EQ(FailureOf([] { (void)Value::Text(std::string(400, '9') + "e-10").ToNumber(); }),
            err::kOverflow);
  // Too small for a double is not an overflow: it reads as 0.
  EXPECT_EQ(Value::Text("1e-400").ToNumber(), 0);
  EXPECT_EQ(LeadingNumber("-0.0001e-320 "), 0);
  EXPECT_EQ(Value::Text("123e-500").ToInt32(), 0);
  EXPECT_FLOAT_EQ(Value::Text("1.5").ToSingle(), 1.5f);
}

TEST(ValueBoolean, TextsAndNumbers) {
  EXPECT_TRUE(Value::Text("TRUE").ToBoolean());
  EXPECT_TRUE(Value::Text("true").ToBoolean());
  EXPECT_FALSE(Value::Text("False").ToBoolean());
  EXPECT_FALSE(Value::Text("0").ToBoolean());
  EXPECT_TRUE(Value::Text("2").ToBoolean());
  EXPECT_TRUE(Value::Int16(-1).ToBoolean());
  EXPECT_FALSE(Value().ToBoolean());
  // A text that is neither True nor False is read as a number, so "yes" fails where "2" is true.
  EXPECT_EQ(FailureOf([] { (void)Value::Text("yes").ToBoolean(); }), err::kTypeMismatch);
}

TEST(ValueSwitch, EqualsTrueCountsBooleanTrueAndMinusOne) {
  struct Case {
    Value value;
    bool isTrue;
  };
  const std::vector<Case> cases = {
      {Value::Boolean(true), true},
      {Value::Boolean(false), false},
      {Value::Int16(-1), true},
      {Value::Int32(-1), true},
      {Value::Double(-1), true},
      {Value::Int16(1), false},
      {Value::Int32(0), false},
      // Only booleans and numbers count; a text never does.
      {Value::Text("-1"), false},
      {Value::Text("True"), false},
      {Value(), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.value.EqualsTrue(), c.isTrue) << '"' << c.value.ToText() << '"';
  }
}

TEST(ValueSwitch, EqualsOneCountsTheNumberOneAndTextsThatReadAsOne) {
  struct Case {
    Value value;
    bool isOne;
  };
  // Unlike EqualsTrue, this one converts texts, blanks and decimals included. A boolean True does
  // not count as one.
  const std::vector<Case> cases = {
      {Value::Int16(1), true},   {Value::Int32(1), true},       {Value::Double(1), true},
      {Value::Text("1"), true},  {Value::Text(" 1 "), true},    {Value::Text("1.0"), true},
      {Value::Int16(0), false},  {Value::Int16(-1), false},     {Value::Text("0"), false},
      {Value::Text("2"), false}, {Value::Boolean(true), false}, {Value::Boolean(false), false},
      {Value(), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.value.EqualsOne(), c.isOne) << '"' << c.value.ToText() << '"';
  }
  // A text that is no number fails and does not simply answer false. That includes the empty text,
  // whereas a Value without content answers false.
  for (const char* text : {"abc", "1x", ""}) {
    EXPECT_EQ(FailureOf([&] { (void)Value::Text(text).EqualsOne(); }), err::kTypeMismatch)
        << '"' << text << '"';
  }
}

TEST(ValueEmpty, ReadsAsEmptyTextAndZero) {
  const Value empty;
  EXPECT_TRUE(empty.IsEmpty());
  EXPECT_EQ(empty.ToText(), "");
  EXPECT_EQ(empty.ToText(), Value::Text("").ToText());
  EXPECT_EQ(empty.ToNumber(), 0);
  EXPECT_FALSE(empty.EqualsTrue());
  EXPECT_FALSE(empty.EqualsOne());
  // An empty text is content of type Text; only a Value that was given nothing is empty, although
  // both have the same text form.
  EXPECT_FALSE(Value::Text("").IsEmpty());
}

}  // namespace
}  // namespace zarqenta
