// zarqenta-brand's protections run as a publisher runs them: the key pair keygen writes, what
// inspect says of a file's protection, digests and signature, inspect --verify, the key
// derivation's limits, where the password comes from, the stored password's warning, and that
// no password or secret key shows in what the tool prints or writes.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sodium.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "base/base64.h"
#include "base/files.h"
#include "base/format_version.h"
#include "base/names.h"
#include "brand/tool_fixture.h"
#include "brand/writer.h"
#include "container/content_digests.h"
#include "container/encrypted_document.h"
#include "container/extraction.h"
#include "container/settings_block.h"
#include "container/settings_store.h"
#include "container/signature.h"
#include "posix/posix_files.h"
#include "posix/sodium_cryptography.h"
#include "posix/unique_fd.h"

namespace zarqenta::brand {
namespace {

// The full name as a file stores it in Encryption and as inspect prints it after "scheme=". It is
// written out here, so a change of the tool's name for the scheme fails these tests.
constexpr std::string_view kScheme = "argon2id-xchacha20poly1305-secretstream";

// Where `text` shows in `bytes` the way `strings` and `strings -el` would find it: as its own
// bytes or as UTF-16LE (the settings block's texts).
bool Shows(const Bytes& bytes, std::string_view text) {
  // An empty needle is found at the start of any bytes that are not empty. A secret that came out
  // empty by mistake would therefore fail the "does not show" checks instead of passing them
  // unseen.
  auto holds = [&bytes](const Bytes& needle) {
    return std::search(bytes.begin(), bytes.end(), needle.begin(), needle.end()) != bytes.end();
  };
  // Each byte gets a zero behind it: "Zq" becomes 5A 00 71 00. That equals UTF-16LE for ASCII
  // text, which the passwords used here are; a letter of several UTF-8 bytes would not be found
  // this way.
  Bytes wide;
  for (char c : text) {
    wide.push_back(static_cast<std::uint8_t>(c));
    wide.push_back(0);
  }
  return holds(Bytes(text.begin(), text.end())) || holds(wide);
}
bool Shows(const std::string& printed, std::string_view text) {
  return Shows(Bytes(printed.begin(), printed.end()), text);
}

// A file's settings as the viewer reads them.
SettingsStore SettingsOf(const std::string& path) {
  // The block is loaded through the same reader the viewer's code has, so the tests see names and
  // values as that reader gives them and do not depend on the byte layout.
  posix::PosixFiles files;
  SettingsStore store;
  LoadSettingsBlock(files, path, store);
  return store;
}

// The key a key file's one line holds after its mark.
Bytes KeyIn(const std::string& path, std::string_view mark) {
  const std::string text = ReadText(path);
  // These are EXPECTs because an ASSERT returns without a value and cannot stand in a function
  // that gives a key back. A wrong mark is reported, and the function goes on.
  EXPECT_EQ(text.rfind(mark, 0), 0u) << text;
  EXPECT_EQ(text.find('\n'), text.size() - 1) << "one line";
  // The mark in front and the newline at the end are cut off. The secret mark has 20 characters,
  // so a line of 109 leaves 109 - 20 - 1 = 88 characters of base64, which is a key of 64 bytes.
  const std::optional<Bytes> key =
      DecodeBase64(std::string_view(text).substr(mark.size(), text.size() - mark.size() - 1));
  // Text that does not decode gives an empty key, so callers check the size before they hand the
  // bytes to libsodium.
  return key.value_or(Bytes{});
}

class BrandProtection : public BrandTool {
 protected:
  // Writes the key pair KEY and KEY.pub and gives the public key's fingerprint.
  std::string Keygen(const std::string& name) const {
    const ToolRun run = Tool({"keygen", "--output", Path(name), "--quiet"});
    // A failed run is reported here with the tool's own message; the fingerprint is then still
    // attempted, and reading the key reports whatever is missing.
    EXPECT_EQ(run.status, 0) << run.err;
    return Fingerprint(name + ".pub");
  }

  std::string Fingerprint(const std::string& publicKeyFile) const {
    posix::SodiumCryptography crypto;
    // Computed from the decoded public key and not picked out of keygen's output, so the tests can
    // hold the printed fingerprint against it.
    return KeyFingerprint(crypto, KeyIn(Path(publicKeyFile), "zarqenta-public-key "));
  }

  // Builds Branded afresh with the options ("{dir}" for the folder), expecting success.
  ToolRun Build(const std::vector<std::string>& more, std::string_view input = {}) const {
    // The old file goes first. If the build then fails, later checks cannot mistake the file of an
    // earlier case for the new one.
    std::filesystem::remove(Path("Branded"));
    std::vector<std::string> args = BuildArgs({});
    for (const std::string& m : more) args.push_back(Expand(m));
    const ToolRun run = Tool(args, input);
    EXPECT_EQ(run.status, 0) << run.err;
    return run;
  }

  // The document region of Branded as the tool wrote it: 0-based start and size.
  std::pair<std::int64_t, std::int64_t> Region() const {
    const SettingsStore store = SettingsOf(Path("Branded"));
    // FilePosition counts from 1 and offsets count from 0, so a stored position of 601 gives 600.
    // The size needs no such change.
    return {store.Read("FilePosition").ToInt32() - 1, store.Read("FileSize").ToInt32()};
  }

  void FlipByte(std::int64_t at) const {
    Bytes file = ReadFile(Path("Branded"));
    // Flipping the lowest bit changes the byte whatever its value and keeps the file's length.
    // at() throws for an offset outside the file, so a wrong offset ends the test instead of
    // leaving the file unaltered.
    file.at(static_cast<std::size_t>(at)) ^= 0x01;
    WriteFile(Path("Branded"), file);
  }

