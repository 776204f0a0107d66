// Digests, encrypted documents and signatures as the start reads them, on real files the way
// the packaging tool writes them.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/failure.h"
#include "base/names.h"
#include "brand/writer.h"
#include "container/content_digests.h"
#include "container/encrypted_document.h"
#include "container/extraction.h"
#include "container/signature.h"
#include "posix/posix_files.h"
#include "posix/sodium_cryptography.h"
#include "posix/working_folders.h"
#include "sim/branded_files.h"
#include "sim/protected_files.h"
#include "support/temp_folder.h"
#include "support/test_helpers.h"

namespace zarqenta {
namespace {

using sim::Bytes;
using testing_support::FailureOf;
using testing_support::ReadFile;
using testing_support::TempFolder;
using testing_support::WriteFile;

// Load puts this into the state after the settings are read, and Copy() builds the expected path
// from it, so the two have to use the same value.
constexpr const char* kIdentity = "00112233445566778899aabbccddeeff";
// The near misses tried against it differ in the last digit, in the case of the first letter or by
// a blank at the end.
constexpr const char* kPassword = "Zq-right-1";

// The file system of the platform on real files; its memory folder stands in the temporary one.
class FileHost : public FileSystem {
 public:
  FileHost(std::string ownFile, std::string folder)
      : ownFile_(std::move(ownFile)), folder_(std::move(folder)) {}
  Files& FileTable() override { return files_; }
  std::string OwnFilePath() override { return ownFile_; }
  // Both folder methods give the same folder and differ only in the counter they raise, so Copy()
  // can name one path while a test still sees which kind of folder an extraction asked for.
  std::string WorkingFolder(std::string_view identity, std::int64_t bytes) override {
    ++diskFolderCalls;
    return posix::IdentityFolder({folder_}, identity, bytes);
  }
  std::string MemoryWorkingFolder(std::string_view identity, std::int64_t bytes) override {
    ++memoryFolderCalls;
    return posix::IdentityFolder({folder_}, identity, bytes);
  }
  // This method and the next do nothing, so when a partial copy is gone after a failed extraction,
  // it was not one of these that cleared it away.
  void RemoveLeftCopies() override {}
  void DeleteAtAbnormalEnd(const std::string&) override {}
  void DeleteFile(const std::string& path) override { posix::DeleteFile(path); }

  int diskFolderCalls = 0;
  int memoryFolderCalls = 0;

 private:
  // One file table serves a whole test. A number left open by one case would make the next Open of
  // it fail.
  posix::PosixFiles files_;
  std::string ownFile_;
  std::string folder_;
};

// Takes a file from bytes to a working copy: Load writes it to disk and reads its settings, Unlock
// opens the stream of an encrypted one, and ExtractDocument makes the copy from the same state.
// Unlock works from the settings Load has read, and Load starts from a fresh state, so a newly
// loaded encrypted file has to be unlocked again.
class Protection : public ::testing::Test {
 protected:
  // host_ takes its paths from folder_, so folder_ has to stay declared before it: members are
  // constructed in the order of their declaration.
  Protection() : host_(folder_ / "Manual", folder_ / "work") {}

