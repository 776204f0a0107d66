#include "base/secret.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <utility>

namespace zarqenta {
namespace {

// A secret is never copied: only moved, which hands its one buffer on.
static_assert(!std::is_copy_constructible_v<Secret>);
static_assert(!std::is_copy_assignable_v<Secret>);
static_assert(std::is_nothrow_move_constructible_v<Secret>);

TEST(Secret, KeepsWhatIsTypedAcrossItsBufferGrowing) {
  Secret secret;
  std::string typed;
  for (int i = 0; i < 200; ++i) {
    const char c = static_cast<char>('a' + i % 26);
    secret.Append(std::string_view(&c, 1));
    typed += c;
  }
  secret.PopBack();
  typed.pop_back();
  EXPECT_EQ(secret.View(), typed);
  EXPECT_EQ(secret.Size(), typed.size());
}

TEST(Secret, AMoveHandsTheBufferOnAndLeavesNothingBehind) {
  Secret first("correct horse");
  const char* buffer = first.View().data();
  Secret second(std::move(first));
  EXPECT_EQ(second.View().data(), buffer);
  EXPECT_EQ(second.View(), "correct horse");
  EXPECT_TRUE(first.Empty());  // NOLINT(bugprone-use-after-move): what a move leaves

  Secret third("other");
  third = std::move(second);
  EXPECT_EQ(third.View(), "correct horse");
  EXPECT_TRUE(second.Empty());  // NOLINT(bugprone-use-after-move)
}

TEST(Secret, WipedHoldsNothing) {
  Secret secret("password");
  secret.Wipe();
  EXPECT_TRUE(secret.Empty());
  EXPECT_EQ(secret.View(), "");
  secret.PopBack();  // nothing to take off
  EXPECT_TRUE(secret.Empty());
}

TEST(Secret, AnEmptyOneStillPointsSomewhere) {
  // A C function given a secret's bytes (a key derivation) may not be given a null pointer,
  // even for none of them.
  Secret never;
  Secret wiped("gone");
  wiped.Wipe();
  for (const Secret* secret : {&never, &wiped}) {
    EXPECT_NE(secret->View().data(), nullptr);
    EXPECT_NE(secret->Bytes().data(), nullptr);
    EXPECT_TRUE(secret->Bytes().empty());
  }
}

TEST(Secret, OfSizeGivesZeroBytesToWrite) {
  Secret key = Secret::OfSize(32);
  ASSERT_EQ(key.Bytes().size(), 32u);
  for (std::uint8_t byte : key.Bytes()) EXPECT_EQ(byte, 0);
  key.Writable()[31] = 7;
  EXPECT_EQ(key.Bytes()[31], 7);
}

TEST(Secret, SameSecretComparesWholeContents) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  };
  for (const Case& c : {Case{"", "", true}, Case{"abc", "abc", true}, Case{"abc", "abd", false},
                        Case{"abc", "abcd", false}, Case{"abcd", "abc", false},
                        Case{"", "a", false}, Case{"abc", "ab", false}}) {
    EXPECT_EQ(SameSecret(Secret(c.a), Secret(c.b)), c.same) << c.a << " / " << c.b;
  }
}

TEST(Secret, TakesAFieldsUtf16AsUtf8) {
  struct Case {
    std::u16string units;
    std::string utf8;
  };
  for (const Case& c : {
           Case{u"", ""}, Case{u"plain", "plain"}, Case{u"caf\u00e9", "caf\xc3\xa9"},  // two bytes
           Case{u"\u20ac5",
                "\xe2\x82\xac"
                "5"},                                // three bytes
           Case{u"\U0001F511", "\xf0\x9f\x94\x91"},  // a surrogate pair, four bytes
           Case{std::u16string(1, u'\xD83D') + u"x", "\xef\xbf\xbdx"},  // a lone high half
           Case{std::u16string(1, u'\xDC00'), "\xef\xbf\xbd"},          // a lone low half
       }) {
    Secret secret("<");
    secret.AppendUtf16(c.units);
    EXPECT_EQ(secret.View(), "<" + c.utf8);
  }
}

TEST(Secret, TruncateKeepsTheStartOnly) {
  Secret secret("password\n");
  secret.Truncate(8);
  EXPECT_EQ(secret.View(), "password");
  secret.Truncate(20);  // longer than it is: nothing changes
  EXPECT_EQ(secret.View(), "password");
  secret.Truncate(0);
  EXPECT_TRUE(secret.Empty());
}

TEST(Secret, WipeMemoryOverwritesEveryByte) {
  char buffer[] = "hunter2";
  WipeMemory(buffer, sizeof buffer);
  for (char c : buffer) EXPECT_EQ(c, '\0');
}

}  // namespace
}  // namespace zarqenta