  // Changes one byte of the settings block: the first letter of the caption "manual".
  void ChangeSettingsByte() const {
    Bytes file = ReadFile(Path("Branded"));
    // The search starts behind the document region, so the same letters in the viewer or the
    // document are not taken for the caption.
    const auto [start, size] = Region();
    const Bytes caption = {'m', 0, 'a', 0, 'n', 0, 'u', 0, 'a', 0, 'l', 0};
    const auto at =
        std::search(file.begin() + start + size, file.end(), caption.begin(), caption.end());
    // The ASSERT leaves only this function; the calling test goes on with the file unaltered and
    // reports that too. Replacing 'm' by 'M' keeps every length, so the settings can still be
    // read.
    ASSERT_NE(at, file.end());
    *at = 'M';
    WriteFile(Path("Branded"), file);
  }

  // Writes Branded's settings again as `change` leaves them, behind the same bytes (a file with
  // no splash page).
  void RewriteSettings(const std::function<void(std::vector<Setting>&)>& change) const {
    // The settings are read out in full before the file is cut, because the region and the new
    // tail are both made from them.
    std::vector<Setting> settings;
    const SettingsStore store = SettingsOf(Path("Branded"));
    for (const SettingsEntry& e : store.Entries()) {
      settings.push_back({e.name, e.value});
    }
    change(settings);
    const auto [start, size] = Region();
    Bytes file = ReadFile(Path("Branded"));
    // Everything behind the document is dropped and a new tail is put there. An embedded page
    // would be lost with it, hence the limit to files without one.
    file.resize(static_cast<std::size_t>(start + size));
    // AssembleTail gets the region and the settings but no key and no document bytes. Digests and
    // a signature are thus carried over as they were, or stay out if the change removed them.
    const Bytes tail = AssembleTail(start, size, settings);
    file.insert(file.end(), tail.begin(), tail.end());
    WriteFile(Path("Branded"), file);
  }

