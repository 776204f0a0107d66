// zarqenta-brand build for the fuzz seeds of encrypted documents: the tool's own build, its key
// derivation the fuzz target's stand-in, so that the target opens what it writes with the fuzz
// password and the fuzzer reaches the decryption, the digests and the signature.
//   fuzz_seed_brand VIEWER DOCUMENT OUTPUT [SECRET_KEY]
// writes OUTPUT encrypted under kFuzzPassword and, given a key from zarqenta-brand keygen,
// signed with it.

#include <cstdio>
#include <exception>
#include <string>

#include "brand/build.h"
#include "fuzz/fast_key_cryptography.h"
#include "support/temp_folder.h"

int main(int argc, char** argv) {
  if (argc != 4 && argc != 5) {
    std::fprintf(stderr, "usage: fuzz_seed_brand VIEWER DOCUMENT OUTPUT [SECRET_KEY]\n");
    return 2;
  }
  try {
    const zarqenta::testing_support::TempFolder folder("zarqenta-fuzz-seed");
    const std::string passwordFile = folder / "password";
    zarqenta::testing_support::WriteFile(passwordFile, zarqenta::fuzzing::kFuzzPassword);
    zarqenta::brand::BuildOptions options;
    options.viewer = argv[1];
    options.document = argv[2];
    options.output = argv[3];
    options.passwordFile = passwordFile;
    if (argc == 5) options.sign = argv[4];
    options.force = true;
    options.quiet = true;
    // The seeds' documents are the smallest that read as PDF, not whole ones.
    options.allowDamaged = true;
    zarqenta::fuzzing::FastKeyCryptography crypto;
    return zarqenta::brand::RunBuild(options, crypto);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "fuzz_seed_brand: %s\n", e.what());
    return 1;
  }
}
