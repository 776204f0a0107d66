// The names Windows takes for a file and nothing else, and the paths and texts at the edge.

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "base/failure.h"
#include "support/test_helpers.h"
#include "win32/bcrypt_cryptography.h"
#include "win32/paths.h"
#include "win32/wide_text.h"
#include "win32/windows_file_name.h"

namespace zarqenta::win32 {
namespace {

using testing_support::FailureOf;

// Names outside the Basic Multilingual Plane: UTF-8 of four bytes, two UTF-16 units each.
const std::string kScriptD = "\xF0\x9D\x92\x9F";  // U+1D49F
const std::string kPage = "\xF0\x9F\x93\x84";     // U+1F4C4

const std::vector<std::string> kRefusedNames = {
    // Devices, in any case, alone or before a dot, with spaces before the dot.
    "CON",
    "con",
    "PRN",
    "AUX",
    "NUL",
    "nul",
    "COM0",
    "COM1",
    "com9",
    "LPT0",
    "LPT1",
    "lpt9",
    "COM\xC2\xB9",
    "LPT\xC2\xB3",
    "CONIN$",
    "conout$",
    "nul.txt",
    "CON.tar.gz",
    "Aux.pdf",
    "NUL .txt",
    "com1 .pdf",
    // What Windows drops at the end, so that another name is opened.
    "manual.pdf.",
    "manual.pdf ",
    "manual...",
    "   ",
    // A stream of another file, a drive.
    "manual.pdf:hidden",
    "C:",
    "a:b",
    // Characters Windows refuses, and those the plain-name rule refuses everywhere.
    "a<b",
    "a>b",
    "a\"b",
    "a|b",
    "a?b",
    "a*b",
    "tab\there",
    std::string("a\x01z"),
    "a/b",
    "a\\b",
    ".",
    "..",
    "",
};

const std::vector<std::string> kTakenNames = {
    "manual.pdf",
    "CONSOLE.pdf",
    "COM10",
    "LPT",
    "COM",
    "nul_x.pdf",
    "xCON",
    "Com1x.pdf",
    ".hidden",
    "Report 2024 (final).PDF.bin",
    "con-tract.pdf",
    kScriptD + " manual " + kPage + ".pdf",
    "caf\xC3\xA9.pdf",
    "COM\xC2\xB9x",
};

TEST(WindowsFileName, EachNameWindowsReadsOtherwiseIsRefused) {
  for (const std::string& name : kRefusedNames) {
    EXPECT_FALSE(IsWindowsFileName(name)) << name;
  }
  for (const std::string& name : kTakenNames) {
    EXPECT_TRUE(IsWindowsFileName(name)) << name;
  }
}

TEST(WideText, NamesOutsideTheBasicPlaneCrossBothWays) {
  const std::string name = kScriptD + "-" + kPage;
  const std::wstring wide = Wide(name);
  ASSERT_EQ(wide.size(), 5u);  // two surrogate pairs and the dash
  EXPECT_EQ(wide[0], 0xD835);
  EXPECT_EQ(wide[1], 0xDC9F);
  EXPECT_EQ(wide[3], 0xD83D);
  EXPECT_EQ(wide[4], 0xDCC4);
  EXPECT_EQ(Utf8(wide), name);
  EXPECT_EQ(Wide(""), L"");
}

TEST(WideText, TextThatIsNotUtf8NamesNoFileAndALoneSurrogateComesBackReplaced) {
  for (const std::string& bad : {std::string("\xFF"), std::string("a\xC3"),
                                 std::string("\xED\xA0\x80"), std::string("\xC0\xAF")}) {
    EXPECT_EQ(FailureOf([&] { (void)Wide(bad); }), err::kBadFileName);
  }
  EXPECT_EQ(Utf8(std::wstring{L'a', wchar_t(0xD800), L'b'}),
            "a\xEF\xBF\xBD"
            "b");
}

TEST(WindowsPaths, TheFileNameIsTheLastPartWhateverTheSeparator) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"C:\\docs\\manual.pdf", "manual.pdf"},
      {"C:/docs/manual.pdf", "manual.pdf"},
      {"C:\\docs/sub\\manual.pdf", "manual.pdf"},
      {"C:manual.pdf", "manual.pdf"},
      {"\\\\server\\share\\manual.pdf", "manual.pdf"},
      {"manual.pdf", "manual.pdf"},
      {"C:\\docs\\", "docs"},
      {"Z:\\tmp\\" + kScriptD + ".pdf", kScriptD + ".pdf"},
  };
  for (const auto& [path, name] : cases) EXPECT_EQ(FileNameOf(path), name) << path;
}