  void Load(const Bytes& file) {
    file_ = file;
    WriteFile(folder_ / "Manual", file);
    // The fresh state drops the unlocked stream and the held-copy flag of the case before. The
    // identity is set after this, or it would be lost with the old state.
    state_ = DocumentState{};
    LoadSettingsBlock(host_, state_);
    state_.identity = kIdentity;
  }
  // The password gate's work: the parameters checked, then the first chunk opened.
  bool Unlock(std::string_view password) {
    Files& files = host_.FileTable();
    files.Open(kOwnFile, host_.OwnFilePath(), FileMode::Read);
    // The guard gives the number back on every way out, a throw included. Tests that call Unlock
    // twice in a row depend on it, as the second Open would otherwise find the number taken.
    FileGuard own(files, kOwnFile);
    const DocumentRegion region = DocumentRegionOf(state_.settings, files.Length(kOwnFile));
    // Parameters out of bounds throw here, before the password is handed on, so no key is made
    // from them.
    const EncryptionParameters p = EncryptionOf(state_.settings, region.size);
    // There are three ends: a stream when the first chunk opens, null for a wrong password, and a
    // throw for damage. The stored digest is what lets the last two be told apart. On a throw the
    // assignment does not happen, so state_.unlocked stays as it was.
    state_.unlocked = UnlockDocument(files, kOwnFile, crypto_, p, region, Secret(password),
                                     StoredDigest(state_.settings, setting::kDocumentDigest));
    return state_.unlocked != nullptr;
  }
  Bytes Encrypted(const Bytes& plain, bool digests = true) {
    std::vector<brand::Setting> settings = sim::Settings();
    // Sealing also adds the encryption parameters to settings, so it has to come before the file
    // is put together from them.
    const Bytes sealed = sim::SealDocument(plain, kPassword, settings);
    return sim::ProtectedBytes(settings, sealed, digests);
  }
  // Where the document's region starts in the file (0-based).
  std::size_t RegionStart() const {
    // The setting counts from 1, so a position of 101 means that 100 bytes come before the
    // document, and its first byte has index 100.
    return static_cast<std::size_t>(state_.settings.Read(setting::kDocumentPosition).ToInt32() - 1);
  }
  std::string Copy() const { return folder_ / "work/" + kIdentity + "/manual.pdf"; }
  bool CopyExists() const { return std::filesystem::exists(Copy()); }
  // A successful extraction leaves the copy open under kWorkingCopy and marks it as held. Both are
  // undone here so that the next case can extract to the same path.
  void LetGo() {
    host_.FileTable().Close(kWorkingCopy);
    state_.workingCopyHeld = false;
  }

