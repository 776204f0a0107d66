#pragma once

// The platform this build runs on, under names that stay the same on every system, for what
// runs alike on all of them: the simulated host, the tests of the core and zarqenta-brand.
// POSIX systems get posix/, Windows win32/.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#ifdef _WIN32
#include "win32/bcrypt_cryptography.h"
#include "win32/paths.h"
#include "win32/win32_files.h"
#include "win32/working_folders.h"
#else
#include "posix/paths.h"
#include "posix/posix_files.h"
#include "posix/runtime_folders.h"
#include "posix/sodium_cryptography.h"
#include "posix/working_folders.h"
#endif

namespace zarqenta::native {

#ifdef _WIN32
namespace os = win32;
using PlatformFiles = win32::Win32Files;
using PlatformCryptography = win32::BcryptCryptography;
// Whether PlatformCryptography has libsodium behind it: BLAKE2b content digests, Argon2id and
// the secret stream, Ed25519. Without it those members fail with 51.
inline constexpr bool kHasLibsodium = false;
// Removes a file, one that `files` holds open included (Win32Files::Remove).
inline void RemoveFile(PlatformFiles& files, const std::string& path) {
  files.Remove(path);
}
#else
namespace os = posix;
using PlatformFiles = posix::PosixFiles;
using PlatformCryptography = posix::SodiumCryptography;
inline constexpr bool kHasLibsodium = true;
// Removes a file (posix::DeleteFile); one open in `files` goes by its name as any other.
inline void RemoveFile(PlatformFiles& files, const std::string& path) {
  (void)files;
  posix::DeleteFile(path);
}
#endif

// The last part of a path, as this system reads paths.
inline std::string FileNameOf(const std::string& path) {
  return os::FileNameOf(path);
}
// Creates and checks a working folder (posix:: or win32::PrepareWorkingFolder).
inline std::string PrepareWorkingFolder(const std::string& folder) {
  return os::PrepareWorkingFolder(folder);
}
// The identity's folder in the first usable working folder (posix:: or win32::IdentityFolder).
inline std::string IdentityFolder(const std::vector<std::string>& folders,
                                  std::string_view identity, std::int64_t bytesNeeded) {
  return os::IdentityFolder(folders, identity, bytesNeeded);
}

}  // namespace zarqenta::native
