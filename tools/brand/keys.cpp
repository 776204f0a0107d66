/*
 * Writes and reads the publisher's key files, each one line of a mark and a base64 key. The
 * readers get a file's text from ReadKeyFile and hand it to ParseKeyLine, which gives a reason
 * instead of throwing; the reader then turns the reason into a ToolError with the option and the
 * fix. RunKeygen checks both output paths before it makes a key, then writes the public file ahead
 * of the secret one. On Windows the readers and RunKeygen throw at once, and only KeyLine and
 * ParseKeyLine do any work.
 */
#include "brand/keys.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <algorithm>
#include <iostream>
#include <optional>

#include "base/base64.h"
#include "base/failure.h"
#include "base/secret.h"
#include "brand/input_file.h"
#include "brand/printable.h"
#include "brand/tool_error.h"
#include "container/signature.h"
#include "native_platform.h"
#ifndef _WIN32
#include "posix/atomic_output.h"
#endif

namespace zarqenta::brand {

namespace {

#ifdef _WIN32

// Keys are Ed25519's, which this build can neither make nor use.
[[noreturn]] void NoLibsodium(const std::string& what, const std::string& fix) {
  throw ToolError(what +
                  " needs libsodium, which this Windows build of zarqenta-brand lacks: " + fix);
}

#else

// Checked before the read, so a wrong file of any size costs no memory. A secret key's line is 109
// bytes: 20 for the mark, 88 of padded base64, and a newline.
constexpr std::size_t kMostKeyFileBytes = 4096;

// The text of a key file, refused with the fix when it can't be read; read straight into a
// Secret, as it may hold a secret key.
Secret ReadKeyFile(const std::string& path, std::string_view option, std::string_view fix,
                   struct stat* st) {
  std::optional<InputFile> in;
  try {
    in = InputFile::Open(path, option);
  } catch (const std::exception& e) {
    throw ToolError(std::string(option) + " " + Printable(path) + " can't be read (" + e.what() +
                    "); " + std::string(fix));
  }
  if (in->Size() > static_cast<std::int64_t>(kMostKeyFileBytes)) {
    throw ToolError(std::string(option) + " " + Printable(path) + " is not a key file; " +
                    std::string(fix));
  }
  // Asks the open handle, not the path, so the mode ReadSecretKey tests belongs to the file whose
  // text is read, even if the name is replaced meanwhile.
  if (::fstat(static_cast<int>(in->NativeHandle()), st) != 0) {
    throw ToolError(std::string(option) + " " + Printable(path) + " can't be read; " +
                    std::string(fix));
  }
  Secret text = Secret::OfSize(static_cast<std::size_t>(in->Size()));
  try {
    in->ReadAt(0, text.Writable());
  } catch (const Failure& f) {
    throw ToolError(path + ": read failed: " + f.Description());
  }
  return text;
}

#endif  // _WIN32

}  // namespace

std::string KeyLine(std::string_view mark, std::span<const std::uint8_t> key) {
  return std::string(mark) + native::PlatformCryptography::Base64(key) + "\n";
}

// Fills either bytes or problem. The length is that of the decoded key, and the mark must not be
// empty, as the message drops its last character, the space.
ParsedKey ParseKeyLine(std::string_view text, std::string_view mark, std::size_t length) {
  ParsedKey key;
  if (text.size() >= 1 && text.back() == '\n') text.remove_suffix(1);
  if (text.substr(0, mark.size()) != mark) {
    key.problem = "it does not start with \"" + std::string(mark.substr(0, mark.size() - 1)) + "\"";
    return key;
  }
  std::optional<Secret> bytes = DecodeBase64Secret(text.substr(mark.size()));
  if (!bytes || bytes->Size() != length) {
    key.problem = "its key is not base64 of " + std::to_string(length) + " bytes";
    return key;
  }
  key.bytes = std::move(*bytes);
  return key;
}

#ifdef _WIN32

Secret ReadSecretKey(const std::string&) {
  NoLibsodium("--sign", "sign on Linux");
}

std::array<std::uint8_t, Cryptography::kPublicKeyBytes> ReadPublicKey(const std::string&) {
  NoLibsodium("inspect --verify", "verify on Linux, or inspect without --verify");
}

int RunKeygen(const std::string&, bool, bool) {
  NoLibsodium("keygen", "make the keys on Linux");
}

#else

Secret ReadSecretKey(const std::string& path) {
  constexpr std::string_view kFix =
      "give the secret key file that 'zarqenta-brand keygen --output KEY' wrote";
  struct stat st {};
  // The temporary Secret with the file's text lives until this statement ends, which is long
  // enough for the view; the parsed key has bytes of its own.
  ParsedKey key =
      ParseKeyLine(ReadKeyFile(path, "--sign", kFix, &st).View(), kSecretKeyMark, kSecretKeyBytes);
  // What the file holds first: a public key file is readable by all, and telling its owner to
  // make it private would be the wrong fix.
  if (!key.problem.empty()) {
    throw ToolError("--sign " + Printable(path) + " holds no secret key (" + key.problem + "); " +
                    std::string(kFix) + ", not its .pub file");
  }
  // No bit for group or others may be set: 0600 & 077 is 0, while 0640 & 077 leaves 040 and is
  // refused.
  if ((st.st_mode & 077) != 0) {
    throw ToolError("--sign " + Printable(path) +
                    ": the secret key may be read by others; make it yours alone (chmod 600 " +
                    Printable(path) + ") and give it again");
  }
  return std::move(key.bytes);
}

std::array<std::uint8_t, Cryptography::kPublicKeyBytes> ReadPublicKey(const std::string& path) {
  constexpr std::string_view kFix = "give the publisher's KEY.pub file";
  struct stat st {};
  const Secret text = ReadKeyFile(path, "--verify", kFix, &st);
  const ParsedKey key = ParseKeyLine(text.View(), kPublicKeyMark, Cryptography::kPublicKeyBytes);
  if (!key.problem.empty()) {
    throw ToolError("--verify " + Printable(path) + " holds no public key (" + key.problem + "); " +
                    std::string(kFix));
  }
  std::array<std::uint8_t, Cryptography::kPublicKeyBytes> out{};
  // ParseKeyLine has checked the length, so the bytes fill the array exactly.
  std::copy(key.bytes.Bytes().begin(), key.bytes.Bytes().end(), out.begin());
  return out;
}

int RunKeygen(const std::string& output, bool force, bool quiet) {
  const std::string publicPath = output + ".pub";
  for (const std::string& path : {output, publicPath}) {
    const OutputPlace place = PlaceOf(path);
    if (!place.exists) continue;
    // Tested before force, which replaces regular files only: a folder or a link is refused either
    // way.
    if (place.kind != nullptr) {
      throw ToolError(Printable(path) + " is " + place.kind +
                      ", not a regular file; choose another --output");
    }
    if (!force) {
      throw ToolError(Printable(path) +
                      " already exists; a key lost is a publisher lost, so give another --output "
                      "(or --force to replace it)");
    }
  }
  posix::SodiumCryptography crypto;
  posix::SodiumCryptography::KeyPair pair = crypto.NewKeyPair();
  // The secret key's line is made as a Secret: the mark, its base64, the newline.
  Secret secretLine(kSecretKeyMark);
  secretLine.Append(posix::SodiumCryptography::Base64Secret(pair.secretKey).View());
  secretLine.Append("\n");
  // The raw key is needed no more once its line is made; only the public half is used below.
  pair.secretKey.Wipe();
  {
    // The public key first: a secret key is never left without its public one.
    posix::AtomicOutput pub(publicPath);
    const std::string publicLine = KeyLine(kPublicKeyMark, pair.publicKey);
    pub.Write({reinterpret_cast<const std::uint8_t*>(publicLine.data()), publicLine.size()});
    // umask() tells the mask only by setting one, so it is set to 0 and put back at once. A mask
    // of 077 makes the public file 0600.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    pub.Commit(0644 & ~mask);
    posix::AtomicOutput secret(output);
    secret.Write(secretLine.Bytes());
    secret.Commit(0600);
  }
  if (!quiet) {
    std::cout << "wrote " << Printable(output) << " (secret key, keep it to yourself) and "
              << Printable(publicPath) << " (public key, give it to your readers): fingerprint "
              << KeyFingerprint(crypto, pair.publicKey) << "\n";
  }
  return 0;
}

#endif  // _WIN32

}  // namespace zarqenta::brand
