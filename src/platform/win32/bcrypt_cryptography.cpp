/*
 * Hashes a list of byte ranges with SHA-256 through Windows' BCrypt and shortens the result to a
 * Digest; the other cryptographic operations here throw. The constructor opens one provider, kept
 * in algorithm_ until the destructor closes it. Each GenericHash call makes its own hash object
 * from that provider, so no hashing state passes from one call to the next. Wipe needs neither.
 */
#include "win32/bcrypt_cryptography.h"

// clang-format off
#include <windows.h>
#include <bcrypt.h>
// clang-format on

#include <algorithm>
#include <array>
#include <string>

#include "base/failure.h"
#include "base/secret.h"

namespace zarqenta::win32 {

namespace {

// An NTSTATUS is signed, and its failure codes have the top bit set: 0xC0000008 reads as
// -1073741816 and fails, while 0 and positive informational codes pass.
bool Ok(NTSTATUS status) {
  return status >= 0;
}

// Closes a hash object on every path.
struct HashGuard {
  BCRYPT_HASH_HANDLE hash = nullptr;
  ~HashGuard() {
    if (hash != nullptr) ::BCryptDestroyHash(hash);
  }
};

// What every member this build can't serve throws.
[[noreturn]] void NoLibsodium(const char* what) {
  // Since this never returns, the members below can end in it without a return statement, whatever
  // their result type.
  throw Failure(err::kInternalError,
                std::string(what) +
                    " needs libsodium, which this Windows build lacks (Windows' BCrypt has none "
                    "of it)");
}

}  // namespace

BcryptCryptography::BcryptCryptography() {
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  if (!Ok(::BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0))) {
    throw Failure(err::kInternalError);
  }
  // Reached only with an open provider. A constructor that throws never has its destructor run, so
  // the destructor can close the handle without testing it.
  algorithm_ = algorithm;
}

BcryptCryptography::~BcryptCryptography() {
  ::BCryptCloseAlgorithmProvider(static_cast<BCRYPT_ALG_HANDLE>(algorithm_), 0);
}

Cryptography::Digest BcryptCryptography::GenericHash(
    std::span<const std::span<const std::uint8_t>> parts) {
  HashGuard guard;
  // The hash object's memory is the provider's own (no buffer of ours given).
  if (!Ok(::BCryptCreateHash(static_cast<BCRYPT_ALG_HANDLE>(algorithm_), &guard.hash, nullptr, 0,
                             nullptr, 0, 0))) {
    throw Failure(err::kInternalError);
  }
  // The parts are hashed as one run of bytes, with no lengths or separators added: "ab", "c" gives
  // the same digest as "a", "bc". Empty parts add nothing.
  for (std::span<const std::uint8_t> part : parts) {
    // BCrypt takes at most 4 GiB a call.
    while (!part.empty()) {
      // The length parameter is a 32-bit ULONG, so a 5 GiB part goes in as 4294967295 bytes, then
      // 1073741825. Without the cap the cast would drop the high bits and hash only 1 GiB.
      const std::size_t n = std::min<std::size_t>(part.size(), 0xFFFFFFFFu);
      if (!Ok(::BCryptHashData(guard.hash, const_cast<PUCHAR>(part.data()), static_cast<ULONG>(n),
                               0))) {
        throw Failure(err::kInternalError);
      }
      part = part.subspan(n);
    }
  }
  std::array<std::uint8_t, 32> sha256{};
  if (!Ok(::BCryptFinishHash(guard.hash, sha256.data(), static_cast<ULONG>(sha256.size()), 0))) {
    throw Failure(err::kInternalError);
  }
  Digest digest{};
  // The count comes from the Digest, which must therefore be no longer than the 32 bytes of
  // sha256.
  std::copy_n(sha256.begin(), digest.size(), digest.begin());
  return digest;
}

std::unique_ptr<Cryptography::ContentHash> BcryptCryptography::StartContentHash() {
  NoLibsodium("a BLAKE2b content digest");
}

std::unique_ptr<Cryptography::StreamDecryption> BcryptCryptography::StartDecryption(
    const Secret&, std::span<const std::uint8_t>, KeyLimits, std::span<const std::uint8_t>) {
  NoLibsodium("opening an encrypted document");
}

std::unique_ptr<Cryptography::ChunkKey> BcryptCryptography::StartChunkDecryption(
    const Secret&, std::span<const std::uint8_t>, KeyLimits, std::span<const std::uint8_t>) {
  NoLibsodium("opening an encrypted document");
}

bool BcryptCryptography::SignatureHolds(std::span<const std::uint8_t>,
                                        std::span<const std::uint8_t>,
                                        std::span<const std::uint8_t>) {
  // Throwing keeps "could not be checked" apart from false, which would mean a signature that does
  // not match.
  NoLibsodium("checking an Ed25519 signature");
}

Cryptography::KeyLimits BcryptCryptography::InteractiveLimits() {
  NoLibsodium("Argon2id's limits");
}

Cryptography::KeyLimits BcryptCryptography::ModerateLimits() {
  NoLibsodium("Argon2id's limits");
}

Cryptography::KeyLimits BcryptCryptography::SensitiveLimits() {
  NoLibsodium("Argon2id's limits");
}

void BcryptCryptography::RandomBytes(std::span<std::uint8_t>) {
  // The span is left untouched, so a caller that catches the failure holds no random bytes.
  NoLibsodium("a salt for encryption");
}

std::unique_ptr<BcryptCryptography::StreamEncryption> BcryptCryptography::StartEncryption(
    const Secret&, std::span<const std::uint8_t>, KeyLimits) {
  NoLibsodium("encrypting a document");
}

std::unique_ptr<BcryptCryptography::ChunkSealer> BcryptCryptography::StartChunkEncryption(
    const Secret&, std::span<const std::uint8_t>, KeyLimits) {
  NoLibsodium("encrypting a document");
}

BcryptCryptography::KeyPair BcryptCryptography::NewKeyPair() {
  NoLibsodium("an Ed25519 key pair");
}

std::array<std::uint8_t, Cryptography::kPublicKeyBytes> BcryptCryptography::PublicKeyOf(
    const Secret&) {
  NoLibsodium("an Ed25519 public key");
}

std::array<std::uint8_t, Cryptography::kSignatureBytes> BcryptCryptography::Sign(
    std::span<const std::uint8_t>, const Secret&) {
  NoLibsodium("an Ed25519 signature");
}

std::string BcryptCryptography::Base64(std::span<const std::uint8_t>) {
  NoLibsodium("libsodium's base64 encoder");
}

void BcryptCryptography::Wipe(std::span<std::uint8_t> bytes) {
  WipeMemory(bytes.data(), bytes.size());
}

}  // namespace zarqenta::win32