  // Whether the password opens the encrypted document of Branded, and then its first chunk is
  // the sample document (which fits one chunk).
  bool Opens(std::string_view password) const {
    posix::PosixFiles files;
    posix::SodiumCryptography crypto;
    const SettingsStore store = SettingsOf(Path("Branded"));
    files.Open(kOwnFile, Path("Branded"), FileMode::Read);
    FileGuard own(files, kOwnFile);
    const DocumentRegion region = DocumentRegionOf(store, files.Length(kOwnFile));
    const EncryptionParameters parameters = EncryptionOf(store, region.size);
    const std::unique_ptr<UnlockedDocument> unlocked =
        UnlockDocument(files, kOwnFile, crypto, parameters, region, Secret(password),
                       StoredDigest(store, setting::kDocumentDigest));
    if (!unlocked) return false;
    EXPECT_TRUE(unlocked->firstWasLast);
    EXPECT_EQ(unlocked->firstPlain, SampleDocument());
    return true;
  }
};

// ---- keygen ----

TEST_F(BrandProtection, KeygenWritesAKeyPairAndReplacesOnlyWithForce) {
  struct Case {
    const char* label;
    std::function<void()> prepare;  // what is there before
    std::vector<std::string> more;
    int status;
    std::string message;  // standard error; "{dir}" for the folder
  };
  // Makes a real pair and then loosens the mode of the secret key, so the --force case shows both
  // that the keys are replaced and that the mode does not survive from the old file.
  auto oldPair = [this] {
    ASSERT_EQ(Tool({"keygen", "--output", Path("key"), "--quiet"}).status, 0);
    ASSERT_EQ(::chmod(Path("key").c_str(), 0644), 0);  // a mistake --force puts right
  };
  // Without --force a file under either name is enough to refuse, and the message names the one
  // found. With --force only regular files are replaced: a folder or a symbolic link still ends
  // the run.
  const Case cases[] = {
      {"nothing there", [] {}, {}, 0, ""},
      {"a secret key there",
       [this] { WriteFile(Path("key"), std::string_view("old")); },
       {},
       1,
       "{dir}/key already exists; a key lost is a publisher lost, so give another --output (or "
       "--force to replace it)"},
      {"a public key there",
       [this] { WriteFile(Path("key.pub"), std::string_view("old")); },
       {},
       1,
       "{dir}/key.pub already exists; a key lost is a publisher lost, so give another --output "
       "(or --force to replace it)"},
      {"a pair there, --force", oldPair, {"--force"}, 0, ""},
      {"a folder there, --force",
       [this] { std::filesystem::create_directory(Path("key")); },
       {"--force"},
       1,
       "{dir}/key is a folder, not a regular file; choose another --output"},
      {"a link as the public key, --force",
       [this] {
         // The link points at a file with known content. The snapshot comparison below then shows
         // that the tool neither replaced the link nor wrote through it.
         WriteFile(Path("elsewhere"), std::string_view("kept"));
         std::filesystem::create_symlink("elsewhere", Path("key.pub"));
       },
       {"--force"},
       1,
       "{dir}/key.pub is a symbolic link, not a regular file; choose another --output"},
  };
  // With a mask of 0 the system takes no permission away, so the 0600 checked below can come only
  // from the mode the tool sets itself.
  const ScopedUmask mask(0);  // the secret key is the publisher's alone whatever the mask
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Reset();
    c.prepare();
    // Taken after the preparation, so it holds the files of the case as the tool finds them.
    const auto before = Snapshot(dir_.Path());
    std::vector<std::string> args = {"keygen", "--output", Path("key")};
    args.insert(args.end(), c.more.begin(), c.more.end());
    const ToolRun run = Tool(args);
    EXPECT_EQ(run.status, c.status);
    // A refusal must leave the folder exactly as it was. That includes the half of a pair that did
    // not exist yet: with only key.pub in the way, no new key may remain.
    if (c.status != 0) {
      EXPECT_EQ(run.err, "zarqenta-brand: " + Expand(c.message) + "\n");
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(Snapshot(dir_.Path()), before);
      continue;
    }
    EXPECT_EQ(run.err, "");
    EXPECT_NE(Snapshot(dir_.Path()), before);  // a pair there before is replaced
    struct stat secretStat {
    }, publicStat{};
    ASSERT_EQ(::stat(Path("key").c_str(), &secretStat), 0);
    ASSERT_EQ(::stat(Path("key.pub").c_str(), &publicStat), 0);
    // The mask 07777 drops the file type and keeps the permissions with the setuid, setgid and
    // sticky bits, so none of those may be set either.
    EXPECT_EQ(secretStat.st_mode & 07777, 0600u);
    EXPECT_EQ(publicStat.st_mode & 07777, 0644u);
    const Bytes secretKey = KeyIn(Path("key"), "zarqenta-secret-key ");
    const Bytes publicKey = KeyIn(Path("key.pub"), "zarqenta-public-key ");
    // The sizes are asserted before the data goes to libsodium, which takes bare pointers and
    // reads the full key length; a shorter key would be read past its end.
    ASSERT_EQ(secretKey.size(), crypto_sign_SECRETKEYBYTES);
    ASSERT_EQ(publicKey.size(), crypto_sign_PUBLICKEYBYTES);
    // The two are one pair: what the secret key signs, the public key verifies.
    const std::string_view message = "a branded file";
    std::uint8_t signature[crypto_sign_BYTES];
    crypto_sign_detached(signature, nullptr, reinterpret_cast<const std::uint8_t*>(message.data()),
                         message.size(), secretKey.data());
    // crypto_sign_verify_detached gives 0 when the signature holds and -1 when it does not.
    EXPECT_EQ(crypto_sign_verify_detached(signature,
                                          reinterpret_cast<const std::uint8_t*>(message.data()),
                                          message.size(), publicKey.data()),
              0);
    EXPECT_EQ(run.out, "wrote " + Path("key") + " (secret key, keep it to yourself) and " +
                           Path("key.pub") +
                           " (public key, give it to your readers): fingerprint " +
                           Fingerprint("key.pub") + "\n");
    // Skips the mark of 20 characters and takes 40 characters of base64. They stand for the first
    // 30 bytes of the key, which lie within its secret half of 32.
    EXPECT_FALSE(Shows(run.out, ReadText(Path("key")).substr(20, 40)));
  }
}

// ---- what inspect says ----

TEST_F(BrandProtection, InspectShowsProtectionDigestsAndSignature) {
  const std::string fingerprint = Keygen("key");
  WriteFile(Path("welcome.html"), std::string_view("<p>welcome</p>"));
  const std::string limits = "operations=" + std::to_string(crypto_pwhash_OPSLIMIT_INTERACTIVE) +
                             "\tmemory=" + std::to_string(crypto_pwhash_MEMLIMIT_INTERACTIVE);
  const std::string limitsJson =
      "\"operations\": " + std::to_string(crypto_pwhash_OPSLIMIT_INTERACTIVE) +
      ", \"memory\": " + std::to_string(crypto_pwhash_MEMLIMIT_INTERACTIVE);
  const std::string encrypted =
      "protection\tencrypted\tscheme=" + std::string(kScheme) + "\tversion=1\t" + limits + "\n";
  const std::string encryptedJson = R"({"kind": "encrypted", "scheme": ")" + std::string(kScheme) +
                                    R"(", "version": 1, )" + limitsJson + R"(, "problem": null})";
  const std::string none = "protection\tnone\n";
  const std::string noneJson = R"({"kind": "none"})";
  // The sample document is one chunk.
  const std::string chunksOk = "\tchunks=ok (1 of 1048576 bytes)";
  const std::string chunksBad = "\tchunks=bad (changed: 1 of 1)";
  const std::string chunksOkJson =
      R"({"state": "ok", "count": 1, "chunk_size": 1048576, "changed": [], "problem": null})";
  const std::string chunksBadJson =
      R"({"state": "bad", "count": 1, "chunk_size": 1048576, "changed": [1], "problem": null})";
  const std::string sound = "digests\tviewer=ok\tdocument=ok" + chunksOk + "\n";
  const std::string soundJson =
      R"({"viewer": "ok", "document": "ok", "page": null, "chunks": )" + chunksOkJson + "}";
  const std::string unsigned_ = "signature\tmissing\n";
  const std::string unsignedJson = R"({"state": "missing", "fingerprint": null})";
  const std::string signedOk = "signature\tok\tfingerprint={fp}\n";
  const std::string signedOkJson = R"({"state": "ok", "fingerprint": "{fp}"})";
  const std::string signedBad = "signature\tbad\tfingerprint={fp}\n";
  const std::string signedBadJson = R"({"state": "bad", "fingerprint": "{fp}"})";
  const std::int64_t viewerByte = 600;  // in the stand-in viewer's payload
  const std::int64_t documentByte = DocumentStart() + 10;
  const auto nothing = [] {};

  struct Case {
    const char* label;
    std::vector<std::string> more;  // build options
    std::function<void()> change;   // done to the file after the build
    // inspect's protection, digests and signature lines, and the three JSON members.
    std::string text;
    std::string protection, digests, signature;
  };
  const Case cases[] = {
      {"plain", {}, nothing, none + sound + unsigned_, noneJson, soundJson, unsignedJson},
      {"stored password",
       {"--password-file", "{dir}/password", "--legacy-password"},
       nothing,
       "protection\tgate (password stored in the file)\n" + sound + unsigned_,
       R"({"kind": "gate"})",
       soundJson,
       unsignedJson},
      {"encrypted",
       {"--password-file", "{dir}/password"},
       nothing,
       encrypted + sound + unsigned_,
       encryptedJson,
       soundJson,
       unsignedJson},
      {"signed",
       {"--sign", "{dir}/key"},
       nothing,
       none + sound + signedOk,
       noneJson,
       soundJson,
       signedOkJson},
      {"encrypted and signed",
       {"--password-file", "{dir}/password", "--sign", "{dir}/key"},
       nothing,
       encrypted + sound + signedOk,
       encryptedJson,
       soundJson,
       signedOkJson},
      {"an older file, without digests",
       {},
       [this] {
         RewriteSettings([](std::vector<Setting>& s) {
           std::erase_if(s, [](const Setting& e) {
             return e.name == "viewerdigest" || e.name == "documentdigest" ||
                    e.name == "documentchunksize" || e.name == "documentchunkdigests";
           });
         });
       },
       none + "digests\tviewer=missing\tdocument=missing\n" + unsigned_,
       noneJson,
       R"({"viewer": "missing", "document": "missing", "page": null, "chunks": null})",
       unsignedJson},
      {"a document byte changed",
       {},
       [&] { FlipByte(documentByte); },
       none + "digests\tviewer=ok\tdocument=bad" + chunksBad + "\n" + unsigned_,
       noneJson,
       R"({"viewer": "ok", "document": "bad", "page": null, "chunks": )" + chunksBadJson + "}",
       unsignedJson},
      {"the chunk digests cut short",
       {},
       [this] {
         RewriteSettings([](std::vector<Setting>& s) {
           SetSetting(s, "documentchunkdigests", Value::Text(""));
         });
       },
       none + "digests\tviewer=ok\tdocument=ok\tchunks=bad (Invalid file format: the chunk " +
           "digests do not fit the document)\n" + unsigned_,
       noneJson,
       R"({"viewer": "ok", "document": "ok", "page": null, "chunks": {"state": "bad", "count": 0, )"
       R"("chunk_size": 0, "changed": [], "problem": "Invalid file format: the chunk digests do )"
       R"(not fit the document"}})",
       unsignedJson},
      {"a viewer byte changed",
       {},
       [&] { FlipByte(viewerByte); },
       none + "digests\tviewer=bad\tdocument=ok" + chunksOk + "\n" + unsigned_,
       noneJson,
       R"({"viewer": "bad", "document": "ok", "page": null, "chunks": )" + chunksOkJson + "}",
       unsignedJson},
      {"an encrypted document's byte changed",
       {"--password-file", "{dir}/password"},
       [&] { FlipByte(documentByte); },
       encrypted + "digests\tviewer=ok\tdocument=bad" + chunksBad + "\n" + unsigned_,
       encryptedJson,
       R"({"viewer": "ok", "document": "bad", "page": null, "chunks": )" + chunksBadJson + "}",
       unsignedJson},
      {"signed, then a document byte changed",
       {"--sign", "{dir}/key"},
       [&] { FlipByte(documentByte); },
       none + "digests\tviewer=ok\tdocument=bad" + chunksBad + "\n" + signedBad,
       noneJson,
       R"({"viewer": "ok", "document": "bad", "page": null, "chunks": )" + chunksBadJson + "}",
       signedBadJson},
      {"signed, then a viewer byte changed",
       {"--sign", "{dir}/key"},
       [&] { FlipByte(viewerByte); },
       none + "digests\tviewer=bad\tdocument=ok" + chunksOk + "\n" + signedBad,
       noneJson,
       R"({"viewer": "bad", "document": "ok", "page": null, "chunks": )" + chunksOkJson + "}",
       signedBadJson},
      {"signed, then a settings byte changed",
       {"--sign", "{dir}/key"},
       [this] { ChangeSettingsByte(); },
       none + sound + signedBad,
       noneJson,
       soundJson,
       signedBadJson},
      {"signed, then the signature taken out",
       {"--sign", "{dir}/key"},
       [this] {
         RewriteSettings([](std::vector<Setting>& s) {
           std::erase_if(s, [](const Setting& e) { return e.name == "signature"; });
         });
       },
       none + sound + unsigned_,
       noneJson,
       soundJson,
       unsignedJson},
      {"encrypted, limits beyond the library's",
       {"--password-file", "{dir}/password"},
       [this] {
         RewriteSettings([](std::vector<Setting>& s) {
           SetSetting(s, "keymemory", Value::Int32(std::numeric_limits<std::int32_t>::max()));
         });
       },
       "protection\tencrypted\tscheme=" + std::string(kScheme) +
           "\tversion=1\toperations=" + std::to_string(crypto_pwhash_OPSLIMIT_INTERACTIVE) +
           "\tmemory=2147483647\tdamaged: {damaged}\n" + sound + unsigned_,
       R"({"kind": "encrypted", "scheme": ")" + std::string(kScheme) +
           R"(", "version": 1, "operations": )" +
           std::to_string(crypto_pwhash_OPSLIMIT_INTERACTIVE) +
           R"(, "memory": 2147483647, "problem": "{damaged}"})",
       soundJson,
       unsignedJson},
      {"an embedded page",
       {"--splash-page", "{dir}/welcome.html"},
       nothing,
       none + "digests\tviewer=ok\tdocument=ok\tpage=ok" + chunksOk + "\n" + unsigned_,
       noneJson,
       R"({"viewer": "ok", "document": "ok", "page": "ok", "chunks": )" + chunksOkJson + "}",
       unsignedJson},
      {"an embedded page's byte changed",
       {"--splash-page", "{dir}/welcome.html", "--sign", "{dir}/key"},
       [this] {
         const SettingsStore store = SettingsOf(Path("Branded"));
         FlipByte(store.Read("SplashPagePosition").ToInt32() - 1 +
                  store.Read("SplashPageSize").ToInt32() - 1);
       },
       none + "digests\tviewer=ok\tdocument=ok\tpage=bad" + chunksOk + "\n" + signedBad,
       noneJson,
       R"({"viewer": "ok", "document": "ok", "page": "bad", "chunks": )" + chunksOkJson + "}",
       signedBadJson},
  };
  // What the viewer says of limits beyond its bounds.
  const std::string damaged = "{damaged}";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Build(c.more);
    c.change();
    auto expand = [&](std::string text) {
      for (std::size_t at; (at = text.find("{fp}")) != std::string::npos;) {
        text.replace(at, 4, fingerprint);
      }
      return text;
    };
    const ToolRun text = Tool({"inspect", Path("Branded")});
    const ToolRun js = Tool({"inspect", "--json", Path("Branded")});
    ASSERT_EQ(text.status, 0) << text.err;  // inspect reports a damaged file; it does not fail
    ASSERT_EQ(js.status, 0) << js.err;
    EXPECT_EQ(text.err, "");
    const std::size_t at = text.out.rfind("\nprotection\t");
    ASSERT_NE(at, std::string::npos) << text.out;
    std::string expectedText = expand(c.text);
    const json got = json::parse(js.out);
    json expectedProtection = json::parse(expand(c.protection));
    if (const auto d = expectedText.find(damaged); d != std::string::npos) {
      // The reason is the reader's own, with its number.
      const std::string problem = got["protection"]["problem"].get<std::string>();
      EXPECT_NE(problem.find("(error 321)"), std::string::npos) << problem;
      expectedText.replace(d, damaged.size(), problem);
      expectedProtection["problem"] = problem;
    }
    EXPECT_EQ(text.out.substr(at + 1), expectedText);
    EXPECT_EQ(got["protection"], expectedProtection);
    EXPECT_EQ(got["digests"], json::parse(expand(c.digests)));
    EXPECT_EQ(got["signature"], json::parse(expand(c.signature)));
  }
}