  TempFolder folder_;
  FileHost host_;
  posix::SodiumCryptography crypto_;
  DocumentState state_;
  Bytes file_;
};

TEST_F(Protection, AnEncryptedDocumentComesBackWholeAtEverySize) {
  const std::size_t kChunk = kEncryptedChunkBytes;
  // The sizes are the empty document, a single byte, both sides of a chunk's edge, a short chunk
  // after full ones, and an exact multiple, where the last chunk is itself full.
  for (std::size_t size : {std::size_t{0}, std::size_t{1}, kChunk - 1, kChunk, kChunk + 1,
                           3 * kChunk + 5, 4 * kChunk}) {
    SCOPED_TRACE(size);
    const Bytes plain = sim::DocumentOfSize(size);
    Load(Encrypted(plain));
    // For an encrypted file the setting holds the size of the sealed stream, which is what lies in
    // the region, and not the size of the document inside.
    EXPECT_EQ(state_.settings.Read(setting::kDocumentSize).ToInt32(),
              static_cast<std::int32_t>(StreamSizeOf(static_cast<std::int64_t>(size))));
    ASSERT_TRUE(Unlock(kPassword));
    ExtractDocument(host_, crypto_, state_);
    EXPECT_EQ(ReadFile(Copy()), plain);
    EXPECT_EQ(host_.memoryFolderCalls, 1);
    EXPECT_EQ(host_.diskFolderCalls, 0);
    EXPECT_EQ(state_.unlocked, nullptr) << "the stream is let go once used";
    // Each size is extracted to the same path, so the copy is closed and removed and the counter
    // set back; a leftover could otherwise be taken for the next result.
    LetGo();
    std::filesystem::remove(Copy());
    host_.memoryFolderCalls = 0;
  }
}

TEST_F(Protection, AWrongPasswordOpensNothingAndNothingIsWritten) {
  Load(Encrypted(sim::DocumentOfSize(100000)));
  for (std::string_view wrong : {"", "Zq-right-2", "zq-right-1", "Zq-right-1 "}) {
    // This is a plain false and not a failure: the region still matches its digest, so the
    // password must be what is wrong.
    EXPECT_FALSE(Unlock(wrong)) << wrong;
  }
  EXPECT_EQ(host_.memoryFolderCalls, 0);
  // Without an unlocked stream, no extraction writes anything.
  EXPECT_EQ(FailureOf([&] { ExtractDocument(host_, crypto_, state_); }), err::kInvalidCall);
  EXPECT_FALSE(CopyExists());
}

// The stream alone cannot tell a wrong key from a damaged chunk: a first chunk that does not
// open is damage when the region differs from its digest, and a wrong password only where the
// file has no digest to tell.
TEST_F(Protection, AFlippedBitIsDamageWhereTheDigestTellsAndAWrongPasswordOnlyWithoutOne) {
  const std::size_t kSealed = kSealedChunkBytes;
  // Unlocks means only that the first chunk opens. Damage further on is then left for the
  // extraction to find.
  enum class Outcome { Unlocks, WrongPassword, Damaged };
  struct Case {
    const char* where;
    std::size_t offset;  // into the region
    bool digests;
    Outcome outcome;
  };
  // Sealed chunk i starts at i * kSealed in the region, so kSealed - 1 is the last byte of the
  // first chunk and kSealed + 100 lies in the second. The document is two full chunks and 40
  // bytes, which puts 2 * kSealed + 3 and 2 * kSealed + 20 in the short third one.
  const Case cases[] = {
      {"first chunk", 10, true, Outcome::Damaged},
      {"first chunk's tag", kSealed - 1, true, Outcome::Damaged},
      {"first chunk, no digest", 10, false, Outcome::WrongPassword},
      {"middle chunk", kSealed + 100, true, Outcome::Unlocks},
      {"middle chunk, no digest", kSealed + 100, false, Outcome::Unlocks},
      {"last chunk", 2 * kSealed + 3, true, Outcome::Unlocks},
      {"last chunk's tag, no digest", 2 * kSealed + 20, false, Outcome::Unlocks},
  };
  const Bytes plain = sim::DocumentOfSize(2 * kEncryptedChunkBytes + 40);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    Bytes file = Encrypted(plain, c.digests);
    Load(file);
    // The region's start is known only from loaded settings, so the file is loaded once as written
    // and again with the bit flipped. The flip lies in the region and leaves the settings as they
    // were.
    file[RegionStart() + c.offset] ^= 0x04;
    Load(file);
    if (c.outcome == Outcome::Damaged) {
      EXPECT_EQ(FailureOf([&] { (void)Unlock(kPassword); }), err::kInvalidFormat);
      // A wrong password on the damaged file is damage too: the region tells, not the key.
      EXPECT_EQ(FailureOf([&] { (void)Unlock("Zq-wrong-1"); }), err::kInvalidFormat);
      EXPECT_FALSE(CopyExists());
      continue;
    }
    ASSERT_EQ(Unlock(kPassword), c.outcome == Outcome::Unlocks);
    if (c.outcome != Outcome::Unlocks) continue;
    // Later chunks are opened during the extraction, so by then the copy may have been begun; the
    // failure has to take it away again.
    EXPECT_EQ(FailureOf([&] { ExtractDocument(host_, crypto_, state_); }), err::kInvalidFormat);
    EXPECT_FALSE(CopyExists()) << "the partial copy goes";
  }
}

TEST_F(Protection, ATruncatedStreamIsDamage) {
  const Bytes plain = sim::DocumentOfSize(3 * kEncryptedChunkBytes);
  struct Case {
    const char* what;
    std::int64_t cut;  // bytes taken off the region's end (FileSize says so)
  };
  const Case cases[] = {
      {"one whole chunk", kSealedChunkBytes},
      {"two whole chunks", 2 * kSealedChunkBytes},
      {"part of the last chunk", 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<brand::Setting> settings = sim::Settings();
    Bytes sealed = sim::SealDocument(plain, kPassword, settings);
    // The stream is cut before the file is put together, so the settings describe the shortened
    // region, and no digests are written. That leaves the stream itself as the one thing that can
    // show the loss, even where the chunks that remain are intact.
    sealed.resize(sealed.size() - static_cast<std::size_t>(c.cut));
    Load(sim::ProtectedBytes(settings, sealed, false));
    // The first chunk survives the deepest cut, two chunks out of three, so the password still
    // opens it.
    ASSERT_TRUE(Unlock(kPassword));
    EXPECT_EQ(FailureOf([&] { ExtractDocument(host_, crypto_, state_); }), err::kInvalidFormat);
    EXPECT_FALSE(CopyExists());
  }
}

TEST_F(Protection, ParametersOutsideTheBoundsAreDamageBeforeAnyKeyIsMade) {
  struct Case {
    const char* name;
    Value value;
  };
  // The values stand on both sides of the allowed range: 5 operations is one above the highest
  // accepted below, and (1 << 30) + 1 is one above the accepted memory. As base64, "AAAA" gives 3
  // bytes, and the 28 characters of the stream header give 28 / 4 * 3 = 21.
  const Case cases[] = {
      {"keyoperations", Value::Int32(5)},
      {"keyoperations", Value::Int32(0)},
      {"keyoperations", Value::Int32(-1)},
      {"keymemory", Value::Int32((1 << 30) + 1)},
      {"keymemory", Value::Int32(4096)},
      {"keymemory", Value::Text("65536")},
      {"chunksize", Value::Int32(4096)},
      {"chunksize", Value::Int32(65537)},
      {"encryption", Value::Text("aes-cbc")},
      {"encryptionversion", Value::Int32(2)},
      {"keysalt", Value::Text("AAAA")},
      {"keysalt", Value::Text("not base64!")},
      {"streamheader", Value::Text("AAAAAAAAAAAAAAAAAAAAAAAAAAAA")},  // 21 bytes
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + c.value.ToText());
    std::vector<brand::Setting> settings = sim::Settings();
    const Bytes sealed = sim::SealDocument(sim::DocumentOfSize(10), kPassword, settings);
    // The good value is replaced after sealing, so the stream is sound and the one bad parameter
    // is the cause of the failure.
    brand::SetSetting(settings, c.name, c.value);
    Load(sim::ProtectedBytes(settings, sealed));
    EXPECT_EQ(FailureOf([&] { (void)Unlock(kPassword); }), err::kInvalidFormat);
    EXPECT_EQ(state_.unlocked, nullptr);
  }
  // The sensitive limits themselves are taken.
  std::vector<brand::Setting> settings = sim::Settings();
  (void)sim::SealDocument(sim::DocumentOfSize(10), kPassword, settings);
  brand::SetSetting(settings, "keyoperations", Value::Int32(4));
  brand::SetSetting(settings, "keymemory", Value::Int32(1 << 30));
  SettingsStore store;
  // The block goes straight into a store and only the bounds are checked, so no key has to be made
  // at the highest cost.
  store.Replace(brand::EncodeSettingsBlock(settings));
  EXPECT_NO_THROW((void)EncryptionOf(store, StreamSizeOf(10)));
}

TEST_F(Protection, TheDocumentDigestIsCheckedAsTheCopyIsWritten) {
  const Bytes document = sim::DocumentOfSize(3 << 20);
  struct Case {
    const char* what;
    bool digests;
    bool chunkDigests;
    // Gets the whole file and the index of the document's first byte in it, so an offset of (3 <<
    // 20) - 1 reaches the last byte of the document.
    std::function<void(Bytes&, std::size_t regionStart)> change;
    int failure;  // 0: the copy is made
  };
  const Case cases[] = {
      {"sound", true, true, [](Bytes&, std::size_t) {}, 0},
      {"an older file without digests", false, false, [](Bytes&, std::size_t) {}, 0},
      {"an older file with the whole digest alone", true, false, [](Bytes&, std::size_t) {}, 0},
      {"a byte of the document changed", true, true,
       [](Bytes& f, std::size_t at) { f[at + (2 << 20)] ^= 1; }, err::kInvalidFormat},
      {"the first byte changed", true, true, [](Bytes& f, std::size_t at) { f[at] ^= 0x80; },
       err::kInvalidFormat},
      {"the last byte changed", true, true,
       [](Bytes& f, std::size_t at) { f[at + (3 << 20) - 1] ^= 1; }, err::kInvalidFormat},
      {"a byte changed, the whole digest alone", true, false,
       [](Bytes& f, std::size_t at) { f[at + (2 << 20)] ^= 1; }, err::kInvalidFormat},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes file = sim::ProtectedBytes(sim::Settings(), document, c.digests, {}, c.chunkDigests);
    Load(file);
    c.change(file, RegionStart());
    Load(file);
    if (c.failure == 0) {
      ExtractDocument(host_, crypto_, state_);
      EXPECT_EQ(ReadFile(Copy()), document);
      LetGo();
      std::filesystem::remove(Copy());
    } else {
      // LetGo is not called on this branch, so a failed extraction has to give up its file numbers
      // itself for the next case to work.
      EXPECT_EQ(FailureOf([&] { ExtractDocument(host_, crypto_, state_); }), c.failure);
      EXPECT_FALSE(CopyExists());
    }
    EXPECT_EQ(host_.memoryFolderCalls, 0) << "a plain document goes to the usual folder";
  }
  // A digest that is no digest is damage, found before the copy is touched.
  std::vector<brand::Setting> settings = sim::Settings();
  // This is valid base64 but decodes to 3 bytes, too few for a digest, so it fails for its length
  // and not for its letters.
  brand::SetSetting(settings, "documentdigest", Value::Text("AAAA"));
  Load(brand::Assemble(sim::SmallImage(), document, settings));
  EXPECT_EQ(FailureOf([&] { ExtractDocument(host_, crypto_, state_); }), err::kInvalidFormat);
  EXPECT_FALSE(CopyExists());
}

TEST_F(Protection, ASignatureHoldsOnlyForTheFileAsSigned) {
  posix::SodiumCryptography crypto;
  const auto publisher = crypto.NewKeyPair();
  const auto other = crypto.NewKeyPair();
  const Bytes document = sim::SmallDocument();
  const Bytes signedFile =
      sim::ProtectedBytes(sim::Settings(), document, true, publisher.secretKey);
  // Where a setting's value lies: the caption's text "manual" in UTF-16.
  auto captionAt = [](const Bytes& f) {
    const Bytes needle = {'m', 0, 'a', 0, 'n', 0, 'u', 0, 'a', 0, 'l', 0};
    // The search runs backwards to find the last occurrence. base() of the match is the index just
    // past its end, so a 12-byte match at 40 gives 52, and 52 - 12 = 40 is its start. The text has
    // to occur in the file for the result to be an index.
    return static_cast<std::size_t>(
        std::search(f.rbegin(), f.rend(), needle.rbegin(), needle.rend()).base() - f.begin() -
        static_cast<std::ptrdiff_t>(needle.size()));
  };
  struct Case {
    const char* what;
    Bytes file;
    SignatureState state;
    const std::array<std::uint8_t, 32>* key;  // whose key it names, when it holds
  };
  Bytes settingChanged = signedFile;
  // Only the letter's low byte changes, so the block still decodes and the signature is what has
  // to notice.
  settingChanged[captionAt(settingChanged)] = 'M';
  Bytes imageChanged = signedFile;
  imageChanged[3] ^= 1;
  Bytes documentChanged = signedFile;
  // The document follows the image directly, so this is its third byte.
  documentChanged[sim::SmallImage().size() + 2] ^= 1;
  // A character of the chunk digests' base64 text (UTF-16), another letter after signing.
  Bytes chunksChanged = signedFile;
  {
    Load(signedFile);
    const std::string list = state_.settings.Read(setting::kDocumentChunkDigests).ToText();
    Bytes needle;
    // Base64 text is ASCII, so each character in UTF-16 is its own byte followed by a zero.
    for (char ch : list) needle.insert(needle.end(), {static_cast<std::uint8_t>(ch), 0});
    const auto at =
        std::search(chunksChanged.begin(), chunksChanged.end(), needle.begin(), needle.end());
    // The write below needs a real match. It swaps the first character for 'A' or 'B', whichever
    // it is not, so the text is sure to change and stays a base64 letter.
    ASSERT_NE(at, chunksChanged.end());
    *at = *at == 'A' ? 'B' : 'A';
  }
  // Holds means that the file matches the key its own signature names. A file signed again by
  // another key therefore holds too, and a caller who cares who signed has to compare the key as
  // well.
  const Case cases[] = {
      {"signed", signedFile, SignatureState::Holds, &publisher.publicKey},
      {"unsigned", sim::ProtectedBytes(sim::Settings(), document), SignatureState::Missing,
       nullptr},
      {"re-signed by another key",
       sim::ProtectedBytes(sim::Settings(), document, true, other.secretKey), SignatureState::Holds,
       &other.publicKey},
      {"a settings byte changed after signing", settingChanged, SignatureState::Fails, nullptr},
      {"a byte of the viewer image changed", imageChanged, SignatureState::Fails, nullptr},
      {"a chunk digest changed after signing", chunksChanged, SignatureState::Fails, nullptr},
      // The document's digest is signed; the copy finds the changed byte.
      {"a byte of the document changed", documentChanged, SignatureState::Holds,
       &publisher.publicKey},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Load(c.file);
    Files& files = host_.FileTable();
    files.Open(kOwnFile, host_.OwnFilePath(), FileMode::Read);
    FileGuard own(files, kOwnFile);
    // The check gets the block as read besides the decoded settings, since the signature covers
    // exact bytes.
    const SignatureCheck check = CheckSignature(files, kOwnFile, crypto_, state_.settings,
                                                state_.settingsBlock, files.Length(kOwnFile));
    EXPECT_EQ(check.state, c.state);
    if (c.key != nullptr) {
      ASSERT_TRUE(check.signature);
      EXPECT_EQ(check.signature->publicKey, *c.key);
    }
  }
  // The other half of the last case: the signature held, and the digest it covers makes the
  // extraction refuse the changed document.
  Load(documentChanged);
  EXPECT_EQ(FailureOf([&] { ExtractDocument(host_, crypto_, state_); }), err::kInvalidFormat);
}

TEST_F(Protection, TheSignedBlockIsTheBlockAsWrittenWithoutItsSignature) {
  std::vector<brand::Setting> settings = sim::Settings();
  brand::SetDocumentRegion(settings, 10, 20);
  const Bytes without = brand::EncodeSettingsBlock(settings);
  settings.push_back({"signature", Value::Text("whatever it holds")});
  const Bytes with = brand::EncodeSettingsBlock(settings);
  // Equality byte for byte means that the header's total length is reduced and that the entry now
  // last leads back to the first, as if the signature had never been added.
  EXPECT_EQ(BlockWithoutLastEntry(with), without);
  // A block whose signature is not its last entry signs nothing.
  std::swap(settings[0], settings.back());
  EXPECT_EQ(FailureOf([&] { (void)SignedMessage(brand::EncodeSettingsBlock(settings)); }),
            err::kInvalidFormat);
  // One entry alone leaves the header.
  const Bytes one = brand::EncodeSettingsBlock({{"signature", Value::Text("x")}});
  EXPECT_EQ(BlockWithoutLastEntry(one), brand::EncodeSettingsBlock({}));
}

}  // namespace
}  // namespace zarqenta
