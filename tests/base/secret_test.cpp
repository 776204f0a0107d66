#include "base/secret.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace zarqenta {
namespace {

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

}  // namespace
}  // namespace zarqenta