// inspect --verify: status 0 only for the file as the holder of that key signed it.
TEST_F(BrandProtection, VerifyHoldsOnlyForTheSigningKeyAndTheFileAsSigned) {
  const std::string fingerprint = Keygen("key");
  const std::string otherFingerprint = Keygen("other");
  ASSERT_NE(fingerprint, otherFingerprint);
  struct Case {
    const char* label;
    std::vector<std::string> more;  // build options
    std::function<void()> change;
    std::string verifyKey;  // what --verify is given
    int status;
    std::string message;  // standard error; "{dir}", "{other}" for the other key's fingerprint
  };
  const std::string changed =
      "{dir}/Branded: not verified: its signature does not hold: it was changed after it was "
      "signed";
  const auto nothing = [] {};
  const Case cases[] = {
      {"signed by that key", {"--sign", "{dir}/key"}, nothing, "key.pub", 0, ""},
      {"encrypted and signed by that key",
       {"--sign", "{dir}/key", "--password-file", "{dir}/password"},
       nothing,
       "key.pub",
       0,
       ""},
      {"a stored password and signed by that key",
       {"--sign", "{dir}/key", "--password-file", "{dir}/password", "--legacy-password"},
       nothing,
       "key.pub",
       0,
       ""},
      {"signed by another key",
       {"--sign", "{dir}/other"},
       nothing,
       "key.pub",
       1,
       "{dir}/Branded: not verified: it is signed by another key (fingerprint {other})"},
      {"unsigned",
       {},
       nothing,
       "key.pub",
       1,
       "{dir}/Branded: not verified: the file is not signed"},
      {"a document byte changed",
       {"--sign", "{dir}/key"},
       [this] { FlipByte(DocumentStart() + 3); },
       "key.pub",
       1,
       changed},
      {"a viewer byte changed",
       {"--sign", "{dir}/key"},
       [this] { FlipByte(600); },
       "key.pub",
       1,
       changed},
      {"a settings byte changed",
       {"--sign", "{dir}/key"},
       [this] { ChangeSettingsByte(); },
       "key.pub",
       1,
       changed},
      {"the signature taken out",
       {"--sign", "{dir}/key"},
       [this] {
         RewriteSettings([](std::vector<Setting>& s) {
           std::erase_if(s, [](const Setting& e) { return e.name == "signature"; });
         });
       },
       "key.pub",
       1,
       "{dir}/Branded: not verified: the file is not signed"},
      {"another document put in and signed again by another key",
       {"--sign", "{dir}/key"},
       [this] {
         std::filesystem::rename(Path("Branded"), Path("signed"));
         WriteFile(Path("other.pdf"), testing_support::SoundPdf("another"));
         const ToolRun run = Tool({"build", "--viewer", Path("signed"), "--rebrand", "--document",
                                   Path("other.pdf"), "--output", Path("Branded"), "--sign",
                                   Path("other"), "--quiet"});
         ASSERT_EQ(run.status, 0) << run.err;
       },
       "key.pub",
       1,
       "{dir}/Branded: not verified: it is signed by another key (fingerprint {other})"},
      {"the secret key given as --verify",
       {"--sign", "{dir}/key"},
       nothing,
       "key",
       1,
       "--verify {dir}/key holds no public key (it does not start with \"zarqenta-public-key\"); "
       "give the publisher's KEY.pub file"},
      {"no such key file",
       {"--sign", "{dir}/key"},
       nothing,
       "nothing.pub",
       1,
       "--verify {dir}/nothing.pub can't be read ({dir}/nothing.pub: No such file or directory); "
       "give the publisher's KEY.pub file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Build(c.more);
    c.change();
    for (const char* form : {"text", "json"}) {
      SCOPED_TRACE(form);
      std::vector<std::string> args = {"inspect", Path("Branded"), "--verify", Path(c.verifyKey)};
      if (std::string_view(form) == "json") args.push_back("--json");
      const ToolRun run = Tool(args);
      EXPECT_EQ(run.status, c.status);
      std::string message = Expand(c.message);
      if (const auto at = message.find("{other}"); at != std::string::npos) {
        message.replace(at, 7, otherFingerprint);
      }
      // The verdict is said once, in the listing, and the status matches it; a key file that
      // cannot be read is a mistake told on standard error.
      const std::string verdict = Expand("{dir}/Branded: not verified: ");
      if (message.starts_with(verdict)) {
        EXPECT_EQ(run.err, "");
        const std::string why = message.substr(verdict.size());
        if (std::string_view(form) == "json") {
          const auto signature = nlohmann::json::parse(run.out)["signature"];
          EXPECT_EQ(signature["verified"], false);
          EXPECT_EQ(signature["not_verified_because"], why);
        } else {
          EXPECT_NE(run.out.find("\nsignature\tnot verified: " + why + "\n"), std::string::npos)
              << run.out;
          EXPECT_EQ(run.out.find("\nsignature\tok"), std::string::npos) << run.out;
        }
      } else if (c.status == 0) {
        EXPECT_EQ(run.err, "");
        if (std::string_view(form) == "json") {
          EXPECT_EQ(nlohmann::json::parse(run.out)["signature"]["verified"], true);
        } else {
          EXPECT_NE(run.out.find("\nsignature\tverified\tfingerprint=" + fingerprint + "\n"),
                    std::string::npos)
              << run.out;
        }
      } else {
        EXPECT_EQ(run.err, "zarqenta-brand: " + message + "\n");
      }
    }
  }
}

// ---- the key of an encrypted document ----

TEST_F(BrandProtection, KdfChoosesTheLimitsTheKeyIsMadeWith) {
  struct Case {
    std::vector<std::string> more;
    std::uint64_t operations, memory;
    bool open;  // the file is opened with its password: the slow limits only where they count
  };
  // A build without --kdf and one with "interactive" must store the same limits. "sensitive" is
  // checked by its stored numbers only, because opening would run the slow derivation once more.
  const Case cases[] = {
      {{}, crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE, true},
      {{"--kdf", "interactive"},
       crypto_pwhash_OPSLIMIT_INTERACTIVE,
       crypto_pwhash_MEMLIMIT_INTERACTIVE,
       false},
      // Opened once: a key made with other limits than those stored would not open it.
      {{"--kdf", "moderate"},
       crypto_pwhash_OPSLIMIT_MODERATE,
       crypto_pwhash_MEMLIMIT_MODERATE,
       true},
      {{"--kdf", "sensitive"},
       crypto_pwhash_OPSLIMIT_SENSITIVE,
       crypto_pwhash_MEMLIMIT_SENSITIVE,
       false},
  };
  for (const Case& c : cases) {
    std::vector<std::string> more = {"--password-file", "{dir}/password"};
    more.insert(more.end(), c.more.begin(), c.more.end());
    // The last option names the choice, so the trace reads "moderate" or "sensitive"; the row
    // without options is called "default".
    SCOPED_TRACE(c.more.empty() ? "default" : c.more.back());
    const ToolRun build = Build(more);
    EXPECT_EQ(build.err, "");
    const SettingsStore store = SettingsOf(Path("Branded"));
    EXPECT_EQ(store.Read("Encryption"), Value::Text(std::string(kScheme)));
    EXPECT_EQ(store.Read("KeyOperations"), Value::Int32(static_cast<std::int32_t>(c.operations)));
    // Settings hold 32-bit signed integers. The largest memory limit used here, the sensitive one
    // of 1 GiB, is 1073741824 and still fits.
    EXPECT_EQ(store.Read("KeyMemory"), Value::Int32(static_cast<std::int32_t>(c.memory)));
    EXPECT_EQ(store.Read("ChunkSize"), Value::Int32(64 * 1024));
    // An encrypted document asks for a viewer of format 4 or later. The stored password's test
    // checks the other side: there this setting is absent.
    EXPECT_EQ(store.Read("MinimumViewer"), Value::Int32(4));
    const json got = json::parse(Tool({"inspect", "--json", Path("Branded")}).out);
    EXPECT_EQ(got["protection"]["operations"], c.operations);
    EXPECT_EQ(got["protection"]["memory"], c.memory);
    EXPECT_EQ(got["protection"]["problem"], nullptr);
    if (c.open) {
      // The password is the one in the fixture's password file, so this closes the circle from
      // that file through the build to the decrypted sample.
      EXPECT_TRUE(Opens("Zq-secret-1"));
    }
  }
}

// ---- where the password comes from ----

TEST_F(BrandProtection, PasswordStdinTakesItFromAPipe) {
  int pipeEnds[2];
  ASSERT_EQ(::pipe2(pipeEnds, O_CLOEXEC), 0);
  posix::UniqueFd readEnd(pipeEnds[0]);
  {
    // The write end lives only in this block. It has to be closed before the tool starts, or a
    // tool that reads to the end of its input would wait for more.
    posix::UniqueFd writeEnd(pipeEnds[1]);
    const std::string_view password = "Zq piped 2\n";
    // Nobody reads yet, but the 11 bytes fit in the pipe's buffer, so the write cannot block.
    ASSERT_EQ(::write(writeEnd.Get(), password.data(), password.size()),
              static_cast<ssize_t>(password.size()));
  }
  const ToolRun run =
      Finish(Start(BuildArgs({"--password-stdin"}), {}, std::nullopt, -1, readEnd.Get()));
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  // The newline that ends the line is no part of the password; the spaces are.
  EXPECT_TRUE(Opens("Zq piped 2"));
  // The fixture's usual password must fail, which shows that the piped one was used and not the
  // one from the password file.
  EXPECT_FALSE(Opens("Zq-secret-1"));
}

// What the password file holds reaches the key derivation as it is, but for one line end.
TEST_F(BrandProtection, ThePasswordFileReachesTheKeyIntact) {
  struct Case {
    const char* label;
    std::string file;
    std::string opens;
    std::string doesNot;
  };
  const Case cases[] = {
      {"CR LF removed", "Zq enc 1\r\n", "Zq enc 1", "Zq enc 1\r"},
      {"one newline removed, not two", "Zq enc 2\n\n", "Zq enc 2\n", "Zq enc 2"},
      {"a CR alone kept", "Zq enc 3\r", "Zq enc 3\r", "Zq enc 3"},
      {"UTF-8 byte for byte", "Zq \xc3\xa9nc 4", "Zq \xc3\xa9nc 4", "Zq enc 4"},
      {"4096 bytes", std::string(4096, 'q'), std::string(4096, 'q'), std::string(4095, 'q')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    WriteFile(Path("source"), c.file);
    Build({"--password-file", "{dir}/source"});
    EXPECT_TRUE(Opens(c.opens));
    EXPECT_FALSE(Opens(c.doesNot));
  }
}

// A password typed at a terminal would show as it is typed, so the tool never reads one there,
// and does not wait for it.
TEST_F(BrandProtection, PasswordStdinRefusesATerminal) {
  // O_NOCTTY keeps the new terminal from becoming the controlling terminal of the test process.
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  // Some environments offer no pseudo-terminals; the test is then skipped and not failed.
  if (master < 0) GTEST_SKIP() << "no pseudo-terminal here: " << std::strerror(errno);
  posix::UniqueFd masterFd(master);
  // grantpt and unlockpt have to come before the other side is opened, which stays locked until
  // then.
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  posix::UniqueFd terminal(::open(::ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC));
  ASSERT_GE(terminal.Get(), 0) << std::strerror(errno);
  // Without this check a descriptor that is no terminal would let the test examine another path of
  // the tool.
  ASSERT_TRUE(::isatty(terminal.Get()));
  const auto before = Snapshot(dir_.Path());
  // Start gives back the process id without waiting, so that the loop below can do the waiting
  // with a limit.
  const pid_t pid = Start(BuildArgs({"--password-stdin"}), {}, std::nullopt, -1, terminal.Get());
  ASSERT_GT(pid, 0);
  // Nothing is ever typed: a tool that read the terminal would wait for ever.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  int ws = 0;
  pid_t ended = 0;
  // With WNOHANG, waitpid gives 0 while the tool still runs, its process id once it has ended and
  // -1 on an error. The loop therefore goes on only for 0, looking every 20 milliseconds for at
  // most 60 seconds.
  while ((ended = ::waitpid(pid, &ws, WNOHANG)) == 0 &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // The tool is killed and waited for before the test fails, so no process stays behind holding
  // the terminal.
  if (ended == 0) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &ws, 0);
    FAIL() << "the tool waited for a password from the terminal";
  }
  // The exit code has a meaning only after a normal exit, so a tool ended by a signal stops the
  // test here.
  ASSERT_TRUE(WIFEXITED(ws));
  EXPECT_EQ(WEXITSTATUS(ws), 1);
  EXPECT_EQ(ReadText(io_ / "err"),
            "zarqenta-brand: --password-stdin reads the password from a pipe or a file, and "
            "standard input is a terminal, where it would show as typed; pipe it in (... | "
            "zarqenta-brand build ... --password-stdin) or give --password-file FILE\n");
  EXPECT_EQ(ReadText(io_ / "out"), "");
  // The refusal comes before anything is written: the folder has neither a finished nor a partial
  // output file.
  EXPECT_EQ(Snapshot(dir_.Path()), before);
}

// ---- the stored password ----

TEST_F(BrandProtection, LegacyPasswordWarnsAndWritesTheFormEveryViewerReads) {
  struct Case {
    const char* label;
    std::vector<std::string> more;
    std::string input;
    // Defaults to the current format, so only the row about an older viewer has to name one.
    std::uint32_t viewerFormat = static_cast<std::uint32_t>(kViewerFormatVersion);
  };
  const Case cases[] = {
      {"from a file", {"--password-file", "{dir}/password", "--legacy-password"}, ""},
      {"from standard input", {"--password-stdin", "--legacy-password"}, "Zq-secret-1\n"},
      {"for a viewer of format 1",
       {"--password-file", "{dir}/password", "--legacy-password"},
       "",
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    viewer_elf::ViewerElfOptions viewer;
    viewer.version = c.viewerFormat;
    // The viewer is written anew for every row, because the row with format 1 would otherwise
    // leave its viewer to the rows after it.
    WriteFile(Path("viewer"), viewer_elf::ViewerElf(viewer));
    const ToolRun run = Build(c.more, c.input);
    // The whole text is compared, so the warning must appear exactly once and be the only thing on
    // standard error.
    EXPECT_EQ(run.err,
              "zarqenta-brand: warning: --legacy-password stores the password in the file, where "
              "anyone can read it, and the document as it is: it hides the document from "
              "nobody; leave --legacy-password out to encrypt the document\n");
    const SettingsStore store = SettingsOf(Path("Branded"));
    EXPECT_EQ(store.Read("Protected"), Value::Int16(1));
    EXPECT_EQ(store.Read("Password"), Value::Text("Zq-secret-1"));
    // Nothing a first viewer would not read as it always has: no encryption, no newer format.
    for (const char* name : {"Encryption", "KeySalt", "StreamHeader", "MinimumViewer"}) {
      EXPECT_TRUE(store.Read(name).IsEmpty()) << name;
    }
    const auto [start, size] = Region();
    // The bytes are taken straight from the file at the region the settings give. That they equal
    // the sample shows the document is stored as it is, which the warning also says.
    const Bytes file = ReadFile(Path("Branded"));
    const Bytes document = SampleDocument();
    EXPECT_EQ(Bytes(file.begin() + start, file.begin() + start + size), document);
  }
}

// ---- what never shows ----

TEST_F(BrandProtection, NoPasswordOrSecretKeyShowsInWhatTheToolPrintsOrWrites) {
  Keygen("key");
  const std::string secretLine = ReadText(Path("key"));
  const Bytes secretKey = KeyIn(Path("key"), "zarqenta-secret-key ");
  // Asserted because the next line takes the first 32 bytes by iterator, which a shorter key would
  // not have.
  ASSERT_EQ(secretKey.size(), 64u);
  // An Ed25519 secret key in libsodium is the 32-byte seed followed by the 32-byte public key. The
  // second half may show in a signed file, so only the seed is searched for.
  const std::string seed(secretKey.begin(), secretKey.begin() + 32);  // the key's secret half
  // The same key as it stands in the key file: 40 characters of base64 after the mark of 20, all
  // of them from the seed.
  const std::string secretBase64 = secretLine.substr(20, 40);
  const Bytes document = SampleDocument();
  // A piece of 64 bytes from within the sample, long enough that it cannot turn up in encrypted
  // bytes by chance.
  const std::string documentPart(document.begin() + 100, document.begin() + 164);
  struct Case {
    const char* label;
    std::vector<std::string> more;
    std::string input;
    std::string password;
    bool storedInTheFile;  // the legacy form: there by design, which shows the scan finds it
  };
  // Replaces the fixture's password file, so the rows that read it use a password that occurs
  // nowhere else in this file's tests.
  WriteFile(Path("password"), std::string_view("Zq-hidden-3\n"));
  const Case cases[] = {
      {"encrypted from a file", {"--password-file", "{dir}/password"}, "", "Zq-hidden-3", false},
      {"encrypted from standard input",
       {"--password-stdin"},
       "Zq-hidden-4\n",
       "Zq-hidden-4",
       false},
      {"encrypted and signed",
       {"--password-file", "{dir}/password", "--sign", "{dir}/key"},
       "",
       "Zq-hidden-3",
       false},
      {"stored and signed",
       {"--password-file", "{dir}/password", "--legacy-password", "--sign", "{dir}/key"},
       "",
       "Zq-hidden-3",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const ToolRun build = Build(c.more, c.input);
    // The status is not checked: the unsigned rows end with a refusal here, and the text printed
    // along with it is searched as well.
    const ToolRun text = Tool({"inspect", Path("Branded"), "--verify", Path("key.pub")});
    const ToolRun js = Tool({"inspect", "--json", Path("Branded")});
    const Bytes file = ReadFile(Path("Branded"));
    for (const ToolRun* run : {&build, &text, &js}) {
      const std::string printed = run->out + run->err;
      EXPECT_FALSE(Shows(printed, c.password)) << printed;
      // The seed is raw bytes, so unlike its neighbours this check does not print the output
      // around it; the stream given would not help in reading it.
      EXPECT_FALSE(Shows(printed, seed));
      EXPECT_FALSE(Shows(printed, secretBase64)) << printed;
    }
    // Compared with the row's flag and not just expected false. The stored password must be found,
    // in its UTF-16LE form, and that proves the search would also have noticed it in the encrypted
    // rows.
    EXPECT_EQ(Shows(file, c.password), c.storedInTheFile);
    // The same double use for the document: readable in the stored form and absent once encrypted.
    EXPECT_EQ(Shows(file, documentPart), c.storedInTheFile) << "the document as it is";
    EXPECT_FALSE(Shows(file, seed));
    EXPECT_FALSE(Shows(file, secretBase64));
  }
}

}  // namespace
}  // namespace zarqenta::brand
