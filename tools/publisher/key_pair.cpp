/*
 * Has brand::RunKeygen write the pair, then reads the public key back from its file, so the
 * fingerprint is that of the key on disk.
 */
#include "publisher/key_pair.h"

#include "brand/keys.h"
#include "container/signature.h"
#include "native_platform.h"

namespace zarqenta::publisher {

MadeKeyPair MakeKeyPair(const std::string& secretKeyPath) {
  brand::RunKeygen(secretKeyPath, /*force=*/false, /*quiet=*/true);
  MadeKeyPair made{secretKeyPath, secretKeyPath + ".pub", {}};
  const auto publicKey = brand::ReadPublicKey(made.publicKey);
  native::PlatformCryptography crypto;
  made.fingerprint = KeyFingerprint(crypto, publicKey);
  return made;
}

}  // namespace zarqenta::publisher
