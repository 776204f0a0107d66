/*
 * Turns a password into a key and hands back objects that seal or open data with it, and wraps
 * libsodium's hashing, Ed25519 signatures and base64. The four functions that start sealing or
 * opening share one path: DeriveKey makes the key, its length is checked, and the key or the state
 * made from it goes into the returned object. Stream objects change their state with each chunk,
 * so chunks must be opened in the order they were sealed. Chunk objects keep a constant key and
 * nonce base and tie each chunk to its index and count instead, so order is free. Opening needs
 * the password, salt and limits used for sealing, and its header or nonce base.
 */
#include "posix/sodium_cryptography.h"

#include <sodium.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>

#include "base/failure.h"

namespace zarqenta::posix {

// The interface's own constants are tied to the libsodium being built against: a library with
// other sizes or limits stops the build here, before a buffer of the wrong length can reach it.
static_assert(Cryptography::kLeastKeyOperations == crypto_pwhash_OPSLIMIT_MIN);
static_assert(Cryptography::kMostKeyOperations == crypto_pwhash_OPSLIMIT_SENSITIVE);
static_assert(Cryptography::kLeastKeyMemory == crypto_pwhash_MEMLIMIT_MIN);
static_assert(Cryptography::kMostKeyMemory == crypto_pwhash_MEMLIMIT_SENSITIVE);
static_assert(Cryptography::kSaltBytes == crypto_pwhash_SALTBYTES);
static_assert(Cryptography::kStreamHeaderBytes ==
              crypto_secretstream_xchacha20poly1305_HEADERBYTES);
static_assert(Cryptography::kStreamChunkOverhead == crypto_secretstream_xchacha20poly1305_ABYTES);
static_assert(Cryptography::kNonceBaseBytes == crypto_aead_xchacha20poly1305_ietf_NPUBBYTES);
static_assert(Cryptography::kChunkTagBytes == crypto_aead_xchacha20poly1305_ietf_ABYTES);
static_assert(crypto_aead_xchacha20poly1305_ietf_KEYBYTES == 32);
static_assert(Cryptography::kPublicKeyBytes == crypto_sign_PUBLICKEYBYTES);
static_assert(Cryptography::kSignatureBytes == crypto_sign_BYTES);
static_assert(SodiumCryptography::kSecretKeyBytes == crypto_sign_SECRETKEYBYTES);

namespace {

// An unkeyed BLAKE2b hash taken piece by piece: the digest depends on the bytes in their order,
// not on how they were split between calls of Update. Final ends the state, so a further hash
// needs a new object.
class SodiumContentHash : public Cryptography::ContentHash {
 public:
  SodiumContentHash() { ::crypto_generichash_init(&state_, nullptr, 0, kBytes); }
  void Update(std::span<const std::uint8_t> bytes) override {
    ::crypto_generichash_update(&state_, bytes.data(), bytes.size());
  }
  Cryptography::ContentDigest Final() override {
    Cryptography::ContentDigest digest{};
    ::crypto_generichash_final(&state_, digest.data(), digest.size());
    return digest;
  }