TEST(WindowsPaths, AFolderEndsWithTheSeparatorItsPathUses) {
  EXPECT_EQ(WithSeparator("C:\\work"), "C:\\work\\");
  EXPECT_EQ(WithSeparator("C:\\temp/work"), "C:\\temp/work/");
  EXPECT_EQ(WithSeparator("C:\\work\\\\"), "C:\\work\\");
  EXPECT_EQ(WithSeparator("work"), "work\\");
}

TEST(BcryptDigest, IsTheStartOfSha256OverThePartsInOrder) {
  BcryptCryptography crypto;
  const std::vector<std::uint8_t> abc = {'a', 'b', 'c'};
  const std::span<const std::uint8_t> whole[] = {abc};
  // SHA-256("abc") = ba7816bf 8f01cfea 414140de 5dae2223 b00361a3 ...
  const Cryptography::Digest expected = {0xba, 0x78, 0x16, 0xbf, 0x8f, 0x01, 0xcf, 0xea,
                                         0x41, 0x41, 0x40, 0xde, 0x5d, 0xae, 0x22, 0x23};
  EXPECT_EQ(crypto.GenericHash(whole), expected);
  const std::vector<std::uint8_t> a = {'a'};
  const std::vector<std::uint8_t> bc = {'b', 'c'};
  const std::vector<std::uint8_t> none;
  const std::span<const std::uint8_t> split[] = {a, none, bc};
  EXPECT_EQ(crypto.GenericHash(split), expected);
  const std::span<const std::uint8_t> swapped[] = {bc, a};
  EXPECT_NE(crypto.GenericHash(swapped), expected);
  // SHA-256 of nothing: e3b0c442 98fc1c14 9afbf4c8 996fb924 ...
  const Cryptography::Digest empty = {0xe3, 0xb0, 0xc4, 0x42, 0x98, 0xfc, 0x1c, 0x14,
                                      0x9a, 0xfb, 0xf4, 0xc8, 0x99, 0x6f, 0xb9, 0x24};
  EXPECT_EQ(crypto.GenericHash({}), empty);
}

// What needs libsodium fails with 51 and says so: no digest, decryption or signature is taken
// as good, and the tool's members never hand back a key or a sealed byte.
TEST(BcryptCryptography, WhatNeedsLibsodiumFailsWith51AndSaysSo) {
  BcryptCryptography crypto;
  const std::vector<std::uint8_t> bytes(64, 7);
  const Secret key(
      std::string_view("0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef"));
  std::vector<std::uint8_t> out(16);
  const std::function<void()> calls[] = {
      [&] { (void)crypto.StartContentHash(); },
      [&] {
        (void)crypto.StartDecryption(Secret("pw"), bytes, {1, 8192}, bytes);
      },
      [&] { (void)crypto.SignatureHolds(bytes, bytes, bytes); },
      [&] { (void)BcryptCryptography::InteractiveLimits(); },
      [&] { (void)BcryptCryptography::SensitiveLimits(); },
      [&] { crypto.RandomBytes(out); },
      [&] {
        (void)crypto.StartEncryption(Secret("pw"), bytes, {1, 8192});
      },
      [&] { (void)crypto.NewKeyPair(); },
      [&] { (void)crypto.PublicKeyOf(key); },
      [&] { (void)crypto.Sign(bytes, key); },
      [&] { (void)BcryptCryptography::Base64(bytes); },
  };
  for (std::size_t i = 0; i < std::size(calls); ++i) {
    SCOPED_TRACE(i);
    try {
      calls[i]();
      ADD_FAILURE() << "it passed";
    } catch (const Failure& f) {
      EXPECT_EQ(f.Number(), err::kInternalError);
      EXPECT_NE(f.Description().find("needs libsodium, which this Windows build lacks"),
                std::string::npos)
          << f.Description();
    }
  }
  EXPECT_EQ(out, std::vector<std::uint8_t>(16, 0));
}

}  // namespace
}  // namespace zarqenta::win32
