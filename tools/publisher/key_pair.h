#pragma once

// A key pair made for the publisher from the window: the secret key at the path chosen (the
// publisher's alone), the public key beside it as PATH.pub, and the fingerprint readers check.

#include <string>

namespace zarqenta::publisher {

struct MadeKeyPair {
  std::string secretKey;
  std::string publicKey;
  std::string fingerprint;
};

// Writes a new key pair as zarqenta-brand keygen does (never over an existing file); fails with
// brand::ToolError naming the fix.
MadeKeyPair MakeKeyPair(const std::string& secretKeyPath);

}  // namespace zarqenta::publisher