 private:
  // The output length is part of what BLAKE2b hashes, so the length given at the start must be the
  // one Final asks for; both come from ContentDigest.
  static constexpr std::size_t kBytes = std::tuple_size_v<Cryptography::ContentDigest>;
  crypto_generichash_state state_;
};

using StreamState = crypto_secretstream_xchacha20poly1305_state;

// The opening side of a stream. StartDecryption sets `state` up after construction, which is why
// it is public; no chunk can be opened before that.
class SodiumStreamDecryption : public Cryptography::StreamDecryption {
 public:
  StreamState state{};
  ~SodiumStreamDecryption() override { ::sodium_memzero(&state, sizeof state); }
  bool Open(std::span<const std::uint8_t> chunk, std::vector<std::uint8_t>& plain,
            bool& last) override {
    // Both results are reset first, so that a refused chunk leaves no bytes and no end mark of the
    // chunk before.
    plain.clear();
    last = false;
    // Keeps the subtraction below from wrapping around: with an overhead of 17, a chunk of 10
    // bytes would ask for a huge buffer. A chunk of exactly 17 bytes is valid and opens to
    // nothing.
    if (chunk.size() < crypto_secretstream_xchacha20poly1305_ABYTES) return false;
    plain.resize(chunk.size() - crypto_secretstream_xchacha20poly1305_ABYTES);
    unsigned long long length = 0;
    unsigned char tag = 0;
    if (::crypto_secretstream_xchacha20poly1305_pull(&state, plain.data(), &length, &tag,
                                                     chunk.data(), chunk.size(), nullptr, 0) != 0) {
      plain.clear();
      return false;
    }
    plain.resize(static_cast<std::size_t>(length));
    // The tag is authenticated with the chunk, so a caller that reaches the end of its input
    // without seeing `last` knows that the stream was cut short.
    last = tag == crypto_secretstream_xchacha20poly1305_TAG_FINAL;
    return true;
  }
};

// The sealing side of a stream. StartEncryption fills `state` and `header` together; the header
// belongs to this one stream and has to reach StartDecryption unchanged.
class SodiumStreamEncryption : public SodiumCryptography::StreamEncryption {
 public:
  StreamState state{};
  std::array<std::uint8_t, crypto_secretstream_xchacha20poly1305_HEADERBYTES> header{};
  ~SodiumStreamEncryption() override { ::sodium_memzero(&state, sizeof state); }
  std::span<const std::uint8_t> Header() const override { return header; }
  std::vector<std::uint8_t> Seal(std::span<const std::uint8_t> plain, bool last) override {
    // Room for the overhead as well: 100 bytes of plain text become 117. The state moves on with
    // the call, so sealing the same bytes twice gives different chunks.
    std::vector<std::uint8_t> out(plain.size() + crypto_secretstream_xchacha20poly1305_ABYTES);
    ::crypto_secretstream_xchacha20poly1305_push(
        &state, out.data(), nullptr, plain.data(), plain.size(), nullptr, 0,
        last ? crypto_secretstream_xchacha20poly1305_TAG_FINAL
             : crypto_secretstream_xchacha20poly1305_TAG_MESSAGE);
    return out;
  }
};

using NonceBytes = std::array<std::uint8_t, crypto_aead_xchacha20poly1305_ietf_NPUBBYTES>;

// What a chunk is sealed with besides its key: the nonce base with the index in its last 8
// bytes, and the associated data, a label of the scheme, the index, the count and whether it is
// the last chunk.
struct ChunkContext {
  NonceBytes nonce;
  // Laid out as label in 0 to 15, index in 16 to 23, count in 24 to 31 and the last-chunk mark in
  // 32. Sealing and opening both build it here, so any change to it makes chunks sealed earlier
  // fail to open.
  std::array<std::uint8_t, 16 + 8 + 8 + 1> associated{};
  ChunkContext(const NonceBytes& base, std::uint64_t index, std::uint64_t count) : nonce(base) {
    constexpr std::string_view kLabel = "zarqenta-chunk-1";
    static_assert(kLabel.size() == 16);
    std::copy(kLabel.begin(), kLabel.end(), associated.begin());
    // The numbers go in lowest byte first, whatever the machine's own order. Index 258 (0x0102)
    // puts 2 in associated[16] and 1 in associated[17], and XORs the same bytes into nonce[16] and
    // nonce[17]. Different indexes change the base differently, so no two chunks under one base
    // share a nonce.
    for (std::size_t b = 0; b < 8; ++b) {
      const auto indexByte = static_cast<std::uint8_t>(index >> (8 * b));
      nonce[nonce.size() - 8 + b] ^= indexByte;
      associated[16 + b] = indexByte;
      associated[24 + b] = static_cast<std::uint8_t>(count >> (8 * b));
    }
    // With a count of 3, index 2 gives 1 and indexes 0 and 1 give 0. As the count is authenticated
    // too, chunks of a shortened or lengthened file don't open under the new count.
    associated[32] = index + 1 == count ? 1 : 0;
  }
};

// Holds the key and nonce base for either side: StartChunkDecryption hands it out as a ChunkKey,
// StartChunkEncryption as a ChunkSealer. Open and Seal are const and build a fresh ChunkContext
// for each call, so nothing carries over from one chunk to the next.
class SodiumChunkKey : public Cryptography::ChunkKey, public SodiumCryptography::ChunkSealer {
 public:
  SodiumChunkKey(Secret key, const NonceBytes& base) : key_(std::move(key)), base_(base) {}
  bool Open(std::uint64_t index, std::uint64_t count, std::span<const std::uint8_t> sealed,
            std::span<std::uint8_t> plain) const override {
    // The first test must come first, as it keeps the subtraction in the second from wrapping. The
    // tag takes 16 bytes, so 100 sealed bytes need a `plain` of exactly 84. The last test also
    // refuses everything when the count is 0. A refusal zeroes `plain`, so the caller never finds
    // old bytes there.
    if (sealed.size() < crypto_aead_xchacha20poly1305_ietf_ABYTES ||
        plain.size() != sealed.size() - crypto_aead_xchacha20poly1305_ietf_ABYTES ||
        index >= count) {
      ::sodium_memzero(plain.data(), plain.size());
      return false;
    }
    const ChunkContext context(base_, index, count);
    unsigned long long length = 0;
    // The tag is checked before a byte is decrypted; a chunk that fails leaves zeros.
    if (::crypto_aead_xchacha20poly1305_ietf_decrypt(
            plain.data(), &length, nullptr, sealed.data(), sealed.size(), context.associated.data(),
            context.associated.size(), context.nonce.data(), key_.Bytes().data()) != 0 ||
        length != plain.size()) {
      ::sodium_memzero(plain.data(), plain.size());
      return false;
    }
    return true;
  }
  std::span<const std::uint8_t> NonceBase() const override { return base_; }
  // Opening needs the same index and count, so the number of chunks must be known before the first
  // is sealed. Use each index for one plain text only: key and base stay the same, and the index
  // alone makes the nonces differ.
  std::vector<std::uint8_t> Seal(std::uint64_t index, std::uint64_t count,
                                 std::span<const std::uint8_t> plain) const override {
    std::vector<std::uint8_t> out(plain.size() + crypto_aead_xchacha20poly1305_ietf_ABYTES);
    const ChunkContext context(base_, index, count);
    ::crypto_aead_xchacha20poly1305_ietf_encrypt(
        out.data(), nullptr, plain.data(), plain.size(), context.associated.data(),
        context.associated.size(), nullptr, context.nonce.data(), key_.Bytes().data());
    return out;
  }

