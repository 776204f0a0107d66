#pragma once

// The publisher's Ed25519 keys: zarqenta-brand keygen writes them, build --sign and
// inspect --verify read them. Each file is one line of text, a mark and the key in base64; the
// secret key's file is the publisher's alone (mode 0600).

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/cryptography.h"
#include "base/secret.h"

namespace zarqenta::brand {

inline constexpr std::string_view kSecretKeyMark = "zarqenta-secret-key ";
inline constexpr std::string_view kPublicKeyMark = "zarqenta-public-key ";
inline constexpr std::size_t kSecretKeyBytes = 64;

// The line a key file holds.
std::string KeyLine(std::string_view mark, std::span<const std::uint8_t> key);

// The key a key file's text holds (a Secret, whichever key it is), or a reason it holds none.
struct ParsedKey {
  Secret bytes;
  std::string problem;  // empty when the key was read
};
ParsedKey ParseKeyLine(std::string_view text, std::string_view mark, std::size_t length);

// Reads the secret key of `path` (--sign): refused with a ToolError that names the fix when it
// can't be read, holds no secret key, or may be read by others. The file's text and the key
// are held as Secrets on the way.
Secret ReadSecretKey(const std::string& path);
// Reads the public key of `path` (--verify).
std::array<std::uint8_t, Cryptography::kPublicKeyBytes> ReadPublicKey(const std::string& path);

// zarqenta-brand keygen --output KEY: the secret key to KEY (0600), the public key to KEY.pub.
// Neither is replaced unless `force`. Prints the files and the key's fingerprint unless quiet.
int RunKeygen(const std::string& output, bool force, bool quiet);

}  // namespace zarqenta::brand