 private:
  const Secret key_;
  const NonceBytes base_;
};

}  // namespace

SodiumCryptography::SodiumCryptography() {
  // 0: started now, 1: started before; either is fine.
  if (::sodium_init() < 0) throw Failure(err::kInternalError);
}

// The parts are hashed as one run of bytes and their boundaries leave no trace: "ab" then "c"
// gives the same digest as "a" then "bc".
Cryptography::Digest SodiumCryptography::GenericHash(
    std::span<const std::span<const std::uint8_t>> parts) {
  crypto_generichash_state state;
  Digest digest{};
  ::crypto_generichash_init(&state, nullptr, 0, digest.size());
  for (std::span<const std::uint8_t> part : parts) {
    ::crypto_generichash_update(&state, part.data(), part.size());
  }
  ::crypto_generichash_final(&state, digest.data(), digest.size());
  return digest;
}

std::unique_ptr<Cryptography::ContentHash> SodiumCryptography::StartContentHash() {
  return std::make_unique<SodiumContentHash>();
}

// The same password, salt and limits give the same key again, which is what lets the opening side
// work without a stored key. The limits set the time and memory one call takes.
Secret SodiumCryptography::DeriveKey(const Secret& password, std::span<const std::uint8_t> salt,
                                     KeyLimits limits) {
  static_assert(kKeyBytes == crypto_secretstream_xchacha20poly1305_KEYBYTES);
  // libsodium gets only a pointer to the salt and reads a fixed 16 bytes from it, so the length
  // has to be checked here.
  if (salt.size() != crypto_pwhash_SALTBYTES) throw Failure(err::kInvalidCall);
  Secret key = Secret::OfSize(kKeyBytes);
  const std::string_view text = password.View();
  if (::crypto_pwhash(key.Writable().data(), key.Size(), text.data(), text.size(), salt.data(),
                      limits.operations, static_cast<std::size_t>(limits.memoryBytes),
                      crypto_pwhash_ALG_ARGON2ID13) != 0) {
    throw Failure(err::kOutOfMemory);
  }
  return key;
}

// Null means a malformed header, not a wrong password: a wrong password still yields a stream,
// whose first Open then returns false.
std::unique_ptr<Cryptography::StreamDecryption> SodiumCryptography::StartDecryption(
    const Secret& password, std::span<const std::uint8_t> salt, KeyLimits limits,
    std::span<const std::uint8_t> header) {
  // Tested before the key is derived, so a malformed header doesn't cost the time and memory of
  // Argon2id.
  if (header.size() != crypto_secretstream_xchacha20poly1305_HEADERBYTES) return nullptr;
  // The key lives in a Secret of its own, wiped when this returns; the stream's state, which
  // holds what it needs of it, is wiped with the stream.
  const Secret key = DeriveKey(password, salt, limits);
  // DeriveKey is virtual, and an override may return a Secret of another length, while libsodium
  // reads 32 bytes from the pointer unasked.
  if (key.Size() != kKeyBytes) throw Failure(err::kInternalError);
  auto stream = std::make_unique<SodiumStreamDecryption>();
  if (::crypto_secretstream_xchacha20poly1305_init_pull(&stream->state, header.data(),
                                                        key.Bytes().data()) != 0) {
    return nullptr;
  }
  return stream;
}

std::unique_ptr<SodiumCryptography::StreamEncryption> SodiumCryptography::StartEncryption(
    const Secret& password, std::span<const std::uint8_t> salt, KeyLimits limits) {
  const Secret key = DeriveKey(password, salt, limits);
  if (key.Size() != kKeyBytes) throw Failure(err::kInternalError);
  // The stream is made first so that libsodium writes the state and the random header straight
  // into it, leaving no copy of the state on the stack.
  auto stream = std::make_unique<SodiumStreamEncryption>();
  ::crypto_secretstream_xchacha20poly1305_init_push(&stream->state, stream->header.data(),
                                                    key.Bytes().data());
  return stream;
}

// As with StartDecryption, null stands for a nonce base of the wrong length; a wrong password
// shows only when a chunk fails to open.
std::unique_ptr<Cryptography::ChunkKey> SodiumCryptography::StartChunkDecryption(
    const Secret& password, std::span<const std::uint8_t> salt, KeyLimits limits,
    std::span<const std::uint8_t> nonceBase) {
  if (nonceBase.size() != crypto_aead_xchacha20poly1305_ietf_NPUBBYTES) return nullptr;
  // Not const, unlike the key of a stream: it is moved into the SodiumChunkKey, which needs it for
  // every chunk.
  Secret key = DeriveKey(password, salt, limits);
  if (key.Size() != kKeyBytes) throw Failure(err::kInternalError);
  NonceBytes base{};
  std::copy(nonceBase.begin(), nonceBase.end(), base.begin());
  return std::make_unique<SodiumChunkKey>(std::move(key), base);
}

std::unique_ptr<SodiumCryptography::ChunkSealer> SodiumCryptography::StartChunkEncryption(
    const Secret& password, std::span<const std::uint8_t> salt, KeyLimits limits) {
  Secret key = DeriveKey(password, salt, limits);
  if (key.Size() != kKeyBytes) throw Failure(err::kInternalError);
  // Drawn anew for each sealer, so that two files sealed with the same password and salt, and so
  // the same key, still use different nonces.
  NonceBytes base{};
  ::randombytes_buf(base.data(), base.size());
  return std::make_unique<SodiumChunkKey>(std::move(key), base);
}

// sodium_malloc doesn't zero what it returns, so the bytes must be written before they are read.
// The object is the only owner of the memory, hence no copying.
SodiumCryptography::LockedBytes::LockedBytes(std::size_t size)
    : data_(static_cast<std::uint8_t*>(::sodium_malloc(size))), size_(size) {
  if (data_ == nullptr) throw Failure(err::kOutOfMemory);
}

SodiumCryptography::LockedBytes::~LockedBytes() {
  // Overwritten, unlocked and freed.
  ::sodium_free(data_);
}

// A signature or key of the wrong length counts as one that doesn't hold, rather than as a
// failure; libsodium takes both as bare pointers and could not tell.
bool SodiumCryptography::SignatureHolds(std::span<const std::uint8_t> message,
                                        std::span<const std::uint8_t> signature,
                                        std::span<const std::uint8_t> publicKey) {
  if (signature.size() != crypto_sign_BYTES || publicKey.size() != crypto_sign_PUBLICKEYBYTES) {
    return false;
  }
  return ::crypto_sign_verify_detached(signature.data(), message.data(), message.size(),
                                       publicKey.data()) == 0;
}

Cryptography::KeyLimits SodiumCryptography::InteractiveLimits() {
  return {crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE};
}
Cryptography::KeyLimits SodiumCryptography::ModerateLimits() {
  return {crypto_pwhash_OPSLIMIT_MODERATE, crypto_pwhash_MEMLIMIT_MODERATE};
}
Cryptography::KeyLimits SodiumCryptography::SensitiveLimits() {
  return {crypto_pwhash_OPSLIMIT_SENSITIVE, crypto_pwhash_MEMLIMIT_SENSITIVE};
}

void SodiumCryptography::RandomBytes(std::span<std::uint8_t> out) {
  ::randombytes_buf(out.data(), out.size());
}

// libsodium writes the secret key directly into the Secret's memory, so no other buffer here holds
// it. Its 64 bytes are the 32-byte seed followed by the public key.
SodiumCryptography::KeyPair SodiumCryptography::NewKeyPair() {
  KeyPair pair;
  pair.secretKey = Secret::OfSize(crypto_sign_SECRETKEYBYTES);
  ::crypto_sign_keypair(pair.publicKey.data(), pair.secretKey.Writable().data());
  return pair;
}

// The public key is the second half of the secret key, so it is copied out rather than computed.
std::array<std::uint8_t, Cryptography::kPublicKeyBytes> SodiumCryptography::PublicKeyOf(
    const Secret& secretKey) {
  std::array<std::uint8_t, kPublicKeyBytes> publicKey{};
  if (secretKey.Size() != crypto_sign_SECRETKEYBYTES) throw Failure(err::kInvalidCall);
  ::crypto_sign_ed25519_sk_to_pk(publicKey.data(), secretKey.Bytes().data());
  return publicKey;
}

// The signature is detached: the message is not part of the result and must be given again to
// SignatureHolds.
std::array<std::uint8_t, Cryptography::kSignatureBytes> SodiumCryptography::Sign(
    std::span<const std::uint8_t> message, const Secret& secretKey) {
  std::array<std::uint8_t, kSignatureBytes> signature{};
  if (secretKey.Size() != crypto_sign_SECRETKEYBYTES) throw Failure(err::kInvalidCall);
  ::crypto_sign_detached(signature.data(), nullptr, message.data(), message.size(),
                         secretKey.Bytes().data());
  return signature;
}

void SodiumCryptography::Wipe(std::span<std::uint8_t> bytes) {
  ::sodium_memzero(bytes.data(), bytes.size());
}

std::string SodiumCryptography::Base64(std::span<const std::uint8_t> bytes) {
  constexpr int kVariant = sodium_base64_VARIANT_ORIGINAL;
  // The length libsodium gives counts the terminating NUL: 32 bytes need 44 characters and so 45
  // here, and no bytes at all need 1, which leaves an empty text.
  std::string text(sodium_base64_ENCODED_LEN(bytes.size(), kVariant), '\0');
  ::sodium_bin2base64(text.data(), text.size(), bytes.data(), bytes.size(), kVariant);
  text.resize(text.size() - 1);  // the terminating NUL
  return text;
}

// Does the work of Base64 inside a Secret from the start, so the encoded key never passes through
// an ordinary string. A 64-byte key takes 89 bytes and is cut to 88.
Secret SodiumCryptography::Base64Secret(const Secret& bytes) {
  constexpr int kVariant = sodium_base64_VARIANT_ORIGINAL;
  Secret text = Secret::OfSize(sodium_base64_ENCODED_LEN(bytes.Size(), kVariant));
  const std::span<std::uint8_t> out = text.Writable();
  ::sodium_bin2base64(reinterpret_cast<char*>(out.data()), out.size(), bytes.Bytes().data(),
                      bytes.Size(), kVariant);
  text.Truncate(text.Size() - 1);  // the terminating NUL
  return text;
}

}  // namespace zarqenta::posix
